#pragma once
// Identifies a second user on demand, typically a supervisor authorising an
// operation. It only identifies: each caller applies its own rule to the user
// (see uAutorizacaoSupervisor.h).

#include "screens/uControllerLogin.h"

#include <memory>

class TUsuario;

class TControllerChamaSupervisor : public IControllerLogin {
public:
    // Shows the dialog modally and returns when it has closed.
    explicit TControllerChamaSupervisor(const TCriadorViewLogin& criarView = CriarViewLoginPadrao,
                                        TDBConnection* connLocal = nullptr, TDBConnection* connRetaguarda = nullptr);
    ~TControllerChamaSupervisor() override;

    void ConfirmaSenha() override;
    void DesisteDeLogar() override;

    // The identified user; nullptr when the authorisation was given up.
    TUsuario* GetUsuario() const { return FUsuario.get(); }
    // Hands the identified user over to the caller.
    std::unique_ptr<TUsuario> ExtrairUsuario() { return std::move(FUsuario); }

private:
    std::unique_ptr<TBLLUsuario> FBLLUsuario;
    std::unique_ptr<IViewLogin> FView;
    std::unique_ptr<TUsuario> FUsuario;
};
