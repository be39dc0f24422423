#pragma once
// The asynchronous authorisation road: the reader of the batch receipt
// (retEnviNFe), the batch result query (consReciNFe) and the reader of its
// answer (retConsReciNFe) with one protocol per note.

#include "platform/uDateUtils.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/ZUZuObjectList.h"

#include <string>

class TInfRec {
public:
    std::string nRec;
    TDateTime dhRecbto = 0;
    int tMed = 0;
};

class TretEnvDFe {
public:
    std::string versao;
    TZUZuTipoAmbiente tpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    // When the authority received the batch: at the root of the reply, where
    // the layout puts it; a reply that has it only in infRec gives that one.
    TDateTime dhRecbto = 0;
    TInfRec infRec;
    std::string XmlRetorno;
    // False for an empty or unreadable text, or a tpAmb other than 1 or 2.
    bool LerXml();
};

class TConsReciDFe {
public:
    TConsReciDFe(std::string AVersao, std::string AGrupo, std::string AXmlns);
    TZUZuTipoAmbiente tpAmb = taHomologacao;
    std::string nRec;
    std::string XML;  // the generated text
    std::string Alertas;
    // True when the generator recorded no alert.
    bool GerarXML();

private:
    std::string FVersao, FGrupo, FXmlns;
};

class TProtDFeCollectionItem {
public:
    std::string Id;
    TZUZuTipoAmbiente tpAmb = taHomologacao;
    std::string verAplic;
    std::string chDFe;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    std::string XMLprotDFe;
};
class TProtDFeCollection : public TZUZuObjectList<TProtDFeCollectionItem> {};

class TRetConsReciDFe {
public:
    explicit TRetConsReciDFe(std::string AGrupo) : FGrupo(std::move(AGrupo)) {}
    std::string versao;
    TZUZuTipoAmbiente tpAmb = taHomologacao;
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    TProtDFeCollection ProtDFe;
    std::string XmlRetorno;
    bool LerXML();

private:
    std::string FGrupo;
};
