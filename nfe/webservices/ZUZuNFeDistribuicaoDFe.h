#pragma once
// The national distribution of fiscal documents: TDistDFeInt writes the
// request distDFeInt, TRetDistDFeInt reads the reply retDistDFeInt and
// decodes every docZip (Base64, then gzip, zlib or ZIP told by the data,
// bounded by the settings) into summaries, processed events and notes.

#include "platform/uCurrency.h"
#include "platform/uDateUtils.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/ZUZuObjectList.h"
#include "nfe/webservices/ZUZuNFeWebService.h"

#include <memory>
#include <string>
#include <vector>

class TZUZuDFe;
class TArquivosConfNFe;

class TDistDFeInt {
public:
    TDistDFeInt(const std::string& AVersao, const std::string& ANameSpace, const std::string& AtagGrupoMsg,
                const std::string& AtagconsChDFe, const std::string& AtagchDFe, bool AGerarcUFAutor);

    TZUZuTipoAmbiente tpAmb{};
    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string Chave;

    // The request message (reduces CNPJCPF to its letters and digits).
    std::string GerarXML();
    // "yyyymmddhhnnss" of now + "-con-dist-dfe.xml".
    std::string ObterNomeArquivo();

private:
    std::string FVersao, FNameSpace, FtagGrupoMsg, FtagconsChDFe, FtagchDFe;
    bool FGerarcUFAutor;
};

class TresDFe {
public:
    std::string chDFe;
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    TDateTime dhEmi = 0;
    TTipoNFe tpNF{};
    Currency vNF;
    std::string digVal;
    TDateTime dhRecbto = 0;
    std::string nProt;
    TSituacaoDFe cSitDFe{};
};

class TresEvento {
public:
    int cOrgao = 0;
    std::string CNPJCPF;
    std::string chDFe;
    TDateTime dhEvento = 0;
    TZUZuTipoEvento tpEvento{};
    signed char nSeqEvento = 0;
    std::string xEvento;
    TDateTime dhRecbto = 0;
    std::string nProt;
};

class TDetEventoCTe {
public:
    std::string chCTe;
    TModal modal{};
    TDateTime dhEmi = 0;
    std::string nProt;
    TDateTime dhRecbto = 0;
};

// Qt defines emit as a keyword macro; the member keeps its layout name.
#pragma push_macro("emit")
#undef emit

class TDetEventoEmit {
public:
    std::string CNPJ;
    std::string IE;
    std::string xNome;
};

class TitensAverbadosCollectionItem {
public:
    TDateTime dhEmbarque = 0;
    TDateTime dhAverbacao = 0;
    std::string nDue;
    int nItem = 0;
    int nItemDue = 0;
    double qItem = 0;
    int motAlteracao = 0;
};
class TitensAverbadosCollection : public TZUZuObjectList<TitensAverbadosCollectionItem> {};

class TprocEvento_DetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string nProt;
    std::string xJust;
    std::string xCorrecao;
    int tpAutor = 0;
    std::string verAplic;
    TDetEventoCTe CTe;
    TDetEventoEmit emit;
    TitensAverbadosCollection itensAverbados;
};

#pragma pop_macro("emit")

class TprocEvento_RetInfEvento {
public:
    std::string Id;
    TZUZuTipoAmbiente tpAmb{};
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chDFe;
    TZUZuTipoEvento tpEvento{};
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    std::string nProt;
};

class TprocEvento {
public:
    std::string Id;
    int cOrgao = 0;
    TZUZuTipoAmbiente tpAmb{};
    std::string CNPJ;
    std::string chDFe;
    TDateTime dhEvento = 0;
    TZUZuTipoEvento tpEvento{};
    int nSeqEvento = 0;
    std::string verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

class TdocZipCollectionItem {
public:
    std::string NSU;
    TSchemaDFe schema{};
    std::string InfZip;
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    std::string XML;
    std::string NomeArq;
};
class TdocZipCollection : public TZUZuObjectList<TdocZipCollectionItem> {};

class TRetDistDFeInt {
public:
    // AOwner gives the settings (size bound, folders) and the file writer;
    // without one nothing is saved and the default bound holds.
    TRetDistDFeInt(TZUZuDFe* AOwner, const std::string& AtpDFe = "NFe");

    std::string versao;
    TZUZuTipoAmbiente tpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    TDateTime dhResp = 0;
    std::string ultNSU;
    std::string maxNSU;
    TdocZipCollection docZip;
    std::string XML;
    std::string XmlRetorno;

    // False for an empty or unreadable reply, a docZip that cannot be
    // decoded or passes the size bound, or an unknown schema; what was read
    // until then stays.
    bool LerXml();
    bool LerXMLFromFile(const std::string& CaminhoArquivo, const std::string& AtpDFe = "NFe");
    void CarregarArquivo(const std::string& CaminhoArquivo);

    // The message of the last failure of LerXml (empty after a success).
    const std::string& MsgErro() const { return FMsgErro; }

private:
    void LerDocumento(TdocZipCollectionItem& item, const std::string& documento);
    void NomearArquivo(TdocZipCollectionItem& item);

    TZUZuDFe* FOwner;
    std::string FtpDFe;
    std::string FMsgErro;
};

// A file name part taken from a received document: the text itself when it
// is exactly an access key (44 digits), else empty, so that nothing from
// outside can reach the path.
std::string ChaveParaNomeArquivo(const std::string& chDFe);

// The file name of a distributed document by its schema ("" for a schema
// that is not saved or a document whose values make no safe name).
std::string NomeArquivoDistribuicao(const TdocZipCollectionItem& item);

// The service's naming of the documents read: notes and summaries of notes
// and events get their folder (by the document's date with EmissaoPathNFe,
// else by now) and name, are listed in ListaArqs and, with Salvar (events
// also with SalvarEvento), written with the component's file writer.
void NomearESalvarDistribuicao(TRetDistDFeInt& Ret, TZUZuDFe& DFe, TArquivosConfNFe& Arquivos,
                               std::vector<std::string>& ListaArqs);

class TZUZuNFe;

// The national distribution service: one document by key or NSU, or the
// documents after the last NSU; names, lists and saves what it received.
class TDistribuicaoDFe : public TNFeWebService {
public:
    explicit TDistribuicaoDFe(TZUZuNFe& AOwner);
    std::string ClassName() const override { return "TDistribuicaoDFe"; }

    void Clear() override;

    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string chNFe;
    TRetDistDFeInt& retDistDFeInt() { return *FretDistDFeInt; }
    std::vector<std::string> ListaArqs;
    std::string NomeArq;

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarMsgErro(const std::exception&) override;

private:
    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};
