#pragma once
// The authorisation protocol of one fiscal document as plain fields, and the
// join of a signed document with its protocol into the authorised document
// ("NFe" + "protNFe" under "nfeProc" for an NF-e). The document's tag, the
// joined group's tag, the namespace declaration and the version are given
// at creation.

#include "platform/uDateUtils.h"

#include "nfe/model/ZUZuDFe.Conversao.h"

#include <string>

class TProcDFe {
public:
    TProcDFe(std::string AVersao, std::string ATagDFe, std::string ATagGrupo, std::string AXmlns);

    void Assign(const TProcDFe& Source);
    // The joined document, or empty when it cannot be built. Reads the
    // files named by the paths when neither XML_DFe nor XML_prot is set.
    std::string GerarXML();

    std::string PathDFe;
    std::string PathRetConsReciDFe;
    std::string PathRetConsSitDFe;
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
    std::string XML_DFe;
    std::string XML_prot;

private:
    std::string FVersao, FTagDFe, FTagGrupo, FXmlns;
};
