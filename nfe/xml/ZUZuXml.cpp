/*
 * Cleans text before it goes into a fiscal XML document and reads typed values back out of its
 * elements. For writing, FiltrarTextoXML returns at once when TextoXMLSemFiltro finds nothing to
 * change, and otherwise applies its optional steps in a fixed order. For reading, ObterConteudoTag
 * trims an element's content and picks a parsing helper by TZUZuTipoCampo; an unreadable number
 * gives zero, while an unreadable date or time raises. Child lookups go through EhCampo, which
 * checks the namespace, except in LerSignature, which accepts any. The routines keep no state
 * between calls.
 */
#include "nfe/xml/ZUZuXml.h"

#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "nfe/model/ZUZuException.h"

#include <algorithm>
#include <cctype>

namespace {

// Plain letter of each Windows-1252 character from 0xC0 to 0xFF; the blank
// stands for none (the character then becomes a blank as well).
constexpr char kSemAcento[64 + 1] = "AAAAAAACEEEEIIII"   // C0-CF: À-Æ Ç È-Ë Ì-Ï
                                    "DNOOOOOx0UUUUYbB"   // D0-DF: Ð Ñ Ò-Ö × Ø Ù-Ü Ý Þ ß
                                    "aaaaaaaceeeeiiii"   // E0-EF
                                    "onooooo/0uuuuyby";  // F0-FF: ð ñ ò-ö ÷ ø ù-ü ý þ ÿ

// Takes one Windows-1252 byte, not UTF-8: 0xC7 (Ç) gives index 7 of the table, "C", while a tab or
// a byte from 0x7F to 0xBF gives a blank. The parameter must stay unsigned, since a negative value
// would never reach the table.
char SemAcento(unsigned char c)
{
    if (c >= 0xC0) return kSemAcento[c - 0xC0];
    if ((c >= 32 && c <= 126) || c == 8 || c == 10 || c == 13) return char(c);
    return ' ';
}

// Only the blank itself is collapsed, so one blank on each side of a line feed survives.
std::string CollapseBlanks(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

// Works in two passes so that CR LF counts as one break: "a\r\nb\rc" first becomes "a\nb\nc", then
// "a;b;c" when quebra is ";".
std::string ReplaceLineBreaks(const std::string& s, const std::string& quebra)
{
    std::string lf;
    lf.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            lf += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            lf += s[i];
        }
    }
    if (quebra == "\n") return lf;
    std::string out;
    out.reserve(lf.size());
    for (char c : lf) {
        if (c == '\n') out += quebra;
        else
            out += c;
    }
    return out;
}

std::string Digits(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Only the last separator is taken as the decimal one; earlier ones are dropped as thousands
// marks. "1.234,56" becomes "1.234.56", then "1234.56". Text that still does not parse gives 0
// instead of raising.
double ReadDecimal(const std::string& text)
{
    std::string s;
    for (char c : text) s += (c == ',') ? '.' : c;
    const size_t last = s.rfind('.');
    if (last != std::string::npos) {
        std::string kept;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] != '.' || i == last) kept += s[i];
        s = kept;
    }
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    double v = 0;
    return TryStrToFloat(s, v, fs) ? v : 0.0;
}

