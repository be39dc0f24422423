/*
 * Asks the national distribution service for fiscal documents of interest to a CNPJ or CPF, reads
 * the reply and stores what came in it. The service class finds the address, has TDistDFeInt build
 * the request, and passes the result to TRetDistDFeInt. That class unpacks the compressed
 * documents, fills the structure matching the root element of each, and gives it a file name. For
 * the service, a last pass names NF-e documents again by its own settings and saves them. An empty
 * name or empty XML marks an entry that is not to be saved, and the steps share this convention.
 */
#include "nfe/webservices/ZUZuNFeDistribuicaoDFe.h"

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/webservices/ZUZuDFe.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"
#include "nfe/xml/ZUZuXml.h"
#include "nfe/xml/ZUZuXmlDocument.h"

#include <cctype>

namespace {

// 10485760 bytes, the limit handed to the decompression when a reply is read without an owner
// whose settings could give one.
const size_t kTamanhoMaximoPadrao = 10 * 1024 * 1024;

// Accepts a null parent and then gives an empty text. The readers below do the same with 0, so
// callers can follow optional groups without testing each step.
std::string Txt(TZUZuXmlNode pai, const std::string& nome)
{
    return pai ? ObterConteudoTag(pai.FindAnyNs(nome), tcStr).AsString() : std::string();
}
int Int(TZUZuXmlNode pai, const std::string& nome)
{
    return pai ? ObterConteudoTag(pai.FindAnyNs(nome), tcInt).AsInteger() : 0;
}
// A null parent gives 0, which the code below treats as "no date" when it looks for another one.
TDateTime DataHora(TZUZuXmlNode pai, const std::string& nome, TZUZuTipoCampo k = tcDatHor)
{
    return pai ? ObterConteudoTag(pai.FindAnyNs(nome), k).AsDateTime() : 0;
}
TZUZuXmlNode Filho(TZUZuXmlNode pai, const std::string& nome) { return pai ? pai.FindAnyNs(nome) : TZUZuXmlNode(); }
// The CNPJ wins; the CPF is read when the CNPJ is absent or empty.
std::string Documento(TZUZuXmlNode pai)
{
    const std::string cnpj = Txt(pai, "CNPJ");
    return cnpj.empty() ? Txt(pai, "CPF") : cnpj;
}

TZUZuTipoAmbiente Ambiente(const std::string& s)
{
    bool ok = false;
    const TZUZuTipoAmbiente t = pcnConversao::StrToTpAmb(ok, s);
    // An unknown or missing value counts as production.
    return ok ? t : taProducao;
}

TTipoNFe TipoNF(const std::string& s)
{
    bool ok = false;
    const TTipoNFe t = pcnConversao::StrToTpNF(ok, s);
    return ok ? t : TTipoNFe{};
}

std::string SoDigitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// An NSU is a number of up to 15 digits; anything else reads as 0.
std::string NSU15(const std::string& s)
{
    const std::string t = Trim(s);
    std::string d = t;
    // The length test also protects the padding below: 15 minus a larger size would wrap around to
    // a huge unsigned count. "42" becomes "000000000000042", while "12a" becomes fifteen zeros.
    if (d.empty() || d.size() > 15 || SoDigitos(d) != d) d = "0";
    return std::string(15 - d.size(), '0') + d;
}

}  // namespace

// ------------------------------------------------------------ request

TDistDFeInt::TDistDFeInt(const std::string& AVersao, const std::string& ANameSpace, const std::string& AtagGrupoMsg,
                         const std::string& AtagconsChDFe, const std::string& AtagchDFe, bool AGerarcUFAutor)
    : FVersao(AVersao),
      FNameSpace(ANameSpace),
      FtagGrupoMsg(AtagGrupoMsg),
      FtagconsChDFe(AtagconsChDFe),
      FtagchDFe(AtagchDFe),
      FGerarcUFAutor(AGerarcUFAutor)
{
}

