// kivo-balanca-sim: a scale on a pseudo-terminal for trying the program by
// hand. Prints the device path, answers from a script file and runs until
// interrupted.
//
//   kivo-balanca-sim [--link <path>] <script>
//
// --link makes <path> a symbolic link to the pseudo-terminal, so that a
// fixed setting ("COM1=/tmp/balanca" in KIVOSat.ini, or the P05.ini of the
// stand-in library) finds it on every run.

#include "tools/balancasim/uSimuladorBalanca.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t gParar = 0;
void AoSinal(int) { gParar = 1; }
}  // namespace

int main(int argc, char** argv)
{
    std::string link, roteiro;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--link" && i + 1 < argc) link = argv[++i];
        else if (roteiro.empty() && !a.empty() && a[0] != '-')
            roteiro = a;
        else {
            std::cerr << "uso: kivo-balanca-sim [--link <caminho>] <roteiro>\n";
            return 2;
        }
    }
    if (roteiro.empty()) {
        std::cerr << "uso: kivo-balanca-sim [--link <caminho>] <roteiro>\n";
        return 2;
    }
    std::ifstream arquivo(roteiro);
    if (!arquivo) {
        std::cerr << "roteiro não encontrado: " << roteiro << "\n";
        return 1;
    }
    std::stringstream texto;
    texto << arquivo.rdbuf();
    try {
        TSimuladorBalanca simulador;
        simulador.Roteiro(texto.str());
        if (!link.empty()) {
            // Only a link we may replace: never a regular file of someone else.
            char atual[512];
            if (readlink(link.c_str(), atual, sizeof atual) >= 0) unlink(link.c_str());
            if (symlink(simulador.Porta().c_str(), link.c_str()) != 0) {
                std::perror(("link " + link).c_str());
                return 1;
            }
        }
        std::cout << simulador.Porta() << std::endl;
        std::signal(SIGINT, AoSinal);
        std::signal(SIGTERM, AoSinal);
        while (!gParar) pause();
        if (!link.empty()) unlink(link.c_str());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
