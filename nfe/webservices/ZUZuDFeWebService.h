#pragma once
// The template of every call to a tax-authority web service: find the
// endpoint, build the message, wrap it in a SOAP 1.2 envelope, save request
// and reply when asked, post it with the company certificate through the
// certificate facade, take the result element out of the reply and hand it
// to the service's reader. A service fills in the virtual steps.

#include "platform/uDateUtils.h"

#include "nfe/webservices/ZUZuDFe.h"

#include <exception>
#include <string>

class TDFeWebService {
public:
    explicit TDFeWebService(TZUZuDFe& AOwner);
    virtual ~TDFeWebService() = default;
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    virtual std::string ClassName() const { return "TDFeWebService"; }

    virtual void Clear();
    // Runs one whole call; see the steps below.
    virtual bool Executar();

    std::string SoapVersion = "soap12";
    std::string SoapEnvelopeAtributtes;
    std::string HeaderElement = "nfeCabecMsg";
    std::string BodyElement = "nfeDadosMsg";
    std::string Servico;
    std::string SoapAction;
    std::string MimeType;
    std::string AuthorizationHeader;
    std::string URL;
    std::string VersaoServico;
    std::string DadosMsg;
    std::string EnvelopeSoap;
    std::string RetornoWS;
    std::string RetWS;
    std::string Msg;
    std::string ArqEnv;
    std::string ArqResp;
    bool ValidateReturnCode = true;
    int HttpResultCode = 0;

    TZUZuDFe& Owner() const { return FPDFeOwner; }
    TConfiguracoes& Configuracoes() const { return FPConfiguracoes; }

    // The content of the first result element of ANomes found in the reply
    // (with or without a namespace prefix); empty when none has content.
    static std::string SeparaDadosResultado(const std::string& AResposta, const std::string& ANome);
    std::string ExtrairResultado(std::initializer_list<const char*> ANomes) const;

protected:
    virtual void FazerLog(const std::string& AMsg, bool Exibir);
    virtual void GerarException(const std::string& AMsg, const std::exception* E = nullptr);
    virtual void InicializarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void DefinirDadosIntegrador() {}
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    virtual bool TratarResposta();
    virtual void SalvarResposta();
    virtual void FinalizarServico() {}
    virtual void VerificarSemResposta();
    virtual std::string GetUrlWsd();
    virtual void AssinarXML(const std::string& AXML, const std::string& docElement, const std::string& infElement,
                            const std::string& MsgErro, const std::string& SignatureNode = {},
                            const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {});
    virtual std::string GerarMsgLog() { return {}; }
    virtual std::string GerarMsgErro(const std::exception&) { return {}; }
    virtual std::string GerarCabecalhoSoap();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string GerarUFSoap();
    virtual std::string GerarPrefixoArquivo();

    TZUZuDFe& FPDFeOwner;
    TConfiguracoes& FPConfiguracoes;

private:
    void Enviar1Vez();
};
