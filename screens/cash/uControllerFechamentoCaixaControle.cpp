/*
 * Drives the closing of the open session: the constructor loads the expected totals per wallet,
 * lends them to the view and blocks until the screen closes. Confirmar takes the lines and the
 * next operator's fund back from the view, closes the session and then sends the pending records.
 * The session must be closed before EnviaTudo runs, so that its closing is among what is sent.
 */
#include "screens/cash/uControllerFechamentoCaixaControle.h"

#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uBLLCaixaMovimento.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uBloqueioTeclado.h"
#include "screens/cash/uConexoesCaixa.h"

TControllerFechamentoCaixaControle::TControllerFechamentoCaixaControle(
    TUsuario& pUsuario, const TCriadorViewCaixaFechamentoControle& criarView)
    : FOperador(&pUsuario)
{
    if (!configuracao || !configuracao->CaixaAberto) throw Exception("O caixa já está fechado");
    const TConexoesCaixa c = ConexoesCaixa();
    FBLL = std::make_unique<TBLLCaixaControle>(c.Local, c.Retaguarda, c.Destino);
    // A second object of the same class as FBLL: FBLL reads and closes the session, this one does
    // the sending.
    FBLLCaixaControle = std::make_unique<TBLLCaixaControle>(c.Local, c.Retaguarda, c.Destino);
    FBLLVenda = std::make_unique<TBLLVenda>(c.Local, c.Retaguarda);
    FBLLCaixaMovimento = std::make_unique<TBLLCaixaMovimento>(c.Local, c.Retaguarda, c.Destino);
    FView = criarView(*this);
    FFechamentos = FBLL->GetPreFechamento(configuracao->CaixaControle());
    // The view gets the address of the member, not a list of its own, so FFechamentos has to
    // outlive it.
    FView->SetPreFechamento(&FFechamentos);
    FView->SetOperador(FOperador);
    FView->SetCaixaPDV(caixaPDV.get());
    FView->SetNumeroControle(configuracao->CaixaControle()->S1_ID);
    FView->MostrarForm();
}

// The view goes first: it borrows the list.
TControllerFechamentoCaixaControle::~TControllerFechamentoCaixaControle() { FView.reset(); }

void TControllerFechamentoCaixaControle::Confirmar()
{
    // The lock covers the sending too, not just the closing, and is released when Confirmar is
    // left by a return or an exception.
    TBloqueioTeclado bloqueio;
    const double proximo = FView->GetValorProximo();
    TModelList<TCaixaFechamento>& linhas = FView->GetPreFechamento();
    // Just the missing slip counts as a finished closing. Another exception from FecharCaixa
    // leaves at once: nothing is sent and the screen stays open.
    try {
        FBLL->FecharCaixa(*FOperador, linhas, proximo);
    } catch (const EComprovanteNaoImpresso&) {
        // Closed: the screen goes, and the message says only the slip is
        // missing.
        EnviaTudo();
        FView->FecharForm();
        throw;
    }
    EnviaTudo();
    FView->FecharForm();
}

void TControllerFechamentoCaixaControle::Cancelar() { FView->FecharForm(); }

void TControllerFechamentoCaixaControle::EnviaTudo()
{
    FBLLCaixaControle->EnviarControlesPendentes();
    FBLLVenda->EnviarVendasPendentes();
    FBLLCaixaMovimento->EnviarMovimentosPendentes();
    FBLLCaixaControle->EnviarFechamentosPendentes();
    FBLLVenda->EnviarVendasAbortadasPendentes();
}
