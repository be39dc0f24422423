/*
 * Runs the start-up login and supplies the default dialog and connections that the supervisor
 * authorisation also uses. The constructor builds the dialog and the user logic, then blocks in
 * MostrarForm. Meanwhile the dialog calls back ConfirmaSenha, which fills the global
 * `usuarioLogado`, or DesisteDeLogar, which ends the program.
 */
#include "screens/uControllerLogin.h"

#include "platform/uSysUtils.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLUsuario.h"

#include "screens/uViewLogin.h"

std::unique_ptr<IViewLogin> CriarViewLoginPadrao(IControllerLogin& controller)
{
    return std::make_unique<TfViewLogin>(controller);
}

TDBConnection* ConexaoLocalLogin(TDBConnection* conn)
{
    // A given connection wins, so DMConexao is needed only when none was passed.
    if (conn) return conn;
    if (!DMConexao) throw Exception("Módulo de conexão não criado");
    return DMConexao->GetLocalSatConnection();
}

TDBConnection* ConexaoRetaguardaLogin(TDBConnection* conn)
{
    if (conn) return conn;
    if (!DMConexao) throw Exception("Módulo de conexão não criado");
    return DMConexao->GetZIRADoduConnection();
}

TControllerLogin::TControllerLogin(const TCriadorViewLogin& criarView, TDBConnection* connLocal,
                                   TDBConnection* connRetaguarda)
{
    FView = criarView(*this);
    FBLL = std::make_unique<TBLLUsuario>(ConexaoLocalLogin(connLocal), ConexaoRetaguardaLogin(connRetaguarda));
    FView->MostrarForm();
}

TControllerLogin::~TControllerLogin() = default;

void TControllerLogin::ConfirmaSenha()
{
    try {
        FBLL->Login(FView->getCodSenha(), usuarioLogado);
    } catch (const std::exception& e) {
        // Raising before Fechar keeps the dialog open for another try.
        FView->LimparSenha();
        throw Exception(e.what());
    }
    FView->Fechar();
}

void TControllerLogin::DesisteDeLogar()
{
    // The program ends; the dialog goes with it and the start-up goes no
    // further.
    ApplicationTerminate();
    FView->Fechar();
}
