#include "uInicializacaoSistema.h"

#include "uGerenciadorDeHardware.h"
#include "uISatNFCe.h"
#include "printing/uImpressoraProxy.h"
#include "uVariaveisGlobais.h"

void TInicializacaoSitema::Inicializar()
{
    TGerenciadorDeHardware::InicializarImpressora();
    TGerenciadorDeHardware::InicializarSat();
    // Only a real NFC-e issuer counts as one: the null driver that stands in
    // for model 11 cannot take a sale the NFC-e way.
    SetSatEhNFCe(dynamic_cast<ISatNFCe*>(sat.get()) != nullptr);
    TGerenciadorDeHardware::InicializarBalanca();
    TGerenciadorDeHardware::InicializarTeclado();
    TGerenciadorDeHardware::InicializarTEF();
    // The card-payment proxy (TEFProxy), which settles transactions left
    // pending by an earlier run, joins here with the card-payment client.
    impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
}
