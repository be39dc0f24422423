#pragma once
// Records a withdrawal (money taken out of the drawer) from the open cash
// session, for the user who authorised the cash-control menu, and prints its
// slip. A withdrawal above the wallet's balance in the session is refused.
// The drawer opens as the screen opens, also when the operator cancels.

#include "screens/cash/uIViewRetiradaCaixaControle.h"

#include <functional>
#include <memory>

class TBLLCaixaMovimento;

using TCriadorViewRetiradaCaixaControle =
    std::function<std::unique_ptr<IViewRetiradaCaixaControle>(IControllerRetiradaCaixaControle&)>;
std::unique_ptr<IViewRetiradaCaixaControle> CriarViewRetiradaCaixaControlePadrao(
    IControllerRetiradaCaixaControle& controller);

class TControllerRetiradaCaixaControle : public IControllerRetiradaCaixaControle {
public:
    // Shows the screen modally and returns when it has closed. Refuses
    // without a terminal row ("Não existe nenhum caixa configurado"), with
    // the cash closed ("O caixa não está aberto") and without the session
    // ("Controle de caixa não instanciado").
    explicit TControllerRetiradaCaixaControle(
        TUsuario& pUsuario, const TCriadorViewRetiradaCaixaControle& criarView = CriarViewRetiradaCaixaControlePadrao);
    ~TControllerRetiradaCaixaControle() override;

    void Confirmar() override;
    void Cancelar() override;

private:
    TUsuario* FOperador;
    std::unique_ptr<TBLLCaixaMovimento> FBLL;
    std::unique_ptr<IViewRetiradaCaixaControle> FView;
};
