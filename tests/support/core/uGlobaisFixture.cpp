/*
 * Returns the shell's process-wide state to its start-up values, both before and after each test
 * that holds the fixture, and can mark a cash session open for tests that need one. Reset may run
 * any number of times, since it accepts globals that are already empty.
 */
#include "tests/support/core/uGlobaisFixture.h"

#include "platform/uInputLock.h"

#include "shell/uAvisoTarefas.h"
#include "shell/uIParametroEditor.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaControle.h"
#include "sale/uModelConfiguracao.h"

TGlobaisFixture::TGlobaisFixture() { Reset(); }
TGlobaisFixture::~TGlobaisFixture() { Reset(); }

void TGlobaisFixture::Reset()
{
    // Drivers go through the program's own routine, which keeps their release order.
    LiberarDispositivosGlobais();
    SetSatEhNFCe(false);
    usuarioLogado.reset();
    caixaPDV.reset();
    configuracao.reset();
    emitente.reset();
    parametros.reset();
    ValorMaximoVenda = 0;
    QTDMaximaPermitida = 0;
    Excluir_Icms_BC_PISCofins = false;
    impressoraProxy.reset();
    TEFProxy.reset();
    MenssagensDoSistema.reset();
    MenssagensNaoFiscal.reset();
    delete Teclado;
    // Cleared after the delete, or the next Reset would free the same object twice.
    Teclado = nullptr;
    // A test that ended with the keyboard locked (the program's error
    // handler would have released it) must not leave the next one deaf.
    SetInputLocked(false);
    SetParametroEditorFactory(nullptr);
    AvisoTarefas().Limpar();
}

// The caller must have filled configuracao first. It takes over the new session object, so nothing
// is left here to free.
void AbrirSessaoCaixaTeste(int pId, int pNrCaixa, double pAbertura)
{
    auto s = std::make_unique<TCaixaControle>();
    s->S1_ID = pId;
    s->S1_SITUACAO = "A";
    s->S1_DATA_ABERTURA = pAbertura;
    s->S1_NRCAIXA = pNrCaixa;
    configuracao->CaixaAberto = true;
    configuracao->SetCaixaControle(std::move(s));
}
