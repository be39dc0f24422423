#include "platform/uFiles.h"
#include "platform/uSinaisTermino.h"
#include "platform/ui/uApplication.h"

#include "shell/ui/uDialogosOperador.h"

#include "screens/uPrograma.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Definida(const char* pNome)
{
    const char* v = std::getenv(pNome);
    return v && *v;
}

// What is missing for the windows to open ("" when nothing is): without a
// screen Qt stops with an English message and an abort.
std::string FaltaTela()
{
    const char* p = std::getenv("QT_QPA_PLATFORM");
    const std::string plataforma = p ? p : "";
    if (plataforma.empty()) {
        if (Definida("DISPLAY") || Definida("WAYLAND_DISPLAY")) return "";
        return "não há tela para as janelas do programa: nem DISPLAY nem WAYLAND_DISPLAY está definido. Inicie o"
               " KIVOSat numa sessão gráfica, na tela do caixa ou por ssh -X.";
    }
    if (plataforma.rfind("xcb", 0) == 0 && !Definida("DISPLAY"))
        return "QT_QPA_PLATFORM=" + plataforma + " pede uma tela X, mas DISPLAY não está definido.";
    if (plataforma.rfind("wayland", 0) == 0 && !Definida("WAYLAND_DISPLAY"))
        return "QT_QPA_PLATFORM=" + plataforma + " pede uma tela Wayland, mas WAYLAND_DISPLAY não está definido.";
    return "";
}

}  // namespace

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
    if (const std::string falta = FaltaTela(); !falta.empty()) {
        std::fprintf(stderr, "KIVOSat: %s\n", falta.c_str());
        return 1;
    }

    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KIVOSat"));
    InstalaDialogosOperador();
    InstalarTerminoPorSinal();
    RegistrarServicosDoPrograma();
    return ExecutarPrograma();
}