// Builds the request by joining strings and, on the way, overwrites CNPJCPF with its normalised
// form, so the field may differ after the call.
std::string TDistDFeInt::GerarXML()
{
    std::string doc;
    // Drops punctuation but keeps letters as well as digits. The cast matters because isalnum is
    // undefined for negative char values.
    for (char c : Trim(CNPJCPF))
        if (std::isalnum(static_cast<unsigned char>(c))) doc += c;
    // Brings the document to one of two lengths: up to 11 characters are zero-filled to 11, 12 or
    // 13 to 14, and longer ones are cut at 14. An empty one stays empty.
    if (!doc.empty() && doc.size() <= 11) doc = std::string(11 - doc.size(), '0') + doc;
    else if (doc.size() > 14)
        doc = doc.substr(0, 14);
    else if (!doc.empty() && doc.size() < 14)
        doc = std::string(14 - doc.size(), '0') + doc;
    CNPJCPF = doc;

    std::string x;
    if (!FtagGrupoMsg.empty()) x += "<" + FtagGrupoMsg + ">";
    x += "<distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\">";
    x += "<tpAmb>" + pcnConversao::TpAmbToStr(tpAmb) + "</tpAmb>";
    if (FGerarcUFAutor && cUFAutor > 0) x += "<cUFAutor>" + std::to_string(cUFAutor) + "</cUFAutor>";
    // The choice of tag relies on the normalised length, so it has to come after the padding
    // above.
    x += doc.size() == 14 ? "<CNPJ>" + doc + "</CNPJ>" : "<CPF>" + doc + "</CPF>";
    // Texts from the caller are escaped: the message is built by hand.
    auto esc = [](const std::string& s) {
        std::string r;
        for (char c : s) {
            // Replacing character by character keeps the "&" of an entity just written from being
            // escaped again. Quotes can stay because the text goes into element content, not into
            // an attribute.
            if (c == '&') r += "&amp;";
            else if (c == '<')
                r += "&lt;";
            else if (c == '>')
                r += "&gt;";
            else
                r += c;
        }
        return r;
    };
    // The request carries one kind of query: a single NSU first, then a key, and otherwise the
    // documents after ultNSU. An empty ultNSU is sent as fifteen zeros.
    if (!NSU.empty()) x += "<consNSU><NSU>" + NSU15(NSU) + "</NSU></consNSU>";
    else if (!Chave.empty())
        x += "<" + FtagconsChDFe + "><" + FtagchDFe + ">" + esc(Chave) + "</" + FtagchDFe + "></" + FtagconsChDFe + ">";
    else
        x += "<distNSU><ultNSU>" + NSU15(ultNSU) + "</ultNSU></distNSU>";
    x += "</distDFeInt>";
    if (!FtagGrupoMsg.empty()) x += "</" + FtagGrupoMsg + ">";
    return x;
}

std::string TDistDFeInt::ObterNomeArquivo() { return FormatDateTime("yyyymmddhhnnss", Now()) + "-con-dist-dfe.xml"; }

// ------------------------------------------------------------ file names

std::string ChaveParaNomeArquivo(const std::string& chDFe)
{
    // Requires exactly 44 digits. The key comes out of a received document, and this keeps
    // separators and other characters from getting into a file name.
    return chDFe.size() == 44 && SoDigitos(chDFe) == chDFe ? chDFe : std::string();
}

