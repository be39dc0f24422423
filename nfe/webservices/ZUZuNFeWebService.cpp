#include "ZUZuNFeWebService.h"

#include "ZUZuNFe.h"

TNFeWebService::TNFeWebService(TZUZuNFe& AOwner) : TDFeWebService(AOwner), FPZUZuNFe(AOwner) {}

void TNFeWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    FHeaderElementAnterior = HeaderElement;
    if (FPZUZuNFe.Configuracoes().Geral().VersaoDF() == ve400) HeaderElement.clear();
    FPZUZuNFe.SetStatus(Status);
}

void TNFeWebService::FinalizarServico()
{
    HeaderElement = FHeaderElementAnterior;
    FPZUZuNFe.SetStatus(stIdle);
}

std::string TNFeWebService::GerarVersaoDadosSoap()
{
    if (VersaoServico.empty()) {
        double versao = 0;
        std::string url;
        FPZUZuNFe.LerServicoDeParams(Layout, versao, url);
        VersaoServico = FPZUZuNFe.VersaoSchemaDoubleToString(versao);
    }
    return "<versaoDados>" + VersaoServico + "</versaoDados>";
}
