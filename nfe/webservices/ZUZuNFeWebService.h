#pragma once
// The NF-e side of the web-service template: the component's status follows
// the call, and the SOAP header is dropped for layout 4.00.

#include "ZUZuDFeWebService.h"
#include "pcnConversaoNFe.h"

class TZUZuNFe;

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TZUZuNFe& AOwner);
    std::string ClassName() const override { return "TNFeWebService"; }

    TStatusZUZuNFe Status = stIdle;
    TLayOut Layout = LayNfeStatusServico;

protected:
    void InicializarServico() override;
    void FinalizarServico() override;
    std::string GerarVersaoDadosSoap() override;

    TZUZuNFe& FPZUZuNFe;

private:
    std::string FHeaderElementAnterior;
};