// Chooses the name from the schema and the fields already read, so the document must be parsed
// first. An empty result means the entry has no usable key or Id, or a schema not handled here.
std::string NomeArquivoDistribuicao(const TdocZipCollectionItem& item)
{
    auto comChave = [&](const char* sufixo) {
        const std::string ch = ChaveParaNomeArquivo(item.resDFe.chDFe);
        return ch.empty() ? std::string() : ch + sufixo;
    };
    auto comId = [&](const char* sufixo) {
        // Keeps just the digits of the Id, so a prefix such as "ID" does not reach the name.
        const std::string d = SoDigitos(item.procEvento.Id);
        return d.empty() ? std::string() : d + sufixo;
    };
    switch (item.schema) {
    case schresNFe: return comChave("-resNFe.xml");
    case schprocNFe: return comChave("-nfe.xml");
    case schresEvento: {
        // The key is tested on its own first, because the digit filter below would quietly shorten
        // a bad one and still give a name.
        if (ChaveParaNomeArquivo(item.resEvento.chDFe).empty()) return {};
        std::string seq = std::to_string(int(item.resEvento.nSeqEvento));
        // Sequence 1 becomes "01". The name then joins event type, key and sequence.
        if (seq.size() < 2) seq = "0" + seq;
        return SoDigitos(pcnConversao::TpEventoToStr(item.resEvento.tpEvento) + item.resEvento.chDFe + seq) +
               "-resEventoNFe.xml";
    }
    case schprocEventoNFe: return comId("-procEventoNFe.xml");
    // The three CT-e document schemas share one suffix, since their names are built from the key
    // alone.
    case schprocCTe:
    case schprocCTeOS:
    case schprocGTVe: return comChave("-cte.xml");
    case schprocEventoCTe: return comId("-procEventoCTe.xml");
    case schprocMDFe: return comChave("-mdfe.xml");
    case schprocEventoMDFe: return comId("-procEventoMDFe.xml");
    default: return {};
    }
}

// ------------------------------------------------------------ reply

TRetDistDFeInt::TRetDistDFeInt(TZUZuDFe* AOwner, const std::string& AtpDFe) : FOwner(AOwner), FtpDFe(AtpDFe) {}

void TRetDistDFeInt::CarregarArquivo(const std::string& CaminhoArquivo) { XmlRetorno = ReadFileBytes(CaminhoArquivo); }

bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo, const std::string& AtpDFe)
{
    // The kind stays set after the call and decides which element names LerDocumento looks for.
    FtpDFe = AtpDFe;
    CarregarArquivo(CaminhoArquivo);
    const bool ok = LerXml();
    if (FOwner && FOwner->Configuracoes().Arquivos().Salvar)
        for (int i = 0; i < docZip.Count(); ++i) {
            const TdocZipCollectionItem& item = *docZip[i];
            // Skips entries that were not recognised and names that hold a folder without a file.
            if (!item.XML.empty() && !ExtractFileName(item.NomeArq).empty()) FOwner->Gravar(item.NomeArq, item.XML);
        }
    return ok;
}

// Returns false for an empty reply, without a message, and for an exception, whose text goes to
// FMsgErro. Fields read before the failure keep their new values.
bool TRetDistDFeInt::LerXml()
{
    FMsgErro.clear();
    if (XmlRetorno.empty()) return false;
    try {
        XML = XmlRetorno;
        TZUZuXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TZUZuXmlNode raiz = doc.DocumentElement();
        if (!raiz) return false;
        versao = raiz.GetAttribute("versao");
        tpAmb = Ambiente(Txt(raiz, "tpAmb"));
        verAplic = Txt(raiz, "verAplic");
        cStat = Int(raiz, "cStat");
        xMotivo = Txt(raiz, "xMotivo");
        dhResp = DataHora(raiz, "dhResp");
        ultNSU = Txt(raiz, "ultNSU");
        maxNSU = Txt(raiz, "maxNSU");

        TZUZuXmlNode lote = raiz.FindAnyNs("loteDistDFeInt");
        // A reply without documents is still a complete reply: status and NSU fields are filled,
        // so the result is true.
        if (!lote) return true;
        docZip.Clear();
        const size_t limite =
            FOwner ? FOwner->Configuracoes().Arquivos().DownloadDFe.TamanhoMaximoDocZip : kTamanhoMaximoPadrao;
        for (TZUZuXmlNode dz : lote.FindAllAnyNs("docZip")) {
            // The entry joins the list before it is decoded. If decoding fails it stays there with
            // empty XML, which the saving loops skip.
            TdocZipCollectionItem& item = *docZip.New();
            item.NSU = dz.GetAttribute("NSU");
            item.schema = pcnConversao::StrToSchemaDFe(dz.GetAttribute("schema"));
            item.InfZip = dz.Content();
            // The content is base64 around compressed data, so decoding comes first and the size
            // limit applies to the decompression. An exception here ends the whole loop, and later
            // entries are not read.
            const std::string documento = DecompressData(DecodeBase64(Trim(item.InfZip)), limite);
            LerDocumento(item, documento);
            // Naming comes after reading because key, Id, dates and issuer are taken from the
            // fields just filled.
            NomearArquivo(item);
        }
        return true;
    } catch (const std::exception& e) {
        FMsgErro = e.what();
        return false;
    }
}

