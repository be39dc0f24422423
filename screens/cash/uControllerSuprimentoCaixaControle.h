#pragma once
// Records a supply (money put into the drawer) in the open cash session,
// for the user who authorised the cash-control menu, and prints its slip.
// The drawer opens as the screen opens, also when the operator cancels.

#include "screens/cash/uIViewSuprimentoCaixaControle.h"

#include <functional>
#include <memory>

class TBLLCaixaMovimento;

using TCriadorViewSuprimentoCaixaControle =
    std::function<std::unique_ptr<IViewSuprimentoCaixaControle>(IControllerSuprimentoCaixaControle&)>;
std::unique_ptr<IViewSuprimentoCaixaControle> CriarViewSuprimentoCaixaControlePadrao(
    IControllerSuprimentoCaixaControle& controller);

class TControllerSuprimentoCaixaControle : public IControllerSuprimentoCaixaControle {
public:
    // Shows the screen modally and returns when it has closed. Refuses
    // without a terminal row ("Não existe nenhum caixa configurado") and
    // with the cash closed ("Caixa está fechado").
    explicit TControllerSuprimentoCaixaControle(
        TUsuario& pUsuario,
        const TCriadorViewSuprimentoCaixaControle& criarView = CriarViewSuprimentoCaixaControlePadrao);
    ~TControllerSuprimentoCaixaControle() override;

    void Confirmar() override;
    void Cancelar() override;

private:
    TUsuario* FUsuario;
    std::unique_ptr<TBLLCaixaMovimento> FBLL;
    std::unique_ptr<IViewSuprimentoCaixaControle> FView;
};
