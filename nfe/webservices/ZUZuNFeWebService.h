#pragma once
// The NF-e side of the web-service frame, shared by every NF-e service.

#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/webservices/ZUZuDFeWebService.h"
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"

#include <string>

class TZUZuNFe;

// The NF-e side of the frame: endpoint from the NF-e table, no SOAP header
// for layout 4.00, and the component's status while a call runs.
class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TZUZuNFe& AOwner);
    std::string ClassName() const override { return "TNFeWebService"; }
    void Clear() override;

    TStatusZUZuNFe Status = stIdle;
    TLayOut Layout = LayNfeStatusServico;
    TpcnModeloDF ModeloDFe(const std::string& AChave) const;

protected:
    void InicializarServico() override;
    void DefinirURL() override;
    void FinalizarServico() override;
    std::string GerarVersaoDadosSoap() override;
    std::string Sigla(int cUF) const;
    // The options of the text generator as the settings give them.
    void AjustarOpcoes();

    TZUZuNFe& FPZUZuNFe;
    TConfiguracoesNFe& FPConfiguracoesNFe;

private:
    TSSLType FOldSSLType = LT_TLSv1_2;
    std::string FOldHeaderElement;
};
