/*
 * Writes the signature block tag by tag and puts together the authorised note document from a note
 * text and a protocol text. When the caller gives neither text, the second function reads the note
 * file, takes the access key out of it, and gets the protocol from a receipt reply, a status reply
 * or the record's own properties. Problems are recorded as alerts in the caller's generator: a
 * pending alert keeps the document from being written and turns the answer to false. Values are
 * cut out by plain text search, so the marks must stand in the files exactly as they are searched
 * for.
 */
#include "nfe/xml/text/pcnSignatureGerador.h"

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/xml/text/pcnLeitor.h"

namespace {

const char* const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

std::string Q(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool GerarXML(const TSignature& Signature, TGerador& Gerador)
{
    Gerador.ArquivoFormatoXML.clear();
    // This and the ignored tags are set on the caller's generator and stay set after the return.
    Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
    // Only the indented form depends on these.
    Gerador.TagsIgnoradasIdentacao =
        std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR") +
        "|/Transforms|/Reference|";

    Gerador.wGrupo("Signature xmlns=" + Q(NAME_SPACE_DSIG), "XS01");
    Gerador.wGrupo("SignedInfo", "XS02");
    // A slash at the end of the name makes an element closed in itself, so no closing call
    // follows; a slash at the start closes a group.
    Gerador.wGrupo("CanonicalizationMethod Algorithm=" + Q(DSIG_C14N) + "/", "XS03");
    Gerador.wGrupo("SignatureMethod Algorithm=" + Q(DSIG_RSA_SHA1) + "/", "XS05");
    Gerador.wGrupo("Reference URI=" + Q(Signature.URI), "XS07");
    Gerador.wGrupo("Transforms", "XS10");
    // The order of the two transforms is part of what is signed: a verifier applies them in
    // sequence, first taking the Signature element out, then canonicalising the rest.
    Gerador.wGrupo("Transform Algorithm=" + Q(DSIG_ENVELOPED) + "/", "SX12");
    Gerador.wGrupo("Transform Algorithm=" + Q(DSIG_C14N) + "/", "SX12");
    Gerador.wGrupo("/Transforms");
    Gerador.wGrupo("DigestMethod Algorithm=" + Q(DSIG_SHA1) + "/", "XS15");
    Gerador.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, Signature.DigestValue, "Digest Value", false);
    Gerador.wGrupo("/Reference");
    Gerador.wGrupo("/SignedInfo");
    Gerador.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, Signature.SignatureValue, "Signature Value", false);
    Gerador.wGrupo("KeyInfo", "XS19");
    Gerador.wGrupo("X509Data", "XS20");
    Gerador.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, Signature.X509Certificate, "X509 Certificate", false);
    Gerador.wGrupo("/X509Data");
    Gerador.wGrupo("/KeyInfo");
    Gerador.wGrupo("/Signature");
    return Gerador.ListaDeAlertas.Count() == 0;
}

namespace {

// A file read as the text reader loads one, its lines joined by CR LF.
std::string LerArquivo(const std::string& caminho)
{
    TLeitor leitor;
    leitor.CarregarArquivo(caminho);
    std::string s = leitor.Arquivo;
    // The loader puts a CR LF after the last line too. Just one is cut here, and a text of fewer
    // than two bytes is left as it is.
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
    return s;
}

// The text between the first start and end tag of the name.
std::string Entre(const std::string& texto, const std::string& inicio, const std::string& fim)
{
    // The end mark is sought only behind the start mark, so an earlier one does not count. Empty
    // is the answer both for a missing mark and for an empty value; callers cannot tell them
    // apart.
    const size_t a = texto.find(inicio);
    if (a == std::string::npos) return {};
    const size_t de = a + inicio.size();
    const size_t b = texto.find(fim, de);
    return b == std::string::npos ? std::string() : texto.substr(de, b - de);
}

// Writes the element anew around the text found, so the tag is there even when the source lacks
// it: a reply without cMsg gives an empty cMsg element.
std::string Copiar(const std::string& texto, const std::string& nome)
{
    return "<" + nome + ">" + Entre(texto, "<" + nome + ">", "</" + nome + ">") + "</" + nome + ">";
}

// The receipt time with the offset of the state that answered: the
// terminal's time moved to that state's zone, so that time and offset
// denote the instant the authority stamped.
std::string Recebimento(const TProcNFe& p)
{
    // Compared as text, which orders versions with a one-digit major: "2.00" comes before "3.10"
    // and gets no offset, "4.00" comes after and gets one.
    if (p.Versao < "3.10") return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", p.dhRecbto);
    std::string uf = UpperCase(p.verAplic.substr(0, 2));
    // SV names no state, so the first two digits of the access key decide: a key that starts with
    // 35 asks for the state of code 35.
    if (uf == "SV") uf = pcnConversao::CUFtoUF(StrToIntDef(p.chNFe.substr(0, 2), 0));
    const TDateTime naUF = AjustarDataHoraParaUF(p.dhRecbto, uf);
    return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", naUF) + GetUTCUF(uf, naUF);
}

std::string ProtocoloDasPropriedades(const TProcNFe& p)
{
    // An XML identifier may not start with a digit, so 135 becomes ID135; a number that already
    // carries ID is kept.
    const std::string id = p.nProt.find("ID") != std::string::npos ? p.nProt : "ID" + p.nProt;
    return "<protNFe versao=" + Q(p.Versao) + "><infProt Id=" + Q(id) + "><tpAmb>" + pcnConversao::TpAmbToStr(p.tpAmb) +
           "</tpAmb><verAplic>" + p.verAplic + "</verAplic><chNFe>" + p.chNFe + "</chNFe><dhRecbto>" + Recebimento(p) +
           "</dhRecbto><nProt>" + p.nProt + "</nProt><digVal>" + p.digVal + "</digVal><cStat>" +
           std::to_string(p.cStat) + "</cStat><xMotivo>" + p.xMotivo + "</xMotivo><cMsg>" + std::to_string(p.cMsg) +
           "</cMsg><xMsg>" + p.xMsg + "</xMsg></infProt></protNFe>";
}

}  // namespace

