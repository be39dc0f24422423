// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "nfe/webservices/ZUZuDFeComum.Proc.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/xml/ZUZuXmlDocument.h"

using namespace pcnConversao;

namespace {

std::string SoDigitos(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// The text between the first "<tag...>" and its "</tag>" (empty when absent).
std::string Entre(const std::string& texto, const std::string& tag)
{
    // The search leaves out the closing bracket, so a start tag carrying attributes is found too.
    const size_t a = texto.find("<" + tag);
    if (a == std::string::npos) return {};
    const size_t fimTag = texto.find('>', a);
    if (fimTag == std::string::npos) return {};
    if (texto[fimTag - 1] == '/') return {};
    const size_t b = texto.find("</" + tag + ">", fimTag);
    if (b == std::string::npos) return {};
    return texto.substr(fimTag + 1, b - fimTag - 1);
}

// Unlike Entre, this keeps the opening marker and leaves out the closing one. Without an opening
// marker it gives empty text; without a closing one it runs to the end of the text.
std::string Fatia(const std::string& texto, const std::string& ini, const std::string& fim)
{
    const size_t a = texto.find(ini);
    if (a == std::string::npos) return {};
    const size_t b = texto.find(fim, a);
    if (b == std::string::npos) return texto.substr(a);
    return texto.substr(a, b - a);
}

std::string LerTexto(const std::string& arquivo)
{
    if (!FileExists(arquivo)) throw Exception("Arquivo não encontrado");
    return ReadFileBytes(arquivo);
}

}  // namespace

TProcDFe::TProcDFe(std::string AVersao, std::string ATagDFe, std::string ATagGrupo, std::string AXmlns)
    : FVersao(std::move(AVersao)),
      FTagDFe(std::move(ATagDFe)),
      FTagGrupo(std::move(ATagGrupo)),
      FXmlns(std::move(AXmlns))
{
    nProt.clear();
}

// The version, tags and namespace given at construction are not copied, so the target goes on
// wrapping the texts in its own group.
void TProcDFe::Assign(const TProcDFe& s)
{
    PathDFe = s.PathDFe;
    PathRetConsReciDFe = s.PathRetConsReciDFe;
    PathRetConsSitDFe = s.PathRetConsSitDFe;
    Id = s.Id;
    tpAmb = s.tpAmb;
    verAplic = s.verAplic;
    chDFe = s.chDFe;
    dhRecbto = s.dhRecbto;
    nProt = s.nProt;
    digVal = s.digVal;
    cStat = s.cStat;
    xMotivo = s.xMotivo;
    cMsg = s.cMsg;
    xMsg = s.xMsg;
    XML_DFe = s.XML_DFe;
    XML_prot = s.XML_prot;
}

// Works in two stages. With both XML texts empty, it reads the document, takes the key from it and
// obtains a protocol; then it wraps document and protocol in the group tag. Both texts stay in
// XML_DFe and XML_prot, so a later call reuses them and ignores changed paths or fields until both
// are cleared. With just one of them set, no file is read and the result is empty.
std::string TProcDFe::GerarXML()
{
    const std::string ch = "ch" + FTagDFe;
    const std::string prot = "prot" + FTagDFe;
    if (XML_DFe.empty() && XML_prot.empty()) {
        nProt = SoDigitos(nProt);
        const std::string doc = LerTexto(PathDFe);
        // The key: what follows the document tag in the first Id that starts with it.
        chDFe.clear();
        // With FTagDFe "NFe", an attribute Id="NFe3524..." leaves 3524... in chDFe. An Id with
        // another prefix is passed over and the search goes on after it.
        for (size_t p = doc.find("Id=\""); p != std::string::npos; p = doc.find("Id=\"", p + 4)) {
            const size_t v = p + 4;
            if (doc.compare(v, FTagDFe.size(), FTagDFe) == 0) {
                const size_t f = doc.find('"', v);
                chDFe = doc.substr(v + FTagDFe.size(), f - v - FTagDFe.size());
                break;
            }
        }
        if (Trim(chDFe).empty()) throw Exception("Numero da chave da DFe:Nenhum valor informado");

        std::string protocolo;
        // Exactly one reply path selects that reply. With both or neither set, the protocol is
        // built from this object's own fields.
        const bool temReci = !PathRetConsReciDFe.empty(), temSit = !PathRetConsSitDFe.empty();
        if (temReci && !temSit) {
            XML_prot = LerTexto(PathRetConsReciDFe);
            // A missing file throws before this point. A reply that cannot be parsed or has no
            // usable protocol is caught here instead and leaves the protocol empty, so the method
            // returns empty text.
            try {
                TZUZuXmlDocument x;
                x.LoadFromXml(XML_prot);
                std::vector<TZUZuXmlNode> lista = x.DocumentElement().FindAllAnyNs(prot);
                if (!lista.empty()) {
                    TZUZuXmlNode p = lista.front();
                    TZUZuXmlNode inf = p.FindAnyNs("infProt");
                    // The number is taken only when the protocol's key equals the document's.
                    // Otherwise it stays empty and the throw below ends in the local catch, which
                    // keeps another document's protocol from being joined.
                    TZUZuXmlNode chave = inf ? inf.FindAnyNs(ch) : TZUZuXmlNode();
                    std::string numero;
                    if (chave && chave.Content() == chDFe && inf.FindAnyNs("nProt"))
                        numero = inf.FindAnyNs("nProt").Content();
                    if (Trim(numero).empty()) throw Exception("Nenhum valor informado");
                    nProt = numero;
                    protocolo = p.OuterXml();
                    // An infProt without an Id gets one built from the protocol number: 135 gives
                    // Id="ID135".
                    if (protocolo.find("infProt Id") == std::string::npos)
                        protocolo = StringReplace(protocolo, "<infProt>", "<infProt Id=\"ID" + nProt + "\">");
                }
            } catch (const std::exception&) {
                protocolo.clear();
            }
        } else if (temSit && !temReci) {
            const std::string r = LerTexto(PathRetConsSitDFe);
            const std::string stat = Trim(Entre(r, "cStat"));
            // For these three statuses the protocol number and receipt time come from the
            // cancellation block. The other fields are still read from their first occurrence in
            // the whole reply.
            const std::string fatia = (stat == "101" || stat == "151" || stat == "155")
                                          ? Fatia(r, "<infCanc", "</infCanc>")
                                          : Fatia(r, "<infProt", "</infProt>");
            const std::string numero = Entre(fatia, "nProt");
            protocolo = "<" + prot + " versao=\"" + FVersao + "\"><infProt Id=\"ID" + numero + "\"><tpAmb>" +
                        Entre(r, "tpAmb") + "</tpAmb><verAplic>" + Entre(r, "verAplic") + "</verAplic><" + ch + ">" +
                        Entre(r, ch) + "</" + ch + "><dhRecbto>" + Entre(fatia, "dhRecbto") + "</dhRecbto><nProt>" +
                        numero + "</nProt><digVal>" + Entre(r, "digVal") + "</digVal><cStat>" + Entre(r, "cStat") +
                        "</cStat><xMotivo>" + Entre(r, "xMotivo") + "</xMotivo><cMsg>" + Entre(r, "cMsg") +
                        "</cMsg><xMsg>" + Entre(r, "xMsg") + "</xMsg></infProt></" + prot + ">";
        } else {
            // The state decides the time zone of dhRecbto. It comes from the first two letters of
            // verAplic; when they are "SV" or too few, the first two digits of the key are used,
            // so a key starting with 35 passes 35 to CUFtoUF.
            std::string uf = verAplic.substr(0, 2);
            if (uf == "SV" || uf.size() < 2) uf = CUFtoUF(std::atoi(chDFe.substr(0, 2).c_str()));
            protocolo = "<" + prot + " versao=\"" + FVersao + "\"><infProt Id=\"ID" + nProt + "\"><tpAmb>" +
                        TpAmbToStr(tpAmb) + "</tpAmb><verAplic>" + verAplic + "</verAplic><" + ch + ">" + chDFe + "</" +
                        ch + "><dhRecbto>" + DataHoraComUTC(AjustarDataHoraParaUF(dhRecbto, uf), uf) +
                        "</dhRecbto><nProt>" + nProt + "</nProt><digVal>" + digVal + "</digVal><cStat>" +
                        std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cMsg>" +
                        std::to_string(cMsg) + "</cMsg><xMsg>" + xMsg + "</xMsg></infProt></" + prot + ">";
        }
        XML_DFe = doc;
        XML_prot = protocolo;
    }

    if (XML_DFe.empty() || XML_prot.empty()) return {};
    // The document from its first start tag that declares a namespace up to
    // the end tag of the document.
    std::string corpo;
    // Starting at the tag that holds the first xmlns drops an XML declaration in front of it,
    // which may not stand inside another element.
    const size_t ns = XML_DFe.find("xmlns");
    if (ns != std::string::npos) {
        const size_t ini = XML_DFe.rfind('<', ns);
        const std::string fecho = "</" + FTagDFe + ">";
        const size_t fim = XML_DFe.find(fecho, ini);
        if (ini != std::string::npos && fim != std::string::npos) corpo = XML_DFe.substr(ini, fim + fecho.size() - ini);
    }
    if (corpo.empty()) corpo = "<" + FTagDFe + "></" + FTagDFe + ">";
    return "<" + FTagGrupo + " " + FXmlns + " versao=\"" + FVersao + "\">" + corpo + XML_prot + "</" + FTagGrupo + ">";
}
