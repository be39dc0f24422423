// kivo-tabela-cstat <cstat.json> [output]
// Writes the C++ unit of the tax-authority simulator's status codes
// (tools/sefazsim/uTabelaCStat.cpp) to the output file or to standard output.

#include "platform/uFiles.h"

#include "tools/tabelacstat/uGeradorTabelaCStat.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "uso: kivo-tabela-cstat <cstat.json> [saida]\n";
        return 2;
    }
    try {
        const std::string fonte = TabelaCStatComoFonte(LerTabelaCStat(ReadFileBytes(argv[1])));
        if (argc == 3) WriteFileBytes(argv[2], fonte);
        else
            std::cout << fonte;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
