#include "screens/uInicializacaoSistema.h"

#include "shell/uVariaveisGlobais.h"

#include "sat/uISatNFCe.h"

#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/uGerenciadorDeHardware.h"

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
    // Creating the card-payment proxy settles what an earlier run left
    // pending with the client just made; a card program that does not answer
    // leaves that pending and stops nothing here.
    TEFProxy = std::make_shared<TTEFProxy>();
    impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
}
