#pragma once
// What every road of the crash-point driver shares: the announcement of
// its points and the stand-ins for the operator and the payment screen.

#include "sat/uSatProxy.h"

#include "screens/sale/uIViewPagamento.h"

#include <functional>
#include <string>

namespace Roteiro {

// Every point, numbered in the order it is reached; the test answers with
// a line to go on, or stops the program. Without anyone on the other end
// (end of input) the road simply goes on.
void Anunciar(const char* pNome);

// No one answers the fiscal proxy's questions: a communication failure
// gives up.
class TOperadorAusente : public ISatProxyOperador {
public:
    bool TentarNovamente(const std::string&) override { return false; }
    void Atencao(const std::string&) override {}
    void LiberarTeclado() override {}
    void BloquearTeclado() override {}
    void Aguardar(int) override {}
};

// The payment screen without a window: the script runs where the operator
// would type, and Fechar ends it when the controller lets it.
class TTelaRoteiro : public IViewPagamento {
public:
    TTelaRoteiro(std::function<void(IControllerPagamento&)> pRoteiro, IControllerPagamento& pController);
    void SetCarCodDinheiro(int) override {}
    void SetCarCodCartao(int) override {}
    void SetCarCodCheque(int) override {}
    void SetTotalVenda(double) override {}
    void SetValorPago(double) override {}
    void SetValorQueFalta(double) override {}
    void SetValorTroco(double) override {}
    double GetDesconto() override { return 0; }
    void EnableDesconto() override {}
    void DisableDesconto() override {}
    void LimparTela() override {}
    void SetFormaDePagamento(char) override {}
    void SetEventos(TEventosViewPagamento pEventos) override { FEventos = std::move(pEventos); }
    void RemoverRegistros() override {}
    // Runs the script; what it raises is printed ("MENSAGEM <text>").
    void MostrarModal() override;
    void Fechar() override;
    bool Fechada = false;

private:
    std::function<void(IControllerPagamento&)> FRoteiro;
    IControllerPagamento& FController;
    TEventosViewPagamento FEventos;
};

}  // namespace Roteiro