// Picks the reader by the root element name, built from the document kind: "NFe" gives resNFe,
// nfeProc and procEventoNFe, with chNFe as the key tag. XML in the item is set at the end, and
// just for a recognised root.
void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem& item, const std::string& documento)
{
    // Replaces the reply text held in XML, so after a batch it holds the last document read.
    XML = documento;
    TZUZuXmlDocument doc;
    doc.LoadFromXml(documento);
    TZUZuXmlNode raiz = doc.DocumentElement();
    if (!raiz) return;
    const std::string nome = raiz.Name();
    const std::string tipo = FtpDFe;
    const std::string tipoMin = LowerCase(tipo);
    bool lido = true;
    bool ok = false;
    auto evento = [&](const std::string& s) { return pcnConversao::StrToTpEventoDFe(ok, s, tipo); };

    if (nome == "res" + tipo) {
        TresDFe& r = item.resDFe;
        r.chDFe = Txt(raiz, "ch" + tipo);
        r.CNPJCPF = Documento(raiz);
        r.xNome = Txt(raiz, "xNome");
        r.IE = Txt(raiz, "IE");
        r.dhEmi = DataHora(raiz, "dhEmi");
        r.tpNF = TipoNF(Txt(raiz, "tpNF"));
        r.vNF = ObterConteudoTag(raiz.FindAnyNs("vNF"), tcDe2).AsCurrency();
        r.digVal = Txt(raiz, "digVal");
        r.dhRecbto = DataHora(raiz, "dhRecbto");
        r.nProt = Txt(raiz, "nProt");
        const std::string s = Txt(raiz, "cSitNFe");
        // Codes 2, 3 and 4 are told apart; any other value, a missing tag included, reads as
        // authorised.
        r.cSitDFe = s == "2" ? snDenegado : s == "3" ? snCancelado : s == "4" ? snEncerrado : snAutorizado;
    } else if (nome == "resEvento") {
        TresEvento& r = item.resEvento;
        r.chDFe = Txt(raiz, "ch" + tipo);
        r.CNPJCPF = Documento(raiz);
        r.cOrgao = Int(raiz, "cOrgao");
        r.dhEvento = DataHora(raiz, "dhEvento");
        r.tpEvento = evento(Txt(raiz, "tpEvento"));
        r.nSeqEvento = static_cast<signed char>(Int(raiz, "nSeqEvento"));
        r.xEvento = Txt(raiz, "xEvento");
        r.dhRecbto = DataHora(raiz, "dhRecbto");
        r.nProt = Txt(raiz, "nProt");
    } else if (nome == tipoMin + "Proc" || nome == tipoMin + "OSProc" || nome == tipoMin + "SimpProc" ||
               nome == "GTVeProc") {
        TresDFe& r = item.resDFe;
        TZUZuXmlNode dfe = Filho(raiz, tipo);
        // A CT-e document may carry its content under CTeOS, which is tried when the CTe element
        // is absent.
        if (!dfe && tipo == "CTe") dfe = Filho(raiz, "CTeOS");
        // The CT-e group is spelled infCte, with a small "te", so it cannot be formed from the
        // kind as infNFe is.
        TZUZuXmlNode inf = Filho(dfe, tipo == "CTe" ? "infCte" : "inf" + tipo);
        if (inf) {
            const std::string id = inf.GetAttribute("Id");
            // The key is the last 44 characters of the Id: "NFe" plus 44 digits has 47 characters,
            // and the first 3 are dropped. A shorter Id is taken whole.
            r.chDFe = id.size() > 44 ? id.substr(id.size() - 44) : id;
            TZUZuXmlNode ide = Filho(inf, "ide");
            r.dhEmi = DataHora(ide, "dhEmi");
            // Falls back to dEmi, which holds a date without a time, when dhEmi gave nothing.
            if (r.dhEmi == 0) r.dhEmi = DataHora(ide, "dEmi", tcDat);
            r.tpNF = TipoNF(Txt(ide, "tpNF"));
            TZUZuXmlNode emit = Filho(inf, "emit");
            r.CNPJCPF = Documento(emit);
            r.xNome = Txt(emit, "xNome");
            r.IE = Txt(emit, "IE");
            if (TZUZuXmlNode tot = Filho(Filho(inf, "total"), "ICMSTot"))
                r.vNF = ObterConteudoTag(tot.FindAnyNs("vNF"), tcDe2).AsCurrency();
            // A CT-e has its total in vPrest instead of ICMSTot, and both end up in the same
            // field.
            if (TZUZuXmlNode prest = Filho(inf, "vPrest"))
                r.vNF = ObterConteudoTag(prest.FindAnyNs("vTPrest"), tcDe2).AsCurrency();
        }
        // Stands outside the test on the content group, so the protocol is read even when that
        // group is missing.
        if (TZUZuXmlNode prot = Filho(Filho(raiz, "prot" + tipo), "infProt")) {
            r.digVal = Txt(prot, "digVal");
            r.dhRecbto = DataHora(prot, "dhRecbto");
            r.nProt = Txt(prot, "nProt");
            switch (Int(prot, "cStat")) {
            case 100: r.cSitDFe = snAutorizado; break;
            case 101: r.cSitDFe = snCancelado; break;
            case 110: r.cSitDFe = snDenegado; break;
            case 132: r.cSitDFe = snEncerrado; break;
            // Another status code leaves the situation as it was in the new entry.
            default: break;
            }
        }
    } else if (nome == "procEvento" + tipo) {
        TprocEvento& p = item.procEvento;
        TZUZuXmlNode ev = Filho(raiz, "evento");
        // The event element is called either plain "evento" or has the document kind appended, so
        // both names are tried. The reply element below gets the same treatment.
        if (!ev) ev = Filho(raiz, "evento" + tipo);
        // Without an event element the document counts as not read: its XML stays empty and it is
        // not saved, though the reply part below may still be filled.
        lido = bool(ev);
        TZUZuXmlNode inf = Filho(ev, "infEvento");
        if (inf) {
            p.Id = inf.GetAttribute("Id");
            p.tpAmb = Ambiente(Txt(inf, "tpAmb"));
            p.CNPJ = Documento(inf);
            p.chDFe = Txt(inf, "ch" + tipo);
            p.dhEvento = DataHora(inf, "dhEvento");
            p.tpEvento = evento(Txt(inf, "tpEvento"));
            p.nSeqEvento = Int(inf, "nSeqEvento");
            p.verEvento = Txt(inf, "verEvento");
        }
        TZUZuXmlNode ret = Filho(raiz, "retEvento");
        if (!ret) ret = Filho(raiz, "retEvento" + tipo);
        if (TZUZuXmlNode ri = Filho(ret, "infEvento")) {
            TprocEvento_RetInfEvento& r = p.RetinfEvento;
            r.Id = ri.GetAttribute("Id");
            r.tpAmb = Ambiente(Txt(ri, "tpAmb"));
            r.verAplic = Txt(ri, "verAplic");
            r.cOrgao = Int(ri, "cOrgao");
            r.cStat = Int(ri, "cStat");
            r.xMotivo = Txt(ri, "xMotivo");
            r.chDFe = Txt(ri, "ch" + tipo);
            r.tpEvento = evento(Txt(ri, "tpEvento"));
            r.xEvento = Txt(ri, "xEvento");
            r.nSeqEvento = Int(ri, "nSeqEvento");
            r.CNPJDest = Txt(ri, "CNPJDest");
            r.dhRegEvento = DataHora(ri, "dhRegEvento");
            r.nProt = Txt(ri, "nProt");
        }
        // The detail lies inside the event, where the layout places it.
        if (TZUZuXmlNode det = Filho(inf, "detEvento")) {
            TprocEvento_DetEvento& d = p.detEvento;
            d.versao = det.GetAttribute("versao");
            d.nProt = Txt(det, "nProt");
            d.xJust = Txt(det, "xJust");
            d.xCorrecao = Txt(det, "xCorrecao");
            d.descEvento = Txt(det, "descEvento");
            d.tpAutor = Int(det, "tpAutor");
            d.verAplic = Txt(det, "verAplic");
            // These groups occur in some kinds of event and not in others; where one is absent,
            // its fields stay untouched.
            if (TZUZuXmlNode cte = Filho(det, "CTe")) {
                d.CTe.chCTe = Txt(cte, "chCTe");
                bool okm = false;
                d.CTe.modal = pcnConversao::StrToTpModal(okm, Txt(cte, "modal"));
                d.CTe.dhEmi = DataHora(cte, "dhEmi");
                d.CTe.nProt = Txt(cte, "nProt");
                d.CTe.dhRecbto = DataHora(cte, "dhRecbto");
            }
            if (TZUZuXmlNode em = Filho(det, "emit")) {
                d.emit.CNPJ = Txt(em, "CNPJ");
                d.emit.IE = Txt(em, "IE");
                d.emit.xNome = Txt(em, "xNome");
            }
            // Emptied before filling, so entries are not added to those of an earlier reading.
            d.itensAverbados.Clear();
            for (TZUZuXmlNode it : det.FindAllAnyNs("itensAverbados")) {
                auto* a = d.itensAverbados.New();
                a->dhEmbarque = DataHora(it, "dhEmbarque");
                a->dhAverbacao = DataHora(it, "dhAverbacao");
                a->nDue = Txt(it, "nDue");
                a->nItem = Int(it, "nItem");
                a->nItemDue = Int(it, "nItemDue");
                a->qItem = ObterConteudoTag(it.FindAnyNs("qItem"), tcDe4).AsDouble();
                a->motAlteracao = Int(it, "motAlteracao");
            }
        }
    } else {
        // An unknown root leaves the entry in the list with empty XML, so its NSU and schema can
        // still be seen while nothing is saved.
        lido = false;
    }
    if (!lido) return;
    // The document as received: re-serialising could change the bytes that
    // its signature covers.
    std::string texto = documento;
    size_t i = 0;
    while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
    // Adds the XML declaration when the text lacks one, dropping the white space before the root,
    // since a declaration must come first. A text that already has one is kept unchanged, leading
    // white space included.
    if (texto.compare(i, 5, "<?xml") != 0) texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto.substr(i);
    item.XML = texto;
}

