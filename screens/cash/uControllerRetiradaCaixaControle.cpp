/*
 * Takes a withdrawal from the operator's screen to the movement business object. The constructor
 * checks terminal and session, prepares the view and blocks in it; Confirmar then reads the
 * fields, records the movement and closes the screen.
 */
#include "screens/cash/uControllerRetiradaCaixaControle.h"

#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaMovimento.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uBloqueioTeclado.h"
#include "screens/cash/uConexoesCaixa.h"

TControllerRetiradaCaixaControle::TControllerRetiradaCaixaControle(TUsuario& pUsuario,
                                                                   const TCriadorViewRetiradaCaixaControle& criarView)
    : FOperador(&pUsuario)
{
    if (!caixaPDV) throw Exception("Não existe nenhum caixa configurado");
    if (!configuracao || !configuracao->CaixaAberto) throw Exception("O caixa não está aberto");
    // Checked apart from CaixaAberto because S1_ID is read through this pointer below.
    if (!configuracao->CaixaControle()) throw Exception("Controle de caixa não instanciado");
    const TConexoesCaixa c = ConexoesCaixa();
    FView = criarView(*this);
    FBLL = std::make_unique<TBLLCaixaMovimento>(c.Local, c.Retaguarda, c.Destino);
    FView->SetOperador(FOperador);
    FView->SetCaixa(caixaPDV.get());
    FView->SetNumeroControle(configuracao->CaixaControle()->S1_ID);
    // The screen starts on wallet code 1; Confirmar uses whatever code the view holds by then.
    FView->SetCarCod(1);
    // The drawer is opened before mostrarForm, which does not return until the screen has closed.
    // Without a printer proxy this step is skipped.
    if (impressoraProxy) impressoraProxy->AbrirGaveta();
    FView->mostrarForm();
}

TControllerRetiradaCaixaControle::~TControllerRetiradaCaixaControle() = default;

void TControllerRetiradaCaixaControle::Confirmar()
{
    TBloqueioTeclado bloqueio;
    const double valor = FView->GetValor();
    const std::string descricao = FView->GetDescricao();
    const std::string obs = FView->GetOBS();
    const int carcod = FView->GetCarCod();
    // An exception other than the missing slip goes past both FecharForm calls, so the screen
    // stays open.
    try {
        FBLL->Retirada(valor, carcod, *FOperador, descricao, obs);
    } catch (const EComprovanteNaoImpresso&) {
        // Recorded: the screen goes, so that it is not recorded twice.
        FView->FecharForm();
        throw;
    }
    FView->FecharForm();
}

void TControllerRetiradaCaixaControle::Cancelar() { FView->FecharForm(); }
