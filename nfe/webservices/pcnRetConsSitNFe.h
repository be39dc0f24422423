#pragma once
// The request of the protocol consultation (consSitNFe) and the reader of
// its answer (retConsSitNFe), which also reads a synchronous authorisation
// answer once its root is renamed: the root's fields, the authorisation
// protocol, the cancellation in the old form and the registered events.

#include "nfe/model/ZUZuObjectList.h"
#include "nfe/webservices/ZUZuDFeComum.Proc.h"
#include "nfe/webservices/pcnRetEnvEventoNFe.h"

#include <memory>
#include <string>

class TConsSitNFe {
public:
    TZUZuTipoAmbiente tpAmb = taHomologacao;
    std::string chNFe;
    std::string Versao;
    std::string GerarXML() const;
};

class TRetCancNFe {
public:
    std::string versao;
    TZUZuTipoAmbiente tpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string chNFE;
    TDateTime dhRecbto = 0;
    std::string nProt;
};

class TRetEventoNFeCollectionItem {
public:
    TRetEventoNFeCollectionItem() : RetEventoNFe(std::make_unique<TRetEventoNFe>()) {}
    TRetEventoNFeCollectionItem(const TRetEventoNFeCollectionItem& o)
        : RetEventoNFe(std::make_unique<TRetEventoNFe>(*o.RetEventoNFe))
    {
    }
    std::unique_ptr<TRetEventoNFe> RetEventoNFe;
};
class TRetEventoNFeCollection : public TZUZuObjectList<TRetEventoNFeCollectionItem> {};

class TRetConsSitNFe {
public:
    explicit TRetConsSitNFe(const std::string& AVersao);

    std::string versao;
    TZUZuTipoAmbiente tpAmb = taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    std::string chNfe;
    std::string nRec;
    TProcDFe protNFe;
    std::string XMLprotNFe;
    TRetCancNFe retCancNFe;
    TRetEventoNFeCollection procEventoNFe;
    std::string XmlRetorno;

    // False for an empty or unreadable text; never raises.
    bool LerXml();
};

// A receipt time of a reply ("2026-12-16T10:00:00-02:00") as the terminal's
// wall-clock time of that instant (a text without zone stands as written);
// 0 when empty or unreadable.
TDateTime DataHoraDoRetorno(const std::string& s);
