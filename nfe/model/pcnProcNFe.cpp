/*
 * Copies one record to another field by field; the copy constructor and assignment both run
 * through Assign, so a field added to the class needs a line here too.
 */
#include "nfe/model/pcnProcNFe.h"

void TProcNFe::Assign(const TProcNFe& Source)
{
    if (this == &Source) return;
    PathNFe = Source.PathNFe;
    PathRetConsReciNFe = Source.PathRetConsReciNFe;
    PathRetConsSitNFe = Source.PathRetConsSitNFe;
    tpAmb = Source.tpAmb;
    verAplic = Source.verAplic;
    chNFe = Source.chNFe;
    dhRecbto = Source.dhRecbto;
    nProt = Source.nProt;
    digVal = Source.digVal;
    cStat = Source.cStat;
    xMotivo = Source.xMotivo;
    Versao = Source.Versao;
    cMsg = Source.cMsg;
    xMsg = Source.xMsg;
    XML_NFe = Source.XML_NFe;
    XML_prot = Source.XML_prot;
}
