/*
 * Takes money added to the drawer from the operator's screen to the movement business object. The
 * constructor checks that a terminal exists and the cash is open, fills the view and blocks in it;
 * Confirmar, called meanwhile, records the movement and closes the screen.
 */
#include "screens/cash/uControllerSuprimentoCaixaControle.h"

#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaMovimento.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uBloqueioTeclado.h"
#include "screens/cash/uConexoesCaixa.h"

TControllerSuprimentoCaixaControle::TControllerSuprimentoCaixaControle(
    TUsuario& pUsuario, const TCriadorViewSuprimentoCaixaControle& criarView)
    : FUsuario(&pUsuario)
{
    if (!caixaPDV) throw Exception("Não existe nenhum caixa configurado");
    if (!configuracao || !configuracao->CaixaAberto) throw Exception("Caixa está fechado");
    const TConexoesCaixa c = ConexoesCaixa();
    FView = criarView(*this);
    FBLL = std::make_unique<TBLLCaixaMovimento>(c.Local, c.Retaguarda, c.Destino);
    FView->SetOperador(FUsuario);
    FView->SetCaixa(caixaPDV.get());
    // A missing session object does not stop this screen: the control number shown is then 0.
    FView->SetNumeroControle(configuracao->CaixaControle() ? configuracao->CaixaControle()->S1_ID : 0);
    FView->setCarCod(1);
    if (impressoraProxy) impressoraProxy->AbrirGaveta();
    FView->mostrarForm();
}

TControllerSuprimentoCaixaControle::~TControllerSuprimentoCaixaControle() = default;

void TControllerSuprimentoCaixaControle::Confirmar()
{
    // Held until Confirmar is left, so the lock spans the recording and the closing of the screen,
    // also when Suprimento throws.
    TBloqueioTeclado bloqueio;
    const double valor = FView->GetValor();
    const std::string descricao = FView->GetDescricao();
    const std::string obs = FView->GetOBS();
    const int carcod = FView->GetCarCod();
    // The missing slip is passed on after the screen has closed; another exception leaves the
    // screen open.
    try {
        FBLL->Suprimento(valor, carcod, *FUsuario, descricao, obs);
    } catch (const EComprovanteNaoImpresso&) {
        // Recorded: the screen goes, so that it is not recorded twice.
        FView->FecharForm();
        throw;
    }
    FView->FecharForm();
}

void TControllerSuprimentoCaixaControle::Cancelar() { FView->FecharForm(); }
