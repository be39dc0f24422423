#pragma once
// Closes the open cash session with a blind count per wallet, for the user
// who authorised the cash-control menu, then sends to the back office
// everything still pending (sessions, sales, movements, closings, abandoned
// sales). The drawer is not opened here.

#include "screens/cash/uIViewCaixaFechamentoControle.h"

#include <functional>
#include <memory>

class TBLLCaixaControle;
class TBLLCaixaMovimento;
class TBLLVenda;

using TCriadorViewCaixaFechamentoControle =
    std::function<std::unique_ptr<IViewCaixaFechamentoControle>(IControllerFechamentoCaixaControle&)>;
std::unique_ptr<IViewCaixaFechamentoControle> CriarViewCaixaFechamentoControlePadrao(
    IControllerFechamentoCaixaControle& controller);

class TControllerFechamentoCaixaControle : public IControllerFechamentoCaixaControle {
public:
    // Shows the screen modally and returns when it has closed; with the
    // cash closed it raises "O caixa já está fechado".
    explicit TControllerFechamentoCaixaControle(
        TUsuario& pUsuario,
        const TCriadorViewCaixaFechamentoControle& criarView = CriarViewCaixaFechamentoControlePadrao);
    ~TControllerFechamentoCaixaControle() override;

    void Confirmar() override;
    void Cancelar() override;

private:
    void EnviaTudo();

    TUsuario* FOperador;
    std::unique_ptr<TBLLCaixaControle> FBLL;
    std::unique_ptr<TBLLCaixaControle> FBLLCaixaControle;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TBLLCaixaMovimento> FBLLCaixaMovimento;
    TModelList<TCaixaFechamento> FFechamentos;
    std::unique_ptr<IViewCaixaFechamentoControle> FView;
};