// Sets the full path from the owner's download folders, which depend on the schema and on the
// document's issuer and date. Without an owner there is no folder.
void TRetDistDFeInt::NomearArquivo(TdocZipCollectionItem& item)
{
    const std::string nome = NomeArquivoDistribuicao(item);
    std::string pasta;
    if (FOwner && !nome.empty()) {
        TArquivosConf& arq = FOwner->Configuracoes().Arquivos();
        switch (item.schema) {
        case schresNFe:
        case schprocNFe:
        case schprocCTe:
        case schprocCTeOS:
        case schprocMDFe:
        case schprocGTVe:
            pasta = arq.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, item.resDFe.dhEmi);
            break;
        case schresEvento:
            pasta = arq.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome, item.resEvento.CNPJCPF,
                                              item.resDFe.IE, item.resEvento.dhEvento);
            break;
        case schprocEventoNFe:
        case schprocEventoCTe:
        case schprocEventoMDFe:
            pasta = arq.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome, item.procEvento.CNPJ,
                                              item.resDFe.IE, item.procEvento.dhEvento);
            break;
        default: break;
        }
    }
    // Without a name the path stays empty, even if a folder was found; without a folder the bare
    // name is used, so no stray delimiter goes in front.
    item.NomeArq = nome.empty() ? std::string() : (pasta.empty() ? nome : IncludeTrailingPathDelimiter(pasta) + nome);
}

