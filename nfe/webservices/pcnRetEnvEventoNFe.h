#pragma once
// The reader of the event documents: the authority's reply to an event
// batch (retEnvEvento), a processed event (procEventoNFe), an event request
// (envEvento), one signed event (evento) and the wrapper NFeDFe. It keeps
// the batch result, one event with its detail and signature, and one
// registration per event the authority answered.
//
// LerXml never raises: any failure answers False and what was read until
// then stays. A root it does not know (a SOAP envelope) reads nothing.

#include "nfe/model/ZUZuObjectList.h"
#include "nfe/model/pcnSignature.h"
#include "nfe/webservices/pcnEventoNFe.h"

#include <cstdint>
#include <memory>
#include <string>

class TRetInfEventoCollectionItem {
public:
    TRetInfEvento RetInfEvento;
};
class TRetInfEventoCollection : public TZUZuObjectList<TRetInfEventoCollectionItem> {};

class TRetEventoNFe {
public:
    int64_t idLote = 0;
    std::string versao;
    TZUZuTipoAmbiente tpAmb{};
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEventoCollection retEvento;
    std::string XML;         // free for the caller; not touched by LerXml
    std::string XmlRetorno;  // the document to read

    bool LerXml();
};
