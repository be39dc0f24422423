/*
 * Runs the opening of a cash session from inside the constructor: it joins view, business object
 * and terminal row, proposes a change fund and stays in MostrarForm until the screen closes. The
 * view reaches confirmar and cancelar through the controller it was created with, while the
 * constructor is still running.
 */
#include "screens/cash/uControllerAberturaCaixaControle.h"

#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaControle.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uBloqueioTeclado.h"
#include "screens/cash/uConexoesCaixa.h"

TControllerAberturaCaixaControle::TControllerAberturaCaixaControle(TUsuario& pUsuario,
                                                                   const TCriadorViewAberturaCaixaControle& criarView)
    : FOperador(&pUsuario)
{
    if (!caixaPDV) throw Exception("Não existe um caixa selecionado");
    const TConexoesCaixa c = ConexoesCaixa();
    FConnectionLocalSat = c.Local;
    FConnectionZIRADodu = c.Retaguarda;
    FBLL = std::make_unique<TBLLCaixaControle>(c.Local, c.Retaguarda, c.Destino);
    FView = criarView(*this);
    FView->SetOperador(FOperador);
    // With a fixed fund of 100 and 80 left for the next operator the view ends up with 80; with 0
    // left it keeps 100.
    if (caixaPDV->CONTROLAFTROCO) FView->setFundoTroco(caixaPDV->FTROCOVALFIXO);
    // What the last closing left in the drawer wins over the fixed fund.
    const double proximo = FBLL->ValorFundoDeTroco_ProximoOperador();
    if (proximo > 0) FView->setFundoTroco(proximo);
    FView->SetCaixaPDV(caixaPDV.get());
    if (impressoraProxy) impressoraProxy->AbrirGaveta();
    FView->MostrarForm();
}

TControllerAberturaCaixaControle::~TControllerAberturaCaixaControle() = default;

void TControllerAberturaCaixaControle::confirmar()
{
    // If AbrirCaixa throws, Fechar is skipped and the screen stays up, while the lock is still
    // released by its scope.
    TBloqueioTeclado bloqueio;
    const double fundo = FView->getFundoTroco();
    FBLL->AbrirCaixa(*FOperador, fundo);
    FView->Fechar();
}

void TControllerAberturaCaixaControle::cancelar() { FView->Fechar(); }
