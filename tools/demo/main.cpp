#include <cstdio>
#include <exception>

#include "uInstalacaoDemo.h"

// kivo-demo-setup <folder>: creates the demo installation the program runs
// on with `KIVOSat --folder <folder>`.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: kivo-demo-setup <pasta>\n");
        return 2;
    }
    try {
        CriarInstalacaoDemo(OpcoesDemoPadrao(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kivo-demo-setup: %s\n", e.what());
        return 1;
    }
    std::printf("Instalação de demonstração criada em %s\n", argv[1]);
    std::printf("Operador: %s (código 01, senha 1234); supervisor: %s (código 02, senha 9999)\n",
                LoginOperadorDemo, LoginSupervisorDemo);
    return 0;
}