// Replaces the paths given by NomearArquivo, using the NF-e settings for folder date and saving.
// It must run after LerXml, and it appends to ListaArqs without clearing it.
void NomearESalvarDistribuicao(TRetDistDFeInt& Ret, TZUZuDFe& DFe, TArquivosConfNFe& Arquivos,
                               std::vector<std::string>& ListaArqs)
{
    for (int i = 0; i < Ret.docZip.Count(); ++i) {
        TdocZipCollectionItem& item = *Ret.docZip[i];
        if (item.XML.empty()) continue;
        const bool evento = item.schema == schresEvento || item.schema == schprocEventoNFe;
        const bool nota = item.schema == schresNFe || item.schema == schprocNFe;
        // Only the four NF-e schemas get a name here; for other kinds the earlier path is cleared
        // below and the entry is skipped.
        const std::string nome = evento || nota ? NomeArquivoDistribuicao(item) : std::string();
        TDateTime data = Now();
        if (Arquivos.EmissaoPathNFe) {
            // Takes the first date that is filled, as a document normally fills just one of the
            // three: its own, the event summary's or the full event's. With EmissaoPathNFe off,
            // the current time chooses the folder.
            data = item.resDFe.dhEmi;
            if (data == 0) data = item.resEvento.dhEvento;
            if (data == 0) data = item.procEvento.dhEvento;
        }
        std::string pasta;
        if (nome.empty()) pasta.clear();
        else if (nota)
            pasta = Arquivos.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, data);
        else if (item.schema == schresEvento)
            pasta = Arquivos.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome, item.resEvento.CNPJCPF,
                                                   item.resDFe.IE, data);
        else
            pasta = Arquivos.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome, item.procEvento.CNPJ,
                                                   item.resDFe.IE, data);
        item.NomeArq = nome.empty() ? std::string() : IncludeTrailingPathDelimiter(pasta) + nome;
        if (nome.empty()) continue;
        // The path is listed even when the settings prevent saving, so an entry in the list does
        // not prove that the file exists.
        ListaArqs.push_back(item.NomeArq);
        // Notes need just Salvar, events need SalvarEvento as well. Gravar gets the bare name and
        // the folder separately, not the joined path.
        if (Arquivos.Salvar && (nota || Arquivos.SalvarEvento)) DFe.Gravar(nome, item.XML, pasta);
    }
}