// Reads up to count digits at a fixed position. A piece past the end counts as 0 when optional and
// raises when required; a piece holding anything but digits raises in both cases. The whole text
// is passed only for the message.
int Piece(const std::string& s, size_t from, size_t count, bool required, const std::string& whole)
{
    const std::string p = from < s.size() ? s.substr(from, count) : std::string();
    if (p.empty() && !required) return 0;
    if (p.empty() || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw EConvertError("'" + whole + "' is not a valid time");
    return StrToInt(p);
}

TDateTime ReadTime(const std::string& text, bool compact)
{
    if (text.empty()) return 0;
    // Offsets of hour, minute and second: 0, 2, 4 in "102030" and 0, 3, 6 in "10:20:30". Seconds
    // may be missing, so "10:20" reads as 10:20:00.
    const size_t step = compact ? 2 : 3;
    const int h = Piece(text, 0, 2, true, text);
    const int m = Piece(text, step, 2, true, text);
    const int s = Piece(text, 2 * step, 2, false, text);
    return EncodeTime(h, m, s, 0);
}

enum TOrdem { ymd, dmy, mdy };

TDateTime ReadDate(const std::string& date, TOrdem ordem, const std::string& whole)
{
    // Declared to return TDateTime, though it always throws, so that it can stand in a return
    // statement.
    auto fail = [&]() -> TDateTime { throw EConvertError("'" + whole + "' is not a valid date"); };
    std::vector<std::string> parts;
    std::string d = date;
    std::replace(d.begin(), d.end(), '-', '/');
    if (d.find('/') == std::string::npos && d.size() == 8 && Digits(d) == d) {
        // The compact forms: YYYYMMDD (CF-e) and DDMMYYYY (bank slips).
        if (ordem == ymd) parts = {d.substr(0, 4), d.substr(4, 2), d.substr(6, 2)};
        else
            parts = {d.substr(0, 2), d.substr(2, 2), d.substr(4, 4)};
    } else {
        parts = SplitString(d, '/');
    }
    if (parts.size() != 3) return fail();
    int a = 0, b = 0, c = 0;
    if (!TryStrToInt(parts[0], a) || !TryStrToInt(parts[1], b) || !TryStrToInt(parts[2], c)) return fail();
    int y = 0, mo = 0, dd = 0;
    switch (ordem) {
    case ymd: y = a, mo = b, dd = c; break;
    case dmy: dd = a, mo = b, y = c; break;
    case mdy: mo = a, dd = b, y = c; break;
    }
    // A zero year means no date and is tested before the calendar check, so "0000-00-00" gives 0
    // instead of raising.
    if (y == 0) return 0;
    TDateTime result = 0;
    if (!TryEncodeDate(y, mo, dd, result)) return fail();
    return result;
}

// A date-time written with "T" or a blank between date and time, an
// optional fraction of seconds and an optional zone designator, which is
// ignored (the time stands as written).
TDateTime ReadDateTime(const std::string& text, TOrdem ordem)
{
    if (text.empty()) return 0;
    std::string s = UpperCase(text);
    s.erase(std::remove(s.begin(), s.end(), 'Z'), s.end());
    // Inserting the "T" lets the split below handle this form too: "20240315102030" becomes
    // "20240315T102030".
    if (s.size() == 14 && Digits(s) == s) s = s.substr(0, 8) + "T" + s.substr(8);  // YYYYMMDDhhmmss
    const size_t sep = s.find_first_of("T ");
    // Without a separator, the first ten characters are the date and the rest is dropped, so the
    // zone in "2024-03-15-03:00" does not disturb the reading.
    std::string date = s.substr(0, std::min(sep, size_t(10)));
    if (sep == std::string::npos && date.size() < s.size()) date = s.substr(0, 10);
    std::string time = sep == std::string::npos ? std::string() : s.substr(sep + 1);
    // The date is already split off, so a "-" here can only start a zone: "10:20:30-03:00" is cut
    // to "10:20:30".
    if (const size_t zone = time.find_first_of("-+ "); zone != std::string::npos) time.resize(zone);
    if (const size_t frac = time.find('.'); frac != std::string::npos) time.resize(frac);
    const TDateTime d = ReadDate(date, ordem, text);
    // With no date, the time is dropped as well, so the result is exactly 0 and never a bare time
    // of day.
    if (d == 0) return 0;
    const bool compact = time.find(':') == std::string::npos;
    return d + ReadTime(time, compact && !time.empty());
}

}  // namespace

std::string FiltrarTextoXML(bool RetirarEspacos, const std::string& aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, const std::string& QuebraLinha)
{
    // Most fields (codes, numbers, plain names) pass unchanged.
    if (TextoXMLSemFiltro(aTexto)) return aTexto;

    std::string s = aTexto;
    if (RetirarAcentos) {
        // SemAcento works byte by byte, so the UTF-8 text must first become one byte per
        // character. Its results are plain ASCII, which is valid UTF-8 again.
        const std::string ansi = Utf8ToAnsi(s);
        s.clear();
        s.reserve(ansi.size());
        for (unsigned char c : ansi) s += SemAcento(c);
    }
    // Must follow the accent step, which can itself produce blanks: a tab next to a blank becomes
    // two blanks, joined here.
    if (RetirarEspacos) s = CollapseBlanks(s);
    // The test keeps a text that trims to nothing from turning into a row of QuebraLinha marks.
    if (SubstituirQuebrasLinha && !Trim(s).empty()) s = ReplaceLineBreaks(s, QuebraLinha);
    return Trim(s);
}

bool TextoXMLSemFiltro(std::string_view aTexto)
{
    // The empty text is refused first because front and back need at least one character.
    if (aTexto.empty() || aTexto.front() == ' ' || aTexto.back() == ' ') return false;
    for (size_t i = 0; i < aTexto.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(aTexto[i]);
        // Reading i + 1 stays in range: the last character is known not to be a blank, so a blank
        // always has a successor.
        if (c < 32 || c > 126 || (c == ' ' && aTexto[i + 1] == ' ')) return false;
    }
    return true;
}

std::string NormatizarBoolean(const std::string& AValue) { return SameText(AValue, "true") ? "True" : "False"; }

std::string ObterConteudoTag(TZUZuXmlNode element, const std::string& atributo)
{
    return element && element.HasAttribute(atributo) ? Trim(element.GetAttribute(atributo)) : std::string();
}

