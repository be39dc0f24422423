#include "ZUZuNFeWebServices.h"

#include "ZUZuNFe.h"

TWebServices::TWebServices(TZUZuNFe& AOwner) : FZUZuNFe(AOwner)
{
    TNotasFiscais& notas = AOwner.NotasFiscais();
    FStatusServico = std::make_unique<TNFeStatusServico>(AOwner);
    FEnviar = std::make_unique<TNFeRecepcao>(AOwner, notas);
    FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, notas);
    FRecibo = std::make_unique<TNFeRecibo>(AOwner, notas);
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, notas);
    FInutilizacao = std::make_unique<TNFeInutilizacao>(AOwner);
    FConsultaCadastro = std::make_unique<TNFeConsultaCadastro>(AOwner);
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner);
    FAdministrarCSCNFCe = std::make_unique<TAdministrarCSCNFCe>(AOwner);
    FDistribuicaoDFe = std::make_unique<TDistribuicaoDFe>(AOwner);
    FEnvioWebService = std::make_unique<TNFeEnvioWebService>(AOwner);
}

TWebServices::~TWebServices()
{
    // Freed in the order they were made.
    FStatusServico.reset();
    FEnviar.reset();
    FRetorno.reset();
    FRecibo.reset();
    FConsulta.reset();
    FInutilizacao.reset();
    FConsultaCadastro.reset();
    FEnvEvento.reset();
    FAdministrarCSCNFCe.reset();
    FDistribuicaoDFe.reset();
    FEnvioWebService.reset();
}
