#pragma once
// The password dialog and the controllers behind it, without Qt: the
// start-up login and the supervisor authorisation share one dialog.

#include <string>

class IControllerLogin {
public:
    virtual ~IControllerLogin() = default;
    // Enter: identify the user from the typed text; raises on failure.
    virtual void ConfirmaSenha() = 0;
    // Escape.
    virtual void DesisteDeLogar() = 0;
};

class IViewLogin {
public:
    virtual ~IViewLogin() = default;
    // The typed text: the operator's two-digit number and the password.
    virtual std::string getCodSenha() = 0;
    // Allows the dialog to close and closes it.
    virtual void Fechar() = 0;
    // Shows the dialog modally; returns when it has closed.
    virtual void MostrarForm() = 0;
    virtual void LimparSenha() = 0;
};
