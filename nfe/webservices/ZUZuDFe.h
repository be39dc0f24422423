#pragma once
// The base of the DF-e components: owns the settings, the certificate
// facade, the endpoint table in memory and the list of XSD files, and offers
// what every service needs: the address of a service by model, state,
// environment and version (with the table's redirections), the schema file
// of a service, the writer of every XML file, and one way to raise and log
// errors.
//
// The endpoint table is an INI text: a section per model, state and
// environment ("NFCe_SP_H"), keys "Service_4.00" or bare, "Usar" naming a
// section for what this one lacks, "WSDL"/"SoapAction" naming namespace
// sections. It is built in (resource "ZUZuNFeServicos") and replaced whole
// by a non-empty file of that name beside the program.

#include "nfe/webservices/ZUZuDFeConfiguracoes.h"
#include "nfe/webservices/ZUZuDFeSSL.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TZUZuGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
using TZUZuDFeOnTransmit = std::function<void(const std::string& Dados, const std::string& URL,
                                              const std::string& SoapAction, const std::string& MimeType,
                                              std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
using TZUZuDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
                       const std::string& SoapAction, bool& Retentar, bool& Tratado)>;
using TZUZuDFeOnTransmitted = std::function<void(const std::string& XML, int HTTPResultCode)>;

// The built-in resource of type RCDATA of that name (empty when there is none).
std::string LerRecursoRCDATA(const std::string& ANome);

// The endpoint table parsed: sections and keys in file order, names matched
// without regard to case.
class TIniParams {
public:
    void SetStrings(const std::vector<std::string>& linhas);
    bool SectionExists(const std::string& secao) const;
    std::string ReadString(const std::string& secao, const std::string& chave, const std::string& def = {}) const;
    // Key names of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& secao) const;
    std::vector<std::string> ReadSections() const;

private:
    struct TSecao {
        std::string nome;
        std::vector<std::pair<std::string, std::string>> chaves;
    };
    const TSecao* Achar(const std::string& secao) const;
    std::vector<TSecao> FSecoes;
};

class TZUZuDFe {
public:
    // A descendant with settings of its own passes false and calls
    // Inicializar from its constructor.
    explicit TZUZuDFe(bool AInicializar = true);
    virtual ~TZUZuDFe();
    TZUZuDFe(const TZUZuDFe&) = delete;
    TZUZuDFe& operator=(const TZUZuDFe&) = delete;

    TDFeSSL& SSL() { return *FSSL; }
    TDFeSSL* SSLPtr() const { return FSSL.get(); }
    TConfiguracoes& Configuracoes() { return *FConfiguracoes; }
    const TIniParams& IniParams() const { return FIniParams; }
    bool IniParamsCarregado() const { return FIniParamsCarregado; }
    const std::vector<std::string>& ListaDeSchemas() const { return FListaDeSchemas; }
    const std::string& PathSchemas() const { return FPathSchemas; }
    std::string SeparadorVersaoSchema = "_v";

    TZUZuGravarLog OnGerarLog;
    std::function<void()> OnStatusChange;
    TZUZuDFeOnTransmit OnTransmit;
    TZUZuDFeOnTransmitError OnTransmitError;
    TZUZuDFeOnTransmitted OnTransmitted;
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar e) { FSSL->AntesDeAssinar = std::move(e); }

    bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = {},
                bool ConteudoEhUTF8 = true);
    // Raises unless the log handler declares the failure handled.
    void GerarException(const std::string& Msg, const std::exception* E = nullptr);
    bool FazerLog(const std::string& Msg);

    virtual void LerParamsIni(bool ApenasSeNaoLido = false);
    std::string LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TZUZuTipoAmbiente TipoAmbiente,
                                   const std::string& NomeServico, double& Versao, std::string& Servico,
                                   std::string& SoapAction);
    std::string LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TZUZuTipoAmbiente TipoAmbiente,
                                   const std::string& NomeServico, double& Versao);
    std::string LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao);
    std::string LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao);
    virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF, double VersaoBase,
                                     const std::string& NomeServico, TZUZuTipoAmbiente TipoAmbiente);
    virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF, double VersaoBase,
                                       const std::string& NomeServico, TZUZuTipoAmbiente TipoAmbiente);

    virtual std::string AchaArquivoSchema(const std::string& NomeSchema, double& Versao);
    virtual std::string ExtrairVersaoNomeArquivoSchema(const std::string& NomeArquivo);
    virtual std::string VersaoSchemaDoubleToString(double AVersao);
    virtual double VersaoSchemaStringToDouble(const std::string& AVersao);

    virtual std::string NomeServicoToNomeSchema(const std::string& NomeServico) { return {}; }
    virtual std::string GetNomeModeloDFe() { return {}; }
    virtual std::string GetNameSpaceURI() { return {}; }
    // No mail component is ever linked.
    virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>& sMensagem = {}, const std::string& NomeArq = {});

protected:
    virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();
    void Inicializar();

private:
    std::unique_ptr<TConfiguracoes> FConfiguracoes;
    std::unique_ptr<TDFeSSL> FSSL;
    std::vector<std::string> FListaDeSchemas;
    std::string FPathSchemas;
    TIniParams FIniParams;
    bool FIniParamsCarregado = false;
};
