#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ui/uApplication.h"
#include "shell/ui/uDialogosOperador.h"
#include "platform/uFiles.h"
#include "screens/uPrograma.h"
#include "platform/uSinaisTermino.h"

// KIVOSat [--folder <program folder>]
// Without --folder the program's folder is the executable's own.
int main(int argc, char** argv)
{
    // Before any thread exists, so that every thread inherits the block and
    // only the program's own signal thread takes SIGTERM and SIGINT.
    BloquearSinaisDeTermino();
    std::string pasta;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
            pasta = argv[++i];
        } else if (std::strncmp(argv[i], "--folder=", 9) == 0) {
            pasta = argv[i] + 9;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("uso: KIVOSat [--folder <pasta do programa>]");
            return 0;
        }
    }
    SetProgramFolder(pasta);

    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KIVOSat"));
    InstalaDialogosOperador();
    InstalarTerminoPorSinal();
    RegistrarServicosDoPrograma();
    return ExecutarPrograma();
}
