// kivo-crash-driver preparar|percorrer|recuperar <folder>
// kivo-crash-driver configurar <the terminal set-up's arguments>
// kivo-crash-driver vender|vender-com-reinicios <folder> <sales>
// kivo-crash-driver cartao|recuperar-cartao <folder> <card client>
// kivo-crash-driver pagamento <folder> <card client, 0 none> [card payments]
// kivo-crash-driver recuperar-pagamento <folder> <card client, 0 none> [anunciar]
// kivo-crash-driver cancelamento <folder> [card client]
// kivo-crash-driver misto <folder> <card client, 0 none> <sales>
// kivo-crash-driver preparar-nfce <folder>
// kivo-crash-driver nfce <folder> normal|contingencia|copia|reemissao|refazer
// kivo-crash-driver recuperar-nfce|recuperar-nfce-paradas <folder>
#include "tools/crashdrive/uRoteiroDeParadas.h"
#include "tools/crashdrive/uRoteiroNFCe.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// Runs one action per process: the first argument names it and the second is the installation
// folder, except for configurar, whose remaining arguments go on to the terminal set-up. The
// outcome is told twice, by a last line on the standard output and by the exit code: FIM with 0,
// ERRO and the exception's message with 1. Wrong usage answers 2 and writes to the error output
// instead.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "uso: kivo-crash-driver preparar|percorrer|recuperar <pasta>\n");
        return 2;
    }
    const std::string acao = argv[1];
    // The card road shows the wait windows of the card-payment proxy.
    std::unique_ptr<QApplication> app;
    // A count of 1 shows Qt the program's name alone, so the driver's own arguments are not parsed
    // as Qt options.
    int qargc = 1;
    // The nfce test looks inside the name, so preparar-nfce and recuperar-nfce-paradas get the
    // application as nfce does.
    if (acao == "cartao" || acao == "recuperar-cartao" || acao == "pagamento" || acao == "recuperar-pagamento" ||
        acao == "cancelamento" || acao == "misto" || acao.find("nfce") != std::string::npos) {
        // Must come before the QApplication is made, which reads it. The final 0 keeps a platform
        // already chosen in the environment; otherwise no display is needed.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<QApplication>(qargc, argv);
    }
    try {
        // Where a branch also tests argc, a wrong number of arguments falls through the chain:
        // vender with a folder but no number of sales ends as an unknown action, with 2. Numbers
        // are read by atoi, which gives 0 for text that is no number.
        if (acao == "configurar") Roteiro::Configurar(std::vector<std::string>(argv + 2, argv + argc));
        else if (acao == "vender" && argc == 4)
            Roteiro::Vender(argv[2], std::atoi(argv[3]));
        else if (acao == "vender-com-reinicios" && argc == 4)
            Roteiro::VenderComReinicios(argv[2], std::atoi(argv[3]));
        else if (acao == "cartao" && argc == 4)
            Roteiro::PercorrerCartao(argv[2], std::atoi(argv[3]));
        else if (acao == "recuperar-cartao" && argc == 4)
            Roteiro::RecuperarCartao(argv[2], std::atoi(argv[3]));
        else if (acao == "pagamento" && (argc == 4 || argc == 5))
            Roteiro::PercorrerPagamento(argv[2], std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : 1);
        else if (acao == "recuperar-pagamento" && (argc == 4 || argc == 5))
            Roteiro::RecuperarPagamento(argv[2], std::atoi(argv[3]),
                                        argc == 5 && std::strcmp(argv[4], "anunciar") == 0);
        else if (acao == "cancelamento" && (argc == 3 || argc == 4))
            Roteiro::PercorrerCancelamento(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
        else if (acao == "misto" && argc == 5)
            Roteiro::VenderMisto(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        else if (acao == "preparar-nfce")
            Roteiro::PrepararNFCe(argv[2]);
        else if (acao == "nfce" && argc == 4)
            Roteiro::PercorrerNFCe(argv[2], argv[3]);
        else if (acao == "recuperar-nfce")
            Roteiro::RecuperarNFCe(argv[2], false);
        else if (acao == "recuperar-nfce-paradas")
            Roteiro::RecuperarNFCe(argv[2], true);
        else if (acao == "recuperar-nfce-retomada")
            Roteiro::RecuperarNFCe(argv[2], true, true);
        else if (acao == "preparar")
            Roteiro::Preparar(argv[2]);
        else if (acao == "percorrer")
            Roteiro::Percorrer(argv[2]);
        else if (acao == "recuperar")
            Roteiro::Recuperar(argv[2]);
        else {
            std::fprintf(stderr, "ação desconhecida: %s\n", acao.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        // Goes to the standard output, after the lines the action printed there, so that one
        // reader sees them in order.
        std::printf("ERRO %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("FIM\n");
    std::fflush(stdout);
    return 0;
}