// ------------------------------------------------------------ the service

TDistribuicaoDFe::TDistribuicaoDFe(TZUZuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TDistribuicaoDFe::Clear()
{
    // The base is cleared first, so the values set below for this service are the ones that
    // remain.
    TNFeWebService::Clear();
    Status = stDistDFeInt;
    Layout = LayDistDFeInt;
    ArqEnv = "con-dist-dfe";
    ArqResp = "dist-dfe";
    BodyElement = "nfeDistDFeInteresse";
    HeaderElement.clear();
    // A new reply object drops the documents of the previous query. References to the old one, or
    // to its entries, are no longer valid after this call.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>(&FPZUZuNFe, "NFe");
    ListaArqs.clear();
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    Servico = GetUrlWsd() + "NFeDistribuicaoDFe";
    // The SOAP action is the service address plus the operation name, so Servico has to be set
    // first.
    SoapAction = Servico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirURL()
{
    // Emptied first, so a lookup that fails does not leave the address or version of an earlier
    // call.
    VersaoServico.clear();
    URL.clear();
    TConfiguracoesNFe& c = FPZUZuNFe.Configuracoes();
    const std::string chave = Trim(chNFe);
    // Characters 21 and 22 of an access key hold the model, so 22 characters are enough to read
    // it. "65" selects NFCe and "55" NFe; a shorter key or another model uses the component's own
    // model.
    const std::string modelo = chave.size() >= 22 ? chave.substr(20, 2) : std::string();
    const std::string prefixo = modelo == "65" ? "NFCe" : modelo == "55" ? "NFe" : FPZUZuNFe.GetNomeModeloDFe();
    double versao = VersaoDFToDbl(c.Geral().VersaoDF());
    std::string servico, acao;
    // The address is looked up under the fixed entry "AN", not under a state, because this service
    // is a national one.
    URL = FPZUZuNFe.TZUZuDFe::LerServicoDeParams(prefixo, "AN", c.WebServices().Ambiente(),
                                                 LayOutToServico(LayDistDFeInt), versao, servico, acao);
    VersaoServico = FPZUZuNFe.VersaoSchemaDoubleToString(versao);
}

// Needs the VersaoServico set by DefinirURL, so that must run first. The query fields are trimmed
// because GerarXML chooses the query by which of them is empty, and a blank NSU would otherwise
// win over a key.
void TDistribuicaoDFe::DefinirDadosMsg()
{
    TDistDFeInt d(VersaoServico, "xmlns=\"" + FPZUZuNFe.GetNameSpaceURI() + "\"", "nfeDadosMsg", "consChNFe", "chNFe",
                  true);
    d.tpAmb = FPZUZuNFe.Configuracoes().WebServices().Ambiente();
    d.cUFAutor = cUFAutor;
    d.CNPJCPF = CNPJCPF;
    d.ultNSU = Trim(ultNSU);
    d.NSU = Trim(NSU);
    d.Chave = Trim(chNFe);
    DadosMsg = d.GerarXML();
}

bool TDistribuicaoDFe::TratarResposta()
{
    // The result may come under either of two element names, so both are given.
    RetWS = ExtrairResultado({"nfeDistDFeInteresseResult", "nfeResultMsg"});
    VerificarSemResposta();
    TRetDistDFeInt& r = *FretDistDFeInt;
    r.XmlRetorno = RetWS;
    r.LerXml();
    // Runs after the reply is read, because names and folders depend on the parsed fields.
    NomearESalvarDistribuicao(r, FPZUZuNFe, FPZUZuNFe.Configuracoes().Arquivos(), ListaArqs);
    // With several documents, the last one listed gives the service its file name; with none, the
    // earlier value stays.
    if (!ListaArqs.empty()) NomeArq = ListaArqs.back();
    Msg = r.xMotivo;
    // Status 137 means that no document was found and 138 that documents were found. Both are
    // valid answers, so both count as success.
    return r.cStat == 137 || r.cStat == 138;
}

// Takes its values from the reply object, so it is meaningful after TratarResposta. A reply time
// of 0 is shown as an empty text instead of a false date.
std::string TDistribuicaoDFe::GerarMsgLog()
{
    const TRetDistDFeInt& r = *FretDistDFeInt;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + pcnConversao::TpAmbToStr(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
           " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nResposta: " + (r.dhResp == 0 ? std::string() : FormatDateTime("dd/mm/yyyy hh:nn:ss", r.dhResp)) +
           " \r\nÚltimo NSU: " + r.ultNSU + " \r\nMáximo NSU: " + r.maxNSU + " \r\n";
}

// The text is fixed, and the exception's own message is not included in it.
std::string TDistribuicaoDFe::GerarMsgErro(const std::exception&)
{
    return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}
