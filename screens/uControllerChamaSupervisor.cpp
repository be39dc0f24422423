/*
 * Shows the password dialog from its constructor and keeps the identified user in FUsuario until
 * the caller takes it.
 */
#include "screens/uControllerChamaSupervisor.h"

#include "platform/uSysUtils.h"

#include "sale/uBLLUsuario.h"
#include "sale/uModelUsuario.h"

TControllerChamaSupervisor::TControllerChamaSupervisor(const TCriadorViewLogin& criarView, TDBConnection* connLocal,
                                                       TDBConnection* connRetaguarda)
{
    // Built before the dialog is shown, because ConfirmaSenha needs it while MostrarForm is still
    // blocking.
    FBLLUsuario = std::make_unique<TBLLUsuario>(ConexaoLocalLogin(connLocal), ConexaoRetaguardaLogin(connRetaguarda));
    FView = criarView(*this);
    FView->MostrarForm();
}

TControllerChamaSupervisor::~TControllerChamaSupervisor() = default;

void TControllerChamaSupervisor::ConfirmaSenha()
{
    try {
        FBLLUsuario->Login(FView->getCodSenha(), FUsuario);
    } catch (const std::exception& e) {
        // The dialog stays open for another attempt, since Fechar is not reached.
        FView->LimparSenha();
        throw Exception(e.what());
    }
    FView->Fechar();
}

void TControllerChamaSupervisor::DesisteDeLogar() { FView->Fechar(); }
