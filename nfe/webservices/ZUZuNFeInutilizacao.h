#pragma once
// The voiding of a range of note numbers: TinutNFe writes (and reads back)
// the signed request inutNFe, TRetInutNFe reads the reply retInutNFe, and
// MontarProcInutNFe joins both into the voided-range document.

#include "platform/uDateUtils.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/pcnSignature.h"
#include "nfe/webservices/ZUZuNFeWebService.h"

#include <string>

class TRetInutNFe {
public:
    std::string versao;
    std::string Id;
    TZUZuTipoAmbiente tpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string xJust;
    int cUF = 0;
    int ano = 0;
    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string XmlRetorno;  // the text to read

    // False for an empty or unreadable text; never raises.
    bool LerXml();
};

class TinutNFe {
public:
    TZUZuTipoAmbiente tpAmb{};
    int cUF = 0;
    int ano = 0;
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    std::string xJust;
    std::string ID;  // built by GerarXML
    std::string Versao;
    TRetInutNFe RetInutNFe;
    TSignature signature;
    std::string XML;  // the text last read

    // The unsigned request, without declaration or line breaks. Texts are
    // escaped for XML, so a justification cannot add markup to a document
    // signed with the company certificate.
    std::string GerarXML();
    // A stored request or voided-range document read back; False when the
    // text is not XML.
    bool LerXMLFromString(const std::string& AXML);
    bool LerXML(const std::string& CaminhoArquivo);
};

// The justification of a voiding, trimmed; raises EZUZuDFeException when
// it is empty or shorter than 15 characters.
std::string JustificativaInutilizacao(const std::string& AValue);

// The voided-range document: the signed request followed by the reply.
std::string MontarProcInutNFe(const std::string& VersaoServico, const std::string& RequisicaoAssinada,
                              const std::string& Retorno);

// The text without a leading XML declaration.
std::string SemDeclaracaoXML(const std::string& s);

// The text with &, <, >, " and ' written as entities.
std::string EscaparTextoXML(const std::string& s);

class TZUZuNFe;

// The voiding service: builds and signs inutNFe for the inputs, sends it
// and reads retInutNFe; 102 (and 563) also give the voided-range document.
class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TZUZuNFe& AOwner);
    std::string ClassName() const override { return "TNFeInutilizacao"; }

    void Clear() override;

    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    const std::string& Justificativa() const { return FJustificativa; }
    // Trimmed; an empty or short text raises (see JustificativaInutilizacao).
    void SetJustificativa(const std::string& AValue) { FJustificativa = JustificativaInutilizacao(AValue); }
    std::string ID;

    std::string versao;
    TZUZuTipoAmbiente TpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    std::string Protocolo;
    std::string XML_ProcInutNFe;
    std::string NomeArquivo;

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;

private:
    std::string FJustificativa;
};
