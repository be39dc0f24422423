/*
 * Reads the receipt of a submitted batch, builds the query for that batch's result and reads the
 * answer into one item per protocol. The three classes share no state: the caller carries the
 * receipt number from infRec.nRec to the nRec of the query. Both readers take their input from
 * XmlRetorno and report failure by returning false, not by throwing.
 */
#include "nfe/webservices/ZUZuDFeComum.RetConsReciDFe.h"

#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/pcnRetConsSitNFe.h"
#include "nfe/xml/ZUZuXmlDocument.h"

using namespace pcnConversao;

namespace {

// A null parent or an absent child gives empty text, so the readers can ask for fields of a
// missing block without testing it first.
std::string Campo(const TZUZuXmlNode& pai, const char* nome)
{
    if (!pai) return {};
    TZUZuXmlNode n = pai.FindAnyNs(nome);
    return n ? n.Content() : std::string();
}

// Absent or non-numeric text becomes 0, which cannot be told apart from a real 0.
int Inteiro(const TZUZuXmlNode& pai, const char* nome) { return std::atoi(Trim(Campo(pai, nome)).c_str()); }

}  // namespace

// Fields are filled as the reading proceeds, so after a false result some may be new and others
// old. A reply without infRec leaves the earlier infRec values in place.
bool TretEnvDFe::LerXml()
{
    if (Trim(XmlRetorno).empty()) return false;
    try {
        TZUZuXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TZUZuXmlNode raiz = doc.DocumentElement();
        if (!raiz) return false;
        versao = raiz.GetAttribute("versao");
        const std::string amb = Trim(Campo(raiz, "tpAmb"));
        if (amb != "1" && amb != "2") return false;
        tpAmb = amb == "1" ? taProducao : taHomologacao;
        cUF = Inteiro(raiz, "cUF");
        verAplic = Campo(raiz, "verAplic");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Campo(raiz, "xMotivo");
        dhRecbto = DataHoraDoRetorno(Campo(raiz, "dhRecbto"));
        if (TZUZuXmlNode rec = raiz.FindAnyNs("infRec")) {
            infRec.nRec = Campo(rec, "nRec");
            infRec.dhRecbto = DataHoraDoRetorno(Campo(rec, "dhRecbto"));
            infRec.tMed = Inteiro(rec, "tMed");
        }
        if (dhRecbto == 0) dhRecbto = infRec.dhRecbto;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TConsReciDFe::TConsReciDFe(std::string AVersao, std::string AGrupo, std::string AXmlns)
    : FVersao(std::move(AVersao)), FGrupo(std::move(AGrupo)), FXmlns(std::move(AXmlns))
{
}

// XML is built even when the receipt number does not have 15 characters after trimming, so the
// caller must check the result before sending.
bool TConsReciDFe::GerarXML()
{
    Alertas.clear();
    if (Trim(nRec).size() != 15) Alertas = "ID:BP04/nRec(Numero do recibo) - Tamanho inválido.";
    XML = "<consReci" + FGrupo + " " + FXmlns + " versao=\"" + FVersao + "\"><tpAmb>" + TpAmbToStr(tpAmb) +
          "</tpAmb><nRec>" + Trim(nRec) + "</nRec></consReci" + FGrupo + ">";
    return Alertas.empty();
}

bool TRetConsReciDFe::LerXML()
{
    if (Trim(XmlRetorno).empty()) return false;
    try {
        TZUZuXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TZUZuXmlNode raiz = doc.DocumentElement();
        // The root must match the group, such as retConsReciNFe for "NFe". A mismatch returns
        // before any field or the protocol list is changed.
        if (!raiz || raiz.LocalName() != "retConsReci" + FGrupo) return false;
        versao = raiz.GetAttribute("versao");
        tpAmb = Trim(Campo(raiz, "tpAmb")) == "1" ? taProducao : taHomologacao;
        verAplic = Campo(raiz, "verAplic");
        nRec = Campo(raiz, "nRec");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Campo(raiz, "xMotivo");
        cUF = Inteiro(raiz, "cUF");
        cMsg = Inteiro(raiz, "cMsg");
        xMsg = Campo(raiz, "xMsg");
        ProtDFe.Clear();
        // Status 104 means the batch was processed. With another status the list stays empty,
        // having been cleared above.
        if (cStat == 104) {
            for (TZUZuXmlNode p : raiz.FindAllAnyNs("prot" + FGrupo)) {
                TProtDFeCollectionItem* item = ProtDFe.New();
                item->XMLprotDFe = p.OuterXml();
                TZUZuXmlNode inf = p.FindAnyNs("infProt");
                item->Id = inf ? inf.GetAttribute("Id") : std::string();
                item->tpAmb = Trim(Campo(inf, "tpAmb")) == "1" ? taProducao : taHomologacao;
                item->verAplic = Campo(inf, "verAplic");
                item->chDFe = Campo(inf, ("ch" + FGrupo).c_str());
                item->dhRecbto = DataHoraDoRetorno(Campo(inf, "dhRecbto"));
                item->nProt = Campo(inf, "nProt");
                item->digVal = Campo(inf, "digVal");
                item->cStat = Inteiro(inf, "cStat");
                item->xMotivo = Campo(inf, "xMotivo");
                item->cMsg = Inteiro(inf, "cMsg");
                item->xMsg = Campo(inf, "xMsg");
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
