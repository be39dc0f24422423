#pragma once
// The authorisation protocol of a note: what the tax authority answered when
// it authorised it, and the texts from which the authorised-note document
// (the note followed by its protocol) is built.

#include "platform/uDateUtils.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/ZUZuFieldWalk.h"

#include <string>

class TProcNFe {
public:
    std::string PathNFe;             // file of the note, when building from files
    std::string PathRetConsReciNFe;  // file of a batch-receipt reply
    std::string PathRetConsSitNFe;   // file of a situation-query reply
    TZUZuTipoAmbiente tpAmb{};
    std::string verAplic;  // its first two letters name the state
    std::string chNFe;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;  // 0 until a protocol is attached
    std::string xMotivo;
    std::string Versao;  // layout version written into nfeProc and protNFe
    int cMsg = 0;
    std::string xMsg;
    std::string XML_NFe;
    std::string XML_prot;

    TProcNFe() = default;
    TProcNFe(const TProcNFe& Source) { Assign(Source); }
    TProcNFe& operator=(const TProcNFe& Source)
    {
        Assign(Source);
        return *this;
    }

    // Copies every value; the protocol's own XML tools are not copied.
    void Assign(const TProcNFe& Source);

    ZUZU_FIELDS(PathNFe, PathRetConsReciNFe, PathRetConsSitNFe, tpAmb, verAplic, chNFe, dhRecbto, nProt, digVal, cStat,
                xMotivo, Versao, cMsg, xMsg, XML_NFe, XML_prot)
};
