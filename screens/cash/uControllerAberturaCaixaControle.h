#pragma once
// Opens the terminal's cash session with a change fund, for the user who
// authorised the cash-control menu. The drawer opens as the screen opens,
// also when the operator then cancels.

#include "screens/cash/uIViewAberturaCaixaControle.h"

#include <functional>
#include <memory>

class TBLLCaixaControle;
class TDBConnection;

using TCriadorViewAberturaCaixaControle =
    std::function<std::unique_ptr<IViewAberturaCaixaControle>(IControllerAberturaCaixaControle&)>;
std::unique_ptr<IViewAberturaCaixaControle> CriarViewAberturaCaixaControlePadrao(
    IControllerAberturaCaixaControle& controller);

class TControllerAberturaCaixaControle : public IControllerAberturaCaixaControle {
public:
    // Shows the screen modally and returns when it has closed. Without a
    // terminal row it raises "Não existe um caixa selecionado". The
    // connections are the connection module's.
    explicit TControllerAberturaCaixaControle(
        TUsuario& pUsuario, const TCriadorViewAberturaCaixaControle& criarView = CriarViewAberturaCaixaControlePadrao);
    ~TControllerAberturaCaixaControle() override;

    void confirmar() override;
    void cancelar() override;

private:
    TDBConnection* FConnectionLocalSat = nullptr;
    TDBConnection* FConnectionZIRADodu = nullptr;
    std::unique_ptr<TBLLCaixaControle> FBLL;
    std::unique_ptr<IViewAberturaCaixaControle> FView;
    TUsuario* FOperador;
};
