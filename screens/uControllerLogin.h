#pragma once
// The operator's login at start-up: the identified operator becomes the
// global `usuarioLogado`; giving up ends the program.

#include "screens/uIViewLogin.h"

#include <functional>
#include <memory>

class TBLLUsuario;
class TDBConnection;

// Builds the dialog bound to a controller (the Qt dialog in the program, a
// scripted one in tests).
using TCriadorViewLogin = std::function<std::unique_ptr<IViewLogin>(IControllerLogin&)>;
// The Qt password dialog.
std::unique_ptr<IViewLogin> CriarViewLoginPadrao(IControllerLogin& controller);

class TControllerLogin : public IControllerLogin {
public:
    // Shows the dialog modally and returns when it has closed. The
    // connections default to the connection module's local and back-office
    // ones.
    explicit TControllerLogin(const TCriadorViewLogin& criarView = CriarViewLoginPadrao,
                              TDBConnection* connLocal = nullptr, TDBConnection* connRetaguarda = nullptr);
    ~TControllerLogin() override;

    void ConfirmaSenha() override;
    void DesisteDeLogar() override;

private:
    std::unique_ptr<TBLLUsuario> FBLL;
    std::unique_ptr<IViewLogin> FView;
};

// The connections the operator business logic works on: the given ones or
// the connection module's.
TDBConnection* ConexaoLocalLogin(TDBConnection* conn);
TDBConnection* ConexaoRetaguardaLogin(TDBConnection* conn);
