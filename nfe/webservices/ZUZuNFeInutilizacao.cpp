// This source is compiled on its own, not in a batch of its library: its file-scope helpers and constants share their
// names with those of its neighbours.
#include "nfe/webservices/ZUZuNFeInutilizacao.h"

#include "platform/uClasses.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuXml.h"
#include "nfe/xml/ZUZuXmlDocument.h"

namespace {

// Voids a range of note numbers: it writes the request, reads the reply and joins both into one
// document. The service copies its inputs into a TinutNFe, has the text from GerarXML signed, and
// later reads the reply through a TRetInutNFe into its own result fields. The steps depend on each
// other: DefinirURL fills VersaoServico, which DefinirDadosMsg writes into the request, and
// DefinirDadosMsg sets ID, which names the files afterwards. The XML is put together as plain
// strings, so free text has to pass through EscaparTextoXML.
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";

std::string SoDigitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// Pads but never cuts, and drops the sign: 7 in width 3 gives "007", while 1234 in width 3 stays
// "1234". The fixed width of the Id therefore depends on values that fit.
std::string Zeros(long long v, size_t n)
{
    std::string s = std::to_string(v < 0 ? -v : v);
    return s.size() >= n ? s : std::string(n - s.size(), '0') + s;
}

std::string Txt(TZUZuXmlNode pai, const char* nome) { return ObterConteudoTag(pai.FindAnyNs(nome), tcStr).AsString(); }
int Int(TZUZuXmlNode pai, const char* nome) { return ObterConteudoTag(pai.FindAnyNs(nome), tcInt).AsInteger(); }

TZUZuTipoAmbiente Ambiente(const std::string& s)
{
    bool ok = false;
    return pcnConversao::StrToTpAmb(ok, s);
}

// Characters, not bytes: an accented letter counts once.
size_t CaracteresUTF8(const std::string& s)
{
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, and those are
    // skipped: "ção" has 5 bytes and counts as 3.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string JustificativaInutilizacao(const std::string& AValue)
{
    // Trimmed before counting, so blanks at the ends do not help to reach 15 characters; blanks
    // between words do count.
    const std::string t = Trim(AValue);
    if (t.empty())
        throw EZUZuDFeException("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    if (CaracteresUTF8(t) < 15)
        throw EZUZuDFeException("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no "
                                "minimo 15 caracteres");
    return t;
}

std::string EscaparTextoXML(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    // A single pass over the input, so the ampersand of an entity just written is not escaped
    // again. Accented letters go through the default case byte by byte, unchanged.
    for (char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&apos;"; break;
        default: r += c;
        }
    }
    return r;
}

std::string TinutNFe::GerarXML()
{
    const std::string digitos = SoDigitos(CNPJ);
    // A CPF is accepted only for state code 51. It gets three zeros in front for the Id, to fill
    // the 14 places of a CNPJ, but goes into its element with its 11 digits.
    const bool cpf = cUF == 51 && digitos.size() == 11;
    const std::string docId = cpf ? "000" + digitos : digitos;
    // The element takes the short year: 2024 becomes 24, and a year given as 24 stays as it is.
    int anoCurto = ano;
    if (anoCurto > 2000) anoCurto -= 2000;
    const std::string ano4 = Zeros(ano, 4);
    // The Id uses fixed widths. State 35, year 2024, model 55, series 1 and numbers 1 to 10 give
    // "ID", "35", "24", the 14 digits, "55", "001", "000000001" and "000000010", 43 characters in
    // all. A year given as 24 is padded to "0024" first, so its last two digits are the same.
    ID = "ID" + Zeros(cUF, 2) + ano4.substr(ano4.size() - 2) + docId + Zeros(modelo, 2) + Zeros(serie, 3) +
         Zeros(nNFIni, 9) + Zeros(nNFFin, 9);
    const std::string documento = cpf ? "<CPF>" + digitos + "</CPF>" : "<CNPJ>" + digitos + "</CNPJ>";
    // The numbers go in without the zeros of the Id, so series 1 is "1" here. Versao and xJust are
    // the free texts and are escaped; the other values are digits, codes or constants.
    return std::string("<inutNFe xmlns=\"") + kNsNFe + "\" versao=\"" + EscaparTextoXML(Versao) + "\">" +
           "<infInut Id=\"" + ID + "\">" + "<tpAmb>" + pcnConversao::TpAmbToStr(tpAmb) + "</tpAmb>" +
           "<xServ>INUTILIZAR</xServ>" + "<cUF>" + std::to_string(cUF) + "</cUF>" + "<ano>" + std::to_string(anoCurto) +
           "</ano>" + documento + "<mod>" + std::to_string(modelo) + "</mod>" + "<serie>" + std::to_string(serie) +
           "</serie>" + "<nNFIni>" + std::to_string(nNFIni) + "</nNFIni>" + "<nNFFin>" + std::to_string(nNFFin) +
           "</nNFFin>" + "<xJust>" + EscaparTextoXML(xJust) + "</xJust>" + "</infInut>" + "</inutNFe>";
}

bool TRetInutNFe::LerXml()
{
    if (XmlRetorno.empty()) return false;
    try {
        TZUZuXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TZUZuXmlNode raiz = doc.DocumentElement();
        if (!raiz) return false;
        versao = raiz.GetAttribute("versao");
        TZUZuXmlNode base = raiz;
        // In a joined document the request has an infInut too, and it comes first. Searching from
        // retInutNFe makes sure that the reply's values are the ones read.
        if (TZUZuXmlNode ret = raiz.FindAnyNs("retInutNFe")) base = ret;
        TZUZuXmlNode inf = base.FindAnyNs("infInut");
        // True here means only that the text was readable; cStat stays as it was, 0 in a new
        // object, so callers have to judge by cStat.
        if (!inf) return true;
        Id = inf.GetAttribute("Id");
        tpAmb = Ambiente(Txt(inf, "tpAmb"));
        verAplic = Txt(inf, "verAplic");
        cStat = Int(inf, "cStat");
        xMotivo = Txt(inf, "xMotivo");
        cUF = Int(inf, "cUF");
        ano = Int(inf, "ano");
        CNPJ = Txt(inf, "CNPJ");
        if (CNPJ.empty()) CNPJ = Txt(inf, "CPF");
        Modelo = Int(inf, "mod");
        Serie = Int(inf, "serie");
        nNFIni = Int(inf, "nNFIni");
        nNFFin = Int(inf, "nNFFin");
        // The node is kept because the conversion needs both the parsed value and the original
        // text; a missing node passes an empty text.
        const TZUZuXmlNode recebimento = inf.FindAnyNs("dhRecbto");
        dhRecbto = InstanteNoSistema(ObterConteudoTag(recebimento, tcDatHor).AsDateTime(),
                                     recebimento ? recebimento.Content() : std::string());
        nProt = Txt(inf, "nProt");
        xJust = Txt(inf, "xJust");
        return true;
    } catch (...) {
        // Fields read before the failure keep their new values, so after a False the object may be
        // partly filled.
        return false;
    }
}

bool TinutNFe::LerXMLFromString(const std::string& AXML)
{
    XML = AXML;
    try {
        TZUZuXmlDocument doc;
        doc.LoadFromXml(AXML);
        TZUZuXmlNode raiz = doc.DocumentElement();
        if (!raiz) return false;
        TZUZuXmlNode inut = raiz;
        // Compared in lower case, so the wrapper is recognised however its capitals are written.
        // Any other root is taken as the request itself.
        if (LowerCase(raiz.LocalName()) == "procinutnfe") {
            Versao = raiz.GetAttribute("versao");
            inut = raiz.FindAnyNs("inutNFe");
        }
        // Empty when a wrapper holds no request; the fields then keep their values, and the reply
        // below can still supply the Id.
        if (inut) {
            if (TZUZuXmlNode inf = inut.FindAnyNs("infInut")) {
                ID = inf.GetAttribute("Id");
                tpAmb = Ambiente(Txt(inf, "tpAmb"));
                cUF = Int(inf, "cUF");
                ano = Int(inf, "ano");
                CNPJ = Txt(inf, "CNPJ");
                if (CNPJ.empty()) CNPJ = Txt(inf, "CPF");
                modelo = Int(inf, "mod");
                serie = Int(inf, "serie");
                nNFIni = Int(inf, "nNFIni");
                nNFFin = Int(inf, "nNFFin");
                xJust = Txt(inf, "xJust");
            }
            LerSignature(inut.FindAnyNs("Signature"), signature);
        }
    } catch (...) {
        return false;
    }
    // The reply is read into a separate object, so RetInutNFe stays untouched when that reading
    // fails.
    TRetInutNFe ret;
    ret.XmlRetorno = AXML;
    if (ret.LerXml()) {
        // When the reply brings no justification, the one read from the request fills the gap.
        if (ret.xJust.empty()) ret.xJust = xJust;
        // The text in ret is the whole input, set only so that it could be parsed. The earlier
        // XmlRetorno is put back before the assignment, which would otherwise overwrite it.
        ret.XmlRetorno = RetInutNFe.XmlRetorno;
        RetInutNFe = ret;
        if (ID.empty()) {
            ID = ret.Id;
            tpAmb = ret.tpAmb;
        }
    }
    return true;
}

bool TinutNFe::LerXML(const std::string& CaminhoArquivo)
{
    TStringList linhas;
    linhas.LoadFromFile(CaminhoArquivo);
    std::string texto;
    for (int i = 0; i < linhas.Count(); ++i) texto += linhas[i];
    return LerXMLFromString(texto);
}

std::string SemDeclaracaoXML(const std::string& s)
{
    // Blanks in front are skipped only to find the declaration. A text without one comes back
    // whole, blanks included, and so does one whose declaration is never closed. For an empty text
    // the comparison starts at the end, which compare allows.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\r' || s[i] == '\n' || s[i] == '\t')) ++i;
    if (s.compare(i, 5, "<?xml") != 0) return s;
    const size_t fim = s.find("?>", i);
    return fim == std::string::npos ? s : s.substr(fim + 2);
}

// Both parts are pasted in as text and not parsed and written again, so the signed characters of
// the request stay exactly as they were.
std::string MontarProcInutNFe(const std::string& VersaoServico, const std::string& RequisicaoAssinada,
                              const std::string& Retorno)
{
    // A declaration inside the document would make it unreadable.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"") + VersaoServico +
           "\" xmlns=\"" + kNsNFe + "\">" + SemDeclaracaoXML(RequisicaoAssinada) + SemDeclaracaoXML(Retorno) +
           "</ProcInutNFe>";
}

// ------------------------------------------------------------ the service

TNFeInutilizacao::TNFeInutilizacao(TZUZuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

// The inputs, such as the range, the model and the justification, are not reset and carry over to
// the next call. TpAmb and cUF start from the configuration until a reply replaces them.
void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    Status = stNFeInutilizacao;
    Layout = LayNfeInutilizacao;
    ArqEnv = "ped-inu";
    ArqResp = "inu";
    verAplic.clear();
    xMotivo.clear();
    versao.clear();
    Protocolo.clear();
    XML_ProcInutNFe.clear();
    cStat = 0;
    dhRecbto = 0;
    TpAmb = FPZUZuNFe.Configuracoes().WebServices().Ambiente();
    cUF = FPZUZuNFe.Configuracoes().WebServices().UFCodigo();
}

void TNFeInutilizacao::DefinirServicoEAction()
{
    // Only gaps are filled, so values already set win. Servico must be settled first, because the
    // action is built from it.
    if (Servico.empty()) Servico = GetUrlWsd() + "NFeInutilizacao4";
    if (SoapAction.empty()) SoapAction = Servico + "/nfeInutilizacaoNF";
}

void TNFeInutilizacao::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    // Checked before the lookup, which treats everything other than 65 as "NFe"; a wrong model
    // would otherwise be given the address for model 55. URL and VersaoServico are already empty
    // when this raises.
    if (Modelo != 55 && Modelo != 65) throw EZUZuNFeException("Modelo Inválido: " + std::to_string(Modelo));
    TConfiguracoesNFe& c = FPZUZuNFe.Configuracoes();
    // This local number hides the member of the same name, which is the version text of the reply.
    double versao = VersaoDFToDbl(c.Geral().VersaoDF());
    // The qualified name calls the base class's own version, even if the derived class declares or
    // overrides one with that name.
    URL = FPZUZuNFe.TZUZuDFe::LerServicoDeParams(Modelo == 65 ? "NFCe" : "NFe", c.WebServices().UF(),
                                                 c.WebServices().Ambiente(), LayOutToServico(LayNfeInutilizacao),
                                                 versao, Servico, SoapAction);
    VersaoServico = FPZUZuNFe.VersaoSchemaDoubleToString(versao);
}

void TNFeInutilizacao::DefinirDadosMsg()
{
    TConfiguracoesNFe& c = FPZUZuNFe.Configuracoes();
    TinutNFe inut;
    inut.tpAmb = c.WebServices().Ambiente();
    inut.cUF = c.WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = VersaoServico;
    AssinarXML(inut.GerarXML(), "inutNFe", "infInut", "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
    // Can only be taken after GerarXML has run, since that call builds it.
    ID = inut.ID;
}

bool TNFeInutilizacao::TratarResposta()
{
    RetWS = ExtrairResultado({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
    VerificarSemResposta();
    TRetInutNFe ret;
    ret.XmlRetorno = RetWS;
    // The result is not checked: an unreadable reply leaves cStat at 0, which ends in False below.
    ret.LerXml();
    versao = ret.versao;
    TpAmb = ret.tpAmb;
    verAplic = ret.verAplic;
    cStat = ret.cStat;
    xMotivo = ret.xMotivo;
    cUF = ret.cUF;
    dhRecbto = ret.dhRecbto;
    Protocolo = ret.nProt;
    Msg = ret.xMotivo;
    // Code 563 also produces and stores the document, but the method still answers False for it,
    // as 102 alone counts as success.
    if (cStat == 102 || cStat == 563) {
        XML_ProcInutNFe = MontarProcInutNFe(VersaoServico, DadosMsg, RetWS);
        TArquivosConfNFe& arq = FPZUZuNFe.Configuracoes().Arquivos();
        const std::string pasta =
            arq.GetPathInu(arq.SepararPorCNPJ ? CNPJ : std::string(), {}, Modelo == 65 ? "NFCe" : "NFe");
        std::string digitos;
        for (char c : ID)
            if (c >= '0' && c <= '9') digitos += c;
        // Set even when saving is switched off, so a filled NomeArquivo does not prove that the
        // file exists. The name is the Id without its two letters.
        NomeArquivo = IncludeTrailingPathDelimiter(pasta) + digitos + "-procInutNFe.xml";
        if (arq.Salvar) FPZUZuNFe.Gravar(digitos + "-procInutNFe.xml", XML_ProcInutNFe, pasta);
    }
    return cStat == 102;
}

std::string TNFeInutilizacao::GerarMsgLog()
{
    // A receipt date of 0 means that none was read and is shown as blank; formatted, it would
    // appear as a day in 1899.
    return "Versão Layout: " + versao + " \r\nAmbiente: " + pcnConversao::TpAmbToStr(TpAmb) +
           " \r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " + std::to_string(cStat) +
           " \r\nStatus Descrição: " + xMotivo + " \r\nUF: " + pcnConversao::CUFtoUF(cUF) +
           " \r\nRecebimento: " + (dhRecbto == 0 ? std::string() : FormatDateTime("dd/mm/yyyy hh:nn:ss", dhRecbto)) +
           " \r\n";
}

std::string TNFeInutilizacao::GerarPrefixoArquivo()
{
    // The same digits as in the name of the joined document, so the files of one voiding sort
    // together; empty until DefinirDadosMsg has set ID.
    std::string d;
    for (char c : ID)
        if (c >= '0' && c <= '9') d += c;
    return d;
}
