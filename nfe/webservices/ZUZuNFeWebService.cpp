/*
 * Fits the general web-service call to NF-e by supplying its endpoint, its layout version and the
 * status shown while it runs. InicializarServico saves the SSL type and header element that
 * FinalizarServico puts back, so the two belong together around a call. DefinirURL stores the
 * version that GerarVersaoDadosSoap later writes, with a lookup by Layout as the fallback when it
 * is empty.
 */
#include "nfe/webservices/ZUZuNFeWebService.h"

#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuNFe.h"

#include <cstdio>
#include <cstdlib>

using namespace pcnConversao;

namespace {

std::string Versao00(double v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

}  // namespace

TNFeWebService::TNFeWebService(TZUZuNFe& AOwner)
    : TDFeWebService(AOwner), FPZUZuNFe(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes())
{
    TNFeWebService::Clear();
}

void TNFeWebService::Clear()
{
    TDFeWebService::Clear();
    Status = stIdle;
    FPDFeOwner.SSL().UseCertificateHTTP = true;
}

TpcnModeloDF TNFeWebService::ModeloDFe(const std::string& AChave) const
{
    const std::string k = Trim(AChave);
    // Characters 21 and 22 of the key hold the model; a shorter key, or a model other than 55 or
    // 65, falls back to the configured one.
    if (k.size() >= 22) {
        const std::string m = k.substr(20, 2);
        if (m == "55") return moNFe;
        if (m == "65") return moNFCe;
    }
    return FPConfiguracoesNFe.Geral().ModeloDF();
}

std::string TNFeWebService::Sigla(int cUF) const { return CUFtoUF(cUF); }

void TNFeWebService::AjustarOpcoes() { TimeZoneConfAtual() = FPConfiguracoesNFe.WebServices().TimeZoneConf; }

void TNFeWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    FOldSSLType = FPDFeOwner.SSL().SSLType;
    FOldHeaderElement = HeaderElement;
    // Cleared after the copy above, so FinalizarServico can still restore the original header.
    if (FPConfiguracoesNFe.Geral().VersaoDF() == ve400) HeaderElement.clear();
    FPZUZuNFe.SetStatus(Status);
}

void TNFeWebService::FinalizarServico()
{
    FPDFeOwner.SSL().SSLType = FOldSSLType;
    HeaderElement = FOldHeaderElement;
    FPZUZuNFe.SetStatus(stIdle);
}

void TNFeWebService::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    double versao = VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF());
    FPZUZuNFe.LerServicoDeParams(Layout, versao, URL, Servico, SoapAction);
    VersaoServico = Versao00(versao);
}

std::string TNFeWebService::GerarVersaoDadosSoap()
{
    if (VersaoServico.empty()) VersaoServico = Versao00(std::atof(FPZUZuNFe.LerVersaoDeParams(Layout).c_str()));
    return "<versaoDados>" + VersaoServico + "</versaoDados>";
}
