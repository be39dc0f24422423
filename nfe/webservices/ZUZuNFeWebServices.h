#pragma once
// The web-service container of the NF-e component: one object per
// tax-authority service, created in field order with the component and
// freed in the same order. The services working on notes borrow the
// component's note list.
//
// Authorisation, batch result and protocol consultation run on the
// web-service frame; the others are the holders the component hands out.

#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/model/pcnProcNFe.h"
#include "nfe/webservices/ZUZuDFeComum.RetConsReciDFe.h"
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"
#include "nfe/webservices/ZUZuNFeDistribuicaoDFe.h"
#include "nfe/webservices/ZUZuNFeEnvEvento.h"
#include "nfe/webservices/ZUZuNFeInutilizacao.h"
#include "nfe/webservices/ZUZuNFeWebService.h"
#include "nfe/webservices/pcnRetConsSitNFe.h"

#include <memory>
#include <string>

class TZUZuNFe;
class TNotasFiscais;
class NotaFiscal;

class TNFeStatusServico {
public:
    explicit TNFeStatusServico(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}
    // Read by the program without running the service: always empty.
    std::string xMotivo;

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TNFeRecibo {
public:
    TNFeRecibo(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais) : FPZUZuNFe(AOwner), FNotasFiscais(ANotasFiscais) {}

protected:
    TZUZuNFe& FPZUZuNFe;
    TNotasFiscais& FNotasFiscais;
};

class TNFeConsultaCadastro {
public:
    explicit TNFeConsultaCadastro(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TAdministrarCSCNFCe {
public:
    explicit TAdministrarCSCNFCe(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

class TNFeEnvioWebService {
public:
    explicit TNFeEnvioWebService(TZUZuNFe& AOwner) : FPZUZuNFe(AOwner) {}

protected:
    TZUZuNFe& FPZUZuNFe;
};

// ------------------------------------------------------------ services

class TNFeRecepcao : public TNFeWebService {
public:
    TNFeRecepcao(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais);
    std::string ClassName() const override { return "TNFeRecepcao"; }
    void Clear() override;

    std::string Lote;
    bool Sincrono = false;
    bool Zipado = false;
    std::string Recibo;
    std::string versao;
    TZUZuTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string xMotivo;
    TDateTime dhRecbto = 0;
    int TMed = 0;
    std::string Protocolo;

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;

private:
    bool LeituraSincrona() const;
    TNotasFiscais& FNotasFiscais;
    TpcnVersaoDF FVersaoDF = ve400;
    std::unique_ptr<TretEnvDFe> FNFeRetornoAss;
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSinc;
};

class TNFeRetRecepcao : public TNFeWebService {
public:
    TNFeRetRecepcao(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais);
    std::string ClassName() const override { return "TNFeRetRecepcao"; }
    void Clear() override;
    bool Executar() override;

    std::string Recibo;
    std::string versao;
    TZUZuTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    std::string Protocolo;
    std::string ChaveNFe;
    TRetConsReciDFe& NFeRetorno() { return *FNFeRetorno; }

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    void FinalizarServico() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;

private:
    bool TratarRespostaFinal();
    TNotasFiscais& FNotasFiscais;
    TpcnVersaoDF FVersaoDF = ve400;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TZUZuNFe& AOwner, TNotasFiscais& ANotasFiscais);
    std::string ClassName() const override { return "TNFeConsulta"; }
    void Clear() override;

    const std::string& NFeChave() const { return FNFeChave; }
    // Keeps the digits of what it is given ("NFe" + the key, as every caller
    // passes it); digits that are no valid key raise "Chave "<given>"
    // inválida.", so an empty key is named "NFe".
    void SetNFeChave(const std::string& AValue);
    bool ExtrairEventos = false;
    int cStat = 0;
    std::string XMotivo;
    std::string versao;
    TZUZuTipoAmbiente TpAmb = taHomologacao;
    std::string verAplic;
    int cUF = 0;
    std::string Protocolo;
    TDateTime DhRecbto = 0;
    TProcNFe protNFe;
    TRetCancNFe retCancNFe;
    TRetEventoNFeCollection procEventoNFe;
    std::string RetNFeDFe;

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarUFSoap() override;
    std::string GerarPrefixoArquivo() override;

private:
    void SalvarEventos(const std::string& AEventos, const std::string& AVersaoEvento);
    TNotasFiscais& FNotasFiscais;
    std::string FNFeChave;
    TZUZuTipoAmbiente FAmbienteConsulta = taHomologacao;
};

// Where a note's authorised text goes once the authority confirmed it: its
// own file rewritten, then its computed name when that differs.
void SalvarNotaAutorizada(NotaFiscal& ANota, TConfiguracoesNFe& AConf);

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

    // Authorisation of the note list and, for a batch received for later
    // processing, the polling of its result; a refusal raises its Msg.
    bool Envia(long long ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(const std::string& ALote, bool ASincrono = false, bool AZipado = false);
    // Voids a range of numbers; raises "CNPJ: <digits>, inválido." for a
    // document that is neither a CNPJ nor a CPF, and the service's Msg when
    // the authority refuses.
    void Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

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
