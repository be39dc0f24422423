// kivo-tabela-servicos <data folder> <supplement file> [--fonte] [output]
// Writes the endpoint table (or, with --fonte, the C++ unit embedding it)
// to the output file or to standard output.

#include "platform/uFiles.h"

#include "tools/tabelaservicos/uTabelaServicos.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "uso: kivo-tabela-servicos <pasta dos dados> <suplemento> [--fonte] [saida]\n";
        return 2;
    }
    bool fonte = false;
    std::string saida;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--fonte") fonte = true;
        else
            saida = a;
    }
    try {
        std::string texto = GerarTabelaServicos(argv[1], argv[2]);
        if (fonte) texto = TabelaComoFonte(texto);
        if (saida.empty()) std::cout << texto;
        else
            WriteFileBytes(saida, texto);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