Variant ObterConteudoTag(TZUZuXmlNode element, TZUZuTipoCampo Tipo)
{
    const std::string text = element ? Trim(element.Content()) : std::string();
    switch (Tipo) {
    // A text without digits becomes empty here and gives the default 0.
    case tcInt: return Variant(StrToIntDef(Digits(text), 0));
    case tcInt64: return Variant(StrToInt64Def(Digits(text), 0));
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10: return Variant(ReadDecimal(text));
    case tcDat:
    case tcDatHor:
    case tcDatCFe:
    case tcDatHorCFe: return Variant::FromDateTime(ReadDateTime(text, ymd));
    case tcDatVcto: return Variant::FromDateTime(ReadDateTime(text, dmy));
    case tcDatUSA: return Variant::FromDateTime(ReadDateTime(text, mdy));
    case tcHor: return Variant::FromDateTime(ReadTime(text, false));
    case tcHorCFe: return Variant::FromDateTime(ReadTime(text, true));
    // Only the first eight characters are read, as day, month and year: "15032024" is 15 March
    // 2024. The full text goes along for the error message.
    case tcDatBol: return Variant::FromDateTime(text.empty() ? 0 : ReadDate(text.substr(0, 8), dmy, text));
    case tcBool:
    // Only "true", in any letter case, counts; "1" and an empty element both read as false.
    case tcBoolStr: return Variant(NormatizarBoolean(text) == "True");
    case tcStr:
    case tcEsp:
    case tcStrOrig:
    case tcNumStr: break;
    }
    return Variant(text);
}

namespace {

// Whether a child element is the group's field of that local name: raises
// for one written in another namespace than the group's, and for one whose
// prefix was never declared (libxml2 keeps such an element under its whole
// written name, in no namespace).
bool EhCampo(xmlNodePtr pai, xmlNodePtr filho, std::string_view nome)
{
    if (filho->type != XML_ELEMENT_NODE) return false;
    const std::string_view escrito = reinterpret_cast<const char*>(filho->name);
    if (escrito != nome) {
        // The length test comes before the index, which would otherwise wrap around. For nome
        // "CNPJ", "a:CNPJ" has ":" at index 6 - 4 - 1 = 1 and raises, while "xCNPJ" is just
        // another name.
        if (filho->ns || escrito.size() <= nome.size() || !escrito.ends_with(nome) ||
            escrito[escrito.size() - nome.size() - 1] != ':')
            return false;
        throw EZUZuException("O prefixo \"" + std::string(escrito.substr(0, escrito.size() - nome.size() - 1)) +
                             "\" do elemento \"" + std::string(escrito) + "\" de \"" + TZUZuXmlNode(pai).Name() +
                             "\" não foi declarado.");
    }
    // Sharing one declaration, or both having none, settles it without building strings. Different
    // pointers may still carry the same URI, declared twice, so the names are compared next.
    if (filho->ns == pai->ns) return true;
    const std::string ns = TZUZuXmlNode(filho).NamespaceURI();
    const std::string esperado = TZUZuXmlNode(pai).NamespaceURI();
    if (ns != esperado)
        throw EZUZuException("O elemento \"" + TZUZuXmlNode(filho).Name() + "\" de \"" + TZUZuXmlNode(pai).Name() +
                             "\" pertence ao namespace \"" + ns + "\" e não ao do seu grupo (\"" + esperado + "\").");
    return true;
}

}  // namespace

// Stops at the first match: a wrong-namespace child raises only if it comes before the valid one,
// whereas ObterFilhos checks them all.
TZUZuXmlNode ObterFilho(TZUZuXmlNode pai, const std::string& nome)
{
    if (pai)
        for (xmlNodePtr c = pai.Handle()->children; c; c = c->next)
            if (EhCampo(pai.Handle(), c, nome)) return TZUZuXmlNode(c);
    return {};
}

std::vector<TZUZuXmlNode> ObterFilhos(TZUZuXmlNode pai, const std::string& nome)
{
    std::vector<TZUZuXmlNode> filhos;
    if (pai)
        for (xmlNodePtr c = pai.Handle()->children; c; c = c->next)
            if (EhCampo(pai.Handle(), c, nome)) filhos.emplace_back(c);
    return filhos;
}

std::string ObterConteudoTagCNPJCPF(TZUZuXmlNode element)
{
    if (!element) return {};
    std::string result = Trim(ObterFilho(element, "CNPJ").Content());
    // CPF is looked up only when CNPJ is blank, so a misplaced CPF raises nothing while CNPJ is
    // filled.
    if (result.empty()) result = Trim(ObterFilho(element, "CPF").Content());
    return result;
}

void LerSignature(TZUZuXmlNode signatureNode, TSignature& Signature)
{
    if (!signatureNode) return;
    // The lookups can be chained without checks because searching an absent node gives another
    // absent node, whose content is empty.
    const TZUZuXmlNode reference = signatureNode.FindAnyNs("SignedInfo").FindAnyNs("Reference");
    const TZUZuXmlNode x509 = signatureNode.FindAnyNs("KeyInfo").FindAnyNs("X509Data");
    Signature.URI = ObterConteudoTag(reference, "URI");
    Signature.DigestValue = Trim(reference.FindAnyNs("DigestValue").Content());
    Signature.SignatureValue = Trim(signatureNode.FindAnyNs("SignatureValue").Content());
    Signature.X509Certificate = Trim(x509.FindAnyNs("X509Certificate").Content());
}
