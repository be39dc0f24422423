// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "nfe/webservices/pcnRetConsSitNFe.h"

#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/xml/ZUZuXmlDocument.h"

using namespace pcnConversao;

namespace {

const char* const NS_NFE = "http://www.portalfiscal.inf.br/nfe";

// A null pai and a missing child both give empty text, so LerXml can hand over the result of a
// search without testing it first. A caller cannot tell a missing element from an empty one.
std::string Campo(const TZUZuXmlNode& pai, const char* nome)
{
    if (!pai) return {};
    TZUZuXmlNode n = pai.FindAnyNs(nome);
    return n ? n.Content() : std::string();
}

// Reads the leading digits after trimming, so " 100 " gives 100, while a missing or non-numeric
// element gives 0.
int Inteiro(const TZUZuXmlNode& pai, const char* nome) { return std::atoi(Trim(Campo(pai, nome)).c_str()); }

// Text other than "1", or none at all, counts as homologation, so a reply without tpAmb is not
// taken for production.
TZUZuTipoAmbiente Ambiente(const TZUZuXmlNode& pai)
{
    return Trim(Campo(pai, "tpAmb")) == "1" ? taProducao : taHomologacao;
}

bool Em(int v, std::initializer_list<int> l)
{
    for (int x : l)
        if (x == v) return true;
    return false;
}

}  // namespace

TDateTime DataHoraDoRetorno(const std::string& s)
{
    const std::string t = Trim(s);
    if (t.empty()) return 0;
    try {
        return InstanteNoSistema(ISO8601ToDate(t), t);
    } catch (const std::exception&) {
        return 0;
    }
}

// The fields are joined into the markup as they stand, with no escaping, so chNFe and Versao must
// already be text that fits in XML.
std::string TConsSitNFe::GerarXML() const
{
    return "<consSitNFe xmlns=\"" + std::string(NS_NFE) + "\" versao=\"" + Versao + "\"><tpAmb>" + TpAmbToStr(tpAmb) +
           "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chNFe + "</chNFe></consSitNFe>";
}

TRetConsSitNFe::TRetConsSitNFe(const std::string& AVersao)
    : protNFe(AVersao, "NFe", "nfeProc", "xmlns=\"" + std::string(NS_NFE) + "\"")
{
}

bool TRetConsSitNFe::LerXml()
{
    if (Trim(XmlRetorno).empty()) return false;
    try {
        TZUZuXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TZUZuXmlNode raiz = doc.DocumentElement();
        if (!raiz) return false;
        versao = raiz.GetAttribute("versao");
        verAplic = Campo(raiz, "verAplic");
        tpAmb = Ambiente(raiz);
        cUF = Inteiro(raiz, "cUF");
        nRec = Campo(raiz, "nRec");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Campo(raiz, "xMotivo");
        dhRecbto = DataHoraDoRetorno(Campo(raiz, "dhRecbto"));
        chNfe = Campo(raiz, "chNFe");

        // The status decides which blocks are read: 100 reads the protocol alone, 101 reads both
        // the protocol and the old cancellation, and a status outside the list reads neither.
        if (Em(cStat, {100, 101, 104, 150, 151, 155})) {
            if (TZUZuXmlNode prot = raiz.FindAnyNs("protNFe")) {
                XMLprotNFe = prot.OuterXml();
                TZUZuXmlNode inf = prot.FindAnyNs("infProt");
                // Without infProt the node is null and the helpers turn it into empty texts, zeros
                // and homologation, so the protocol fields of an earlier read do not show through.
                protNFe.tpAmb = Ambiente(inf);
                protNFe.verAplic = Campo(inf, "verAplic");
                protNFe.chDFe = Campo(inf, "chNFe");
                protNFe.dhRecbto = DataHoraDoRetorno(Campo(inf, "dhRecbto"));
                protNFe.nProt = Campo(inf, "nProt");
                protNFe.digVal = Campo(inf, "digVal");
                protNFe.cStat = Inteiro(inf, "cStat");
                protNFe.xMotivo = Campo(inf, "xMotivo");
                protNFe.cMsg = Inteiro(inf, "cMsg");
                protNFe.xMsg = Campo(inf, "xMsg");
            }
        }
        // Reset before the block, so that a nonzero value comes from this reply. The other fields
        // keep what they had when no cancellation is found, so test cStat before using them.
        retCancNFe.cStat = 0;
        if (Em(cStat, {101, 151, 155})) {
            if (TZUZuXmlNode canc = raiz.FindAnyNs("retCancNFe")) {
                if (TZUZuXmlNode inf = canc.FindAnyNs("infCanc")) {
                    retCancNFe.tpAmb = Ambiente(inf);
                    retCancNFe.verAplic = Campo(inf, "verAplic");
                    retCancNFe.cStat = Inteiro(inf, "cStat");
                    retCancNFe.xMotivo = Campo(inf, "xMotivo");
                    retCancNFe.cUF = Inteiro(inf, "cUF");
                    retCancNFe.chNFE = Campo(inf, "chNFe");
                    retCancNFe.dhRecbto = DataHoraDoRetorno(Campo(inf, "dhRecbto"));
                    retCancNFe.nProt = Campo(inf, "nProt");
                }
            }
        }
        // Emptied first because New appends. Events are read whatever cStat says.
        procEventoNFe.Clear();
        for (TZUZuXmlNode ev : raiz.FindAllAnyNs("procEventoNFe")) {
            TRetEventoNFeCollectionItem* item = procEventoNFe.New();
            item->RetEventoNFe->XmlRetorno = ev.OuterXml();
            item->RetEventoNFe->XML = item->RetEventoNFe->XmlRetorno;
            // The result is not used: an event that cannot be read stays in the list, with its
            // text still available in XML.
            item->RetEventoNFe->LerXml();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
