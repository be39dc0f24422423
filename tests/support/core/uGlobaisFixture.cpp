#include "uGlobaisFixture.h"

#include "uIParametroEditor.h"
#include "uTeclado.h"
#include "uVariaveisGlobais.h"

TGlobaisFixture::TGlobaisFixture() { Reset(); }
TGlobaisFixture::~TGlobaisFixture() { Reset(); }

void TGlobaisFixture::Reset()
{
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
    Teclado = nullptr;
    SetParametroEditorFactory(nullptr);
}
