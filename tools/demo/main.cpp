#include <cstdio>
#include <cstring>
#include <exception>

#include "uInstalacaoDemo.h"

// kivo-demo-setup [--descartavel] <folder>: creates the demo installation the
// program runs on with `KIVOSat --folder <folder>`. --descartavel writes the
// databases without forced writes: faster, for installations thrown away
// afterwards (tests); a crash may then corrupt them.
int main(int argc, char** argv)
{
    const bool descartavel = argc == 3 && std::strcmp(argv[1], "--descartavel") == 0;
    if (argc != 2 && !descartavel) {
        std::fprintf(stderr, "uso: kivo-demo-setup [--descartavel] <pasta>\n");
        return 2;
    }
    const char* pasta = argv[argc - 1];
    try {
        TOpcoesDemo opcoes = OpcoesDemoPadrao(pasta);
        opcoes.GravacaoForcada = !descartavel;
        CriarInstalacaoDemo(opcoes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kivo-demo-setup: %s\n", e.what());
        return 1;
    }
    std::printf("Instalação de demonstração criada em %s\n", pasta);
    std::printf("Operador: %s (código 01, senha 1234); supervisor: %s (código 02, senha 9999)\n",
                LoginOperadorDemo, LoginSupervisorDemo);
    return 0;
}