bool GerarXML(TProcNFe& p, TGerador& Gerador)
{
    // Alerts left from earlier work would block the output below, so the list starts empty, unlike
    // in the signature form.
    Gerador.ListaDeAlertas.Clear();

    if (p.XML_NFe.empty() && p.XML_prot.empty()) {
        std::string nota;
        if (FileExists(p.PathNFe)) nota = LerArquivo(p.PathNFe);
        else
            Gerador.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");
        // The search mark includes the letters NFe, so only the key behind them is taken, up to
        // the closing quote.
        p.chNFe = Entre(nota, "Id=\"NFe", "\"");
        if (Trim(p.chNFe).empty()) Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", ERR_MSG_GERADOR_VAZIO);

        const bool temReci = !p.PathRetConsReciNFe.empty();
        const bool temSit = !p.PathRetConsSitNFe.empty();
        bool pelasPropriedades = false;
        std::string protocolo;
        if (!temReci && !temSit) {
            if (!p.chNFe.empty() || !p.nProt.empty()) pelasPropriedades = true;
            else
                Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
        }
        if (temReci && !temSit && !pelasPropriedades) {
            if (!FileExists(p.PathRetConsReciNFe)) {
                Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
            } else {
                TLeitor leitor;
                leitor.CarregarArquivo(p.PathRetConsReciNFe);
                // Each rExtrai call makes the next protNFe the current Grupo, which rCampo then
                // reads; an empty answer ends the walk.
                for (int i = 1; !leitor.rExtrai(1, "protNFe", "", i).empty(); ++i) {
                    if (leitor.rCampo(tcStr, "chNFe").AsString() == p.chNFe)
                        p.nProt = leitor.rCampo(tcStr, "nProt").AsString();
                    if (!Trim(p.nProt).empty()) {
                        protocolo = leitor.Grupo;
                        if (protocolo.find("infProt Id") == std::string::npos)
                            protocolo = StringReplace(protocolo, "<infProt>", "<infProt Id=\"ID" + p.nProt + "\">");
                        // Groups passed over before the match each left an alert. Without this
                        // clearing they would block the output; when no group matches they stay
                        // and do block it.
                        Gerador.ListaDeAlertas.Clear();
                        break;
                    }
                    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", ERR_MSG_GERADOR_VAZIO);
                }
            }
        }
        if (temSit && !temReci && !pelasPropriedades) {
            if (!FileExists(p.PathRetConsSitNFe)) {
                Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
            } else {
                const std::string sit = LerArquivo(p.PathRetConsSitNFe);
                const std::string cStat = Trim(Entre(sit, "<cStat>", "</cStat>"));
                // A cancelled note answers with its cancellation.
                const bool cancelada = cStat == "101" || cStat == "151" || cStat == "155";
                // The marks have no closing bracket, so start tags with attributes match too. Only
                // the protocol number and the receipt time come from this group; the other fields
                // are the first of their name in the whole reply.
                const std::string fonte =
                    cancelada ? Entre(sit, "<infCanc", "</infCanc>") : Entre(sit, "<infProt", "</infProt>");
                protocolo =
                    "<protNFe versao=" + Q(p.Versao) + "><infProt Id=" + Q("ID" + Entre(fonte, "<nProt>", "</nProt>")) +
                    ">" + Copiar(sit, "tpAmb") + Copiar(sit, "verAplic") + Copiar(sit, "chNFe") +
                    Copiar(fonte, "dhRecbto") + Copiar(fonte, "nProt") + Copiar(sit, "digVal") + Copiar(sit, "cStat") +
                    Copiar(sit, "xMotivo") + Copiar(sit, "cMsg") + Copiar(sit, "xMsg") + "</infProt></protNFe>";
            }
        }
        if (pelasPropriedades) protocolo = ProtocoloDasPropriedades(p);
        // Both texts stay in the record, so a later call with it uses them and does not read the
        // files again.
        p.XML_NFe = nota;
        p.XML_prot = protocolo;
    }

    if (Gerador.ListaDeAlertas.Count() == 0 && !p.XML_NFe.empty() && !p.XML_prot.empty()) {
        Gerador.ArquivoFormatoXML.clear();
        Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
        Gerador.wGrupo("nfeProc versao=" + Q(p.Versao) + " xmlns=" + Q(kNamespaceNFe), "");
        // Drops what stands before the note, such as its XML declaration, which may not occur
        // inside nfeProc. The mark is 10 characters long and is written again below, so the inner
        // part starts behind it.
        const size_t ini = p.XML_NFe.find("<NFe xmlns");
        const size_t fim = ini == std::string::npos ? std::string::npos : p.XML_NFe.find("</NFe>", ini);
        const std::string miolo = ini == std::string::npos   ? std::string()
                                  : fim == std::string::npos ? p.XML_NFe.substr(ini + 10)
                                                             : p.XML_NFe.substr(ini + 10, fim - ini - 10);
        Gerador.wTexto("<NFe xmlns" + miolo + "</NFe>");
        Gerador.wTexto(p.XML_prot);
        Gerador.wGrupo("/nfeProc");
    }
    return Gerador.ListaDeAlertas.Count() == 0;
}
