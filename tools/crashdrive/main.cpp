// kivo-crash-driver preparar|percorrer|recuperar <folder>
// kivo-crash-driver terminal <folder> <server host/port> <back-office file> <terminal>
// kivo-crash-driver vender <folder> <sales>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "uRoteiroDeParadas.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "uso: kivo-crash-driver preparar|percorrer|recuperar <pasta>\n");
        return 2;
    }
    const std::string acao = argv[1];
    try {
        if (acao == "terminal" && argc == 6) Roteiro::PrepararTerminal(argv[2], argv[3], argv[4], std::atoi(argv[5]));
        else if (acao == "vender" && argc == 4) Roteiro::Vender(argv[2], std::atoi(argv[3]));
        else if (acao == "preparar") Roteiro::Preparar(argv[2]);
        else if (acao == "percorrer") Roteiro::Percorrer(argv[2]);
        else if (acao == "recuperar") Roteiro::Recuperar(argv[2]);
        else {
            std::fprintf(stderr, "ação desconhecida: %s\n", acao.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        std::printf("ERRO %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("FIM\n");
    std::fflush(stdout);
    return 0;
}
