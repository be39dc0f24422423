/*
 * Links a road to the test over stdout and stdin, and runs the payment script in place of a modal
 * window.
 */
#include "tools/crashdrive/uTelaRoteiro.h"

#include <cstdio>
#include <exception>
#include <iostream>

namespace Roteiro {

void Anunciar(const char* pNome)
{
    static int numero = 0;
    std::printf("PASSO %d %s\n", ++numero, pNome);
    // Flushed before the blocking read, or a piped test might never see the point it must answer.
    std::fflush(stdout);
    std::string resposta;
    std::getline(std::cin, resposta);
}

TTelaRoteiro::TTelaRoteiro(std::function<void(IControllerPagamento&)> pRoteiro, IControllerPagamento& pController)
    : FRoteiro(std::move(pRoteiro)), FController(pController)
{
}

void TTelaRoteiro::MostrarModal()
{
    try {
        FRoteiro(FController);
    } catch (const std::exception& e) {
        std::printf("MENSAGEM %s\n", e.what());
        std::fflush(stdout);
    }
}

void TTelaRoteiro::Fechar()
{
    if (FEventos.CloseQuery && FEventos.CloseQuery()) Fechada = true;
}

}  // namespace Roteiro
