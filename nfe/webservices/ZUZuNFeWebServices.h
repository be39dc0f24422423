#pragma once
// The web-service container of the NF-e component: one object per
// tax-authority service, created in field order with the component and
// freed in the same order. The services working on notes borrow the
// component's note list.
//
// Each service here is the holder the component hands out; requests,
// replies and running belong to the web-service frame built on it.

#include <memory>
#include <string>

class TZUZuNFe;
class TNotasFiscais;

class TNFeStatusServico {
public:
    explicit TNFeStatusServico(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}
    // Read by the program without running the service: always empty.
    std::string xMotivo;

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TNFeRecepcao {
public:
    TNFeRecepcao(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais) : FPZUZuNFe(AOwner), FNotasFiscais(ANotasFiscais) {}

protected:
    TZUZuNFe& FPZUZuNFe;
    TNotasFiscais& FNotasFiscais;
};

class TNFeRetRecepcao {
public:
    TNFeRetRecepcao(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais) : FPZUZuNFe(AOwner), FNotasFiscais(ANotasFiscais) {}

protected:
    TZUZuNFe& FPZUZuNFe;
    TNotasFiscais& FNotasFiscais;
};

class TNFeRecibo {
public:
    TNFeRecibo(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais) : FPZUZuNFe(AOwner), FNotasFiscais(ANotasFiscais) {}

protected:
    TZUZuNFe& FPZUZuNFe;
    TNotasFiscais& FNotasFiscais;
};

class TNFeConsulta {
public:
    TNFeConsulta(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais) : FPZUZuNFe(AOwner), FNotasFiscais(ANotasFiscais) {}

protected:
    TZUZuNFe& FPZUZuNFe;
    TNotasFiscais& FNotasFiscais;
};

class TNFeInutilizacao {
public:
    explicit TNFeInutilizacao(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TNFeConsultaCadastro {
public:
    explicit TNFeConsultaCadastro(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TNFeEnvEvento {
public:
    explicit TNFeEnvEvento(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TAdministrarCSCNFCe {
public:
    explicit TAdministrarCSCNFCe(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TDistribuicaoDFe {
public:
    explicit TDistribuicaoDFe(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TNFeEnvioWebService {
public:
    explicit TNFeEnvioWebService(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TWebServices {
public:
    explicit TWebServices(TZUZuNFe& AOwner);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TZUZuNFe& ZUZuNFe() const { return FZUZuNFe; }
    TNFeStatusServico& StatusServico() { return *FStatusServico; }
    TNFeRecepcao& Enviar() { return *FEnviar; }
    TNFeRetRecepcao& Retorno() { return *FRetorno; }
    TNFeRecibo& Recibo() { return *FRecibo; }
    TNFeConsulta& Consulta() { return *FConsulta; }
    TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
    TNFeConsultaCadastro& ConsultaCadastro() { return *FConsultaCadastro; }
    TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }
    TAdministrarCSCNFCe& AdministrarCSCNFCe() { return *FAdministrarCSCNFCe; }
    TDistribuicaoDFe& DistribuicaoDFe() { return *FDistribuicaoDFe; }
    TNFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }

private:
    TZUZuNFe& FZUZuNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
};
