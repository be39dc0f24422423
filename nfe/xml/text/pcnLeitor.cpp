/*
 * Reads values out of an XML document by searching its text, without building a tree.
 * CarregarArquivo brings a file to UTF-8 in Arquivo; rExtrai cuts out a group, keeps it by level
 * and makes it the current Grupo; rCampo and rAtributo then look only inside Grupo. Groups must be
 * extracted from the outside in, since each level is searched in the text saved for the level
 * above. GroupRestore puts back a stacked group or the whole document.
 */
#include "nfe/xml/text/pcnLeitor.h"

#include "platform/uClasses.h"
#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/model/ZUZuObjectList.h"

#include <cctype>
#include <cmath>
#include <tuple>

// One hook for the whole program: once set, rCampo of every reader calls it before its own
// conversion.
TLeitorLerValorCampo OnLeitorLerValorCampo;

namespace {

// The named references the reader decodes; any other stays as written.
const struct {
    // The name includes the "&" and the ";", so no entry is the beginning of another and their
    // order does not matter.
    const char* nome;
    const char* texto;
} kEntidades[] = {
    {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"},    {"&lt;", "<"},     {"&gt;", ">"},     {"&quot;", "\""},
    {"&cent;", "¢"},        {"&pound;", "£"},  {"&yen;", "¥"},    {"&euro;", "€"},   {"&copy;", "©"},
    {"&reg;", "®"},         {"&agrave;", "à"}, {"&aacute;", "á"}, {"&acirc;", "â"},  {"&atilde;", "ã"},
    {"&auml;", "ä"},        {"&egrave;", "è"}, {"&eacute;", "é"}, {"&ecirc;", "ê"},  {"&euml;", "ë"},
    {"&igrave;", "ì"},      {"&iacute;", "í"}, {"&icirc;", "î"},  {"&iuml;", "ï"},   {"&ograve;", "ò"},
    {"&oacute;", "ó"},      {"&ocirc;", "ô"},  {"&otilde;", "õ"}, {"&ouml;", "ö"},   {"&ugrave;", "ù"},
    {"&uacute;", "ú"},      {"&ucirc;", "û"},  {"&uuml;", "ü"},   {"&ccedil;", "ç"}, {"&Agrave;", "À"},
    {"&Aacute;", "Á"},      {"&Acirc;", "Â"},  {"&Atilde;", "Ã"}, {"&Auml;", "Ä"},   {"&Egrave;", "È"},
    {"&Eacute;", "É"},      {"&Ecirc;", "Ê"},  {"&Euml;", "Ë"},   {"&Igrave;", "Ì"}, {"&Iacute;", "Í"},
    {"&Icirc;", "Î"},       {"&Iuml;", "Ï"},   {"&Ograve;", "Ò"}, {"&Oacute;", "Ó"}, {"&Ocirc;", "Ô"},
    {"&Otilde;", "Õ"},      {"&Ouml;", "Ö"},   {"&Ugrave;", "Ù"}, {"&Uacute;", "Ú"}, {"&Ucirc;", "Û"},
    {"&Uuml;", "Ü"},        {"&Ccedil;", "Ç"},
};

// Encodes a code point in one to four bytes: 0xE9 gives C3 A9. The number is not checked, so the
// caller answers for its range.
std::string Utf8(unsigned long cp)
{
    std::string s;
    if (cp < 0x80) s += char(cp);
    else if (cp < 0x800)
        s += char(0xC0 | (cp >> 6)), s += char(0x80 | (cp & 0x3F));
    else if (cp < 0x10000)
        s += char(0xE0 | (cp >> 12)), s += char(0x80 | ((cp >> 6) & 0x3F)), s += char(0x80 | (cp & 0x3F));
    else
        s += char(0xF0 | (cp >> 18)), s += char(0x80 | ((cp >> 12) & 0x3F)), s += char(0x80 | ((cp >> 6) & 0x3F)),
            s += char(0x80 | (cp & 0x3F));
    return s;
}

// A "&#..;" or "&#x..;" reference at i: its text and length, or false.
bool Referencia(const std::string& s, size_t i, std::string& texto, size_t& tamanho)
{
    if (s.compare(i, 2, "&#") != 0) return false;
    const bool hexa = i + 2 < s.size() && (s[i + 2] == 'x' || s[i + 2] == 'X');
    size_t j = i + (hexa ? 3 : 2);
    const size_t ini = j;
    while (j < s.size() &&
           (hexa ? std::isxdigit(static_cast<unsigned char>(s[j])) : std::isdigit(static_cast<unsigned char>(s[j]))))
        ++j;
    // Needs at least one digit and the closing ";". The limit of 8 digits keeps stoul in range, as
    // 8 hexadecimal digits fit in 32 bits.
    if (j == ini || j >= s.size() || s[j] != ';' || j - ini > 8) return false;
    texto = Utf8(std::stoul(s.substr(ini, j - ini), nullptr, hexa ? 16 : 10));
    // Counts from the "&" to the ";" inclusive: "&#233;" gives 6, the amount the caller skips.
    tamanho = j + 1 - i;
    return true;
}

// Goes through the text once and never reads its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<". An "&" that starts no known reference is copied as it is.
std::string DecodificarEntidades(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            std::string texto;
            size_t tamanho = 0;
            if (Referencia(s, i, texto, tamanho)) {
                out += texto;
                i += tamanho;
                continue;
            }
            bool achou = false;
            for (const auto& e : kEntidades) {
                const size_t n = std::char_traits<char>::length(e.nome);
                if (s.compare(i, n, e.nome) == 0) {
                    out += e.texto;
                    i += n;
                    achou = true;
                    break;
                }
            }
            if (achou) continue;
        }
        out += s[i++];
    }
    return out;
}

int Numero(const std::string& s, size_t pos, size_t n)
{
    // A position past the end passes an empty text to StrToInt, where substr would throw
    // out_of_range.
    return StrToInt(pos < s.size() ? s.substr(pos, n) : std::string());
}

TDateTime Data(int a, int m, int d) { return EncodeDate(a, m, d); }

// Reads hours, minutes and seconds at pos, pos + 3 and pos + 6; the characters between them are
// skipped unchecked and what follows the seconds is ignored. With segundosOpcionais, missing or
// unreadable seconds count as 0.
TDateTime Hora(const std::string& s, size_t pos, bool segundosOpcionais)
{
    const int h = Numero(s, pos, 2);
    const int n = Numero(s, pos + 3, 2);
    int seg = 0;
    if (!segundosOpcionais) seg = Numero(s, pos + 6, 2);
    else
        seg = StrToIntDef(pos + 6 < s.size() ? s.substr(pos + 6, 2) : std::string(), 0);
    return EncodeTime(h, n, seg, 0);
}

// With inteiros the digits are read as a whole number and scaled: "1234" with 2 decimals is 12.34.
// Otherwise decimais plays no part and the text carries its own separator. Empty or unreadable
// text gives 0.
double Decimal(const std::string& conteudo, bool inteiros, int decimais)
{
    if (conteudo.empty()) return 0;
    if (inteiros) {
        std::string d;
        for (char c : conteudo)
            if (c >= '0' && c <= '9') d += c;
        if (d.empty()) return 0;
        return double(StrToInt64Def(d, 0)) / std::pow(10.0, decimais);
    }
    // The last point or comma is the decimal separator and the earlier ones are dropped:
    // "1.234,56" becomes "1234.56". A single separator is thus a decimal one, and "1.500" is 1.5.
    const size_t ultimo = conteudo.find_last_of(".,");
    std::string limpo;
    for (size_t i = 0; i < conteudo.size(); ++i) {
        if (conteudo[i] == '.' || conteudo[i] == ',') {
            if (i == ultimo) limpo += '.';
        } else {
            limpo += conteudo[i];
        }
    }
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    double v = 0;
    return TryStrToFloat(limpo, v, fs) ? v : 0;
}

// Returns a 1-based position, with 0 for none, but takes de as a 0-based start; callers must
// convert between the two.
size_t Pos(const std::string& sub, const std::string& s, size_t de = 0)
{
    const size_t p = s.find(sub, de);
    return p == std::string::npos ? 0 : p + 1;
}

}  // namespace

// Entry 0 holds the whole document and entries 1 to 10 the extracted groups, which is the range
// rExtrai accepts.
TLeitor::TLeitor() : FNiveis(11) {}

// The first bytes choose the decoding: a UTF-8 mark, a UTF-16 mark in either byte order, or no
// mark, when the bytes go through AnsiToUtf8.
bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo)
{
    std::string bytes = ReadFileBytes(CaminhoArquivo);
    std::string texto;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        texto = bytes.substr(3);
    } else if (bytes.size() >= 2 &&
               ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        const bool le = bytes[0] == '\xFF';
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned long u = le ? (unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8)
                                 : ((unsigned char)bytes[i] << 8) | (unsigned char)bytes[i + 1];
            // Two surrogate units form one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the second unit.
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
                const unsigned long b = le ? (unsigned char)bytes[i + 2] | ((unsigned char)bytes[i + 3] << 8)
                                           : ((unsigned char)bytes[i + 2] << 8) | (unsigned char)bytes[i + 3];
                u = 0x10000 + ((u - 0xD800) << 10) + (b - 0xDC00);
                i += 2;
            }
            texto += Utf8(u);
        }
    } else {
        texto = AnsiToUtf8(bytes);
    }
    TStringList linhas;
    linhas.SetText(texto);
    Arquivo = linhas.Text();
    return true;
}

// Looks for the group in the text saved for nivel - 1 and saves it under nivel. When it is not
// found the result and Grupo are empty but the level keeps its former text, so the result must be
// tested before a deeper level is extracted.
std::string TLeitor::rExtrai(int nivel, const std::string& TagInicio, std::string TagFim, int item)
{
    if (nivel < 1 || nivel > 10) throw EListError("List index out of bounds (" + std::to_string(nivel) + ")");
    const std::string inicio = Trim(TagInicio);
    std::string fim = Trim(TagFim);
    if (fim.empty()) fim = inicio;
    // Set again on every call, so level 1 follows a change of Arquivo.
    FNiveis[0] = Arquivo;
    std::string texto = FNiveis[size_t(nivel - 1)];
    // Cleared before the search, so that after a failure rCampo does not read from the former
    // group.
    Grupo.clear();

    const std::string fecha = "</" + fim + ">";
    // Skips the groups before the wanted one by their closing tags: for item 3 the text up to the
    // end of the second is removed. An item of 1 or less takes the first.
    for (int i = 1; i < item; ++i) {
        const size_t p = texto.find(fecha);
        if (p == std::string::npos) return {};
        texto.erase(0, p + fecha.size());
    }
    // Finds the end of the group from a position on and gives the length of the form that matched;
    // "</" and ":" around the name account for the 3.
    auto acharFim = [&](const std::string& t, size_t de, size_t& tamanho) {
        size_t p = t.find(fecha, de);
        tamanho = fecha.size();
        if (p == std::string::npos) {
            p = t.find("</" + fim + ":", de);
            tamanho = fim.size() + 3;
        }
        return p;
    };
    size_t tamanhoFim = 0;
    // Cuts the text after the first closing tag, so a start tag that stands beyond it cannot be
    // taken. Without a closing tag the whole text remains.
    if (const size_t p = acharFim(texto, 0, tamanhoFim); p != std::string::npos) texto.resize(p + tamanhoFim);

    // The name must be followed by ">", a blank or ":", so that looking for "det" does not stop at
    // "<detPag>".
    size_t ini = texto.find("<" + inicio + ">");
    if (ini == std::string::npos) ini = texto.find("<" + inicio + " ");
    if (ini == std::string::npos) ini = texto.find("<" + inicio + ":");
    if (ini == std::string::npos) return {};

    std::string resultado;
    if (const size_t p = acharFim(texto, ini, tamanhoFim); p != std::string::npos)
        resultado = texto.substr(ini, p + tamanhoFim - ini);
    else
        resultado = texto.substr(ini);
    while (!resultado.empty() && resultado.back() == ' ') resultado.pop_back();
    FNiveis[size_t(nivel)] = resultado;
    Grupo = resultado;
    return resultado;
}

// Takes the first element of that name in Grupo, at whatever depth, and converts it by kind. A
// missing element goes on as empty text, which gives an empty text, 0 or a zero date according to
// the kind.
Variant TLeitor::rCampo(TZUZuTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada)
{
    const std::string original = Trim(TAG);
    const std::string tag = UpperCase(original);
    // Tags are compared in capitals, so their case does not matter. Positions found in this copy
    // are used on Grupo, which needs both to have the same length in bytes.
    const std::string grupo = UpperCase(Grupo);
    const size_t inicio = Pos("<" + tag + ">", grupo);
    size_t parada;
    if (!Trim(TAGparada).empty()) {
        // The stop tag keeps the search out of a later group: if it opens before the wanted tag,
        // the condition below fails and the content stays empty. A stop tag that is not there sets
        // no limit.
        parada = Pos("<" + UpperCase(Trim(TAGparada)) + ">", grupo);
        if (parada == 0) parada = inicio;
    } else {
        parada = Pos("</" + tag + ">", grupo);
    }

    std::string conteudo;
    if (parada >= inicio) {
        size_t de;
        if (inicio > 0) {
            // From the 1-based start to the first character of the content: in "<a><x>5</x>"
            // inicio is 4, and 3 + 1 + 2 gives index 6, the "5".
            de = inicio - 1 + tag.size() + 2;
        } else {
            // A start tag with attributes: after the last ">" before the stop.
            const size_t limite = parada > 0 ? parada - 1 : 0;
            // For <x v="1">5</x> the stop is the closing tag at position 11, so limite is 10; the
            // search backwards from 9 finds the ">" at 8 and the content starts at 9.
            const size_t gt = limite > 0 ? Grupo.rfind('>', limite - 1) : std::string::npos;
            de = gt == std::string::npos ? 0 : gt + 1;
        }
        const size_t ate = grupo.find("</" + tag + ">");
        // A closing tag before the start belongs to something else, and with neither start nor
        // stop there is no element; in both cases the content stays empty.
        if (ate != std::string::npos && ate >= de && (inicio > 0 || parada > 0))
            conteudo = Trim(Grupo.substr(de, ate - de));
    }

    if (OnLeitorLerValorCampo) {
        bool processado = false;
        Variant result;
        // The hook gets the content before entities are decoded, and is called for a missing
        // element too. Setting processado makes its result final, even for the kinds refused
        // below.
        OnLeitorLerValorCampo(Tipo, original, conteudo, processado, result);
        if (processado) return result;
    }

    switch (Tipo) {
    case tcStr: return Variant(DecodificarEntidades(conteudo));
    // Unlike tcStr, the text is returned with its entities as written.
    case tcEsp: return Variant(conteudo);
    case tcInt:
    case tcInt64: {
        // Keeps only the digits, so "12.345" reads as 12345; without digits the result is 0.
        std::string d;
        for (char c : conteudo)
            if (c >= '0' && c <= '9') d += c;
        if (Tipo == tcInt) return Variant(StrToIntDef(d, 0));
        return Variant(StrToInt64Def(d, 0));
    }
    case tcDe1: return Variant(Decimal(conteudo, FloatIsIntString, 1));
    case tcDe2: return Variant(Decimal(conteudo, FloatIsIntString, 2));
    case tcDe3: return Variant(Decimal(conteudo, FloatIsIntString, 3));
    case tcDe4: return Variant(Decimal(conteudo, FloatIsIntString, 4));
    case tcDe5: return Variant(Decimal(conteudo, FloatIsIntString, 5));
    case tcDe6: return Variant(Decimal(conteudo, FloatIsIntString, 6));
    case tcDe7: return Variant(Decimal(conteudo, FloatIsIntString, 7));
    case tcDe8: return Variant(Decimal(conteudo, FloatIsIntString, 8));
    case tcDe10: return Variant(Decimal(conteudo, FloatIsIntString, 10));
    case tcDat:
        if (conteudo.empty()) return Variant(0);
        // Expects yyyy-mm-dd; the characters at 4 and 7 are skipped without a check.
        return Variant::FromDateTime(Data(Numero(conteudo, 0, 4), Numero(conteudo, 5, 2), Numero(conteudo, 8, 2)));
    case tcDatHor: {
        if (conteudo.empty()) return Variant(0);
        TDateTime d;
        // A slash means dd/mm/yyyy, otherwise the order is yyyy-mm-dd.
        if (conteudo.find('/') != std::string::npos) {
            d = Data(Numero(conteudo, 6, 4), Numero(conteudo, 3, 2), Numero(conteudo, 0, 2));
            // The time starts at 11 after a "T" or a blank, but at 10 when it follows the year
            // directly, and then the seconds are required.
            const bool separado = conteudo.size() > 10 && (conteudo[10] == 'T' || conteudo[10] == ' ');
            d += separado ? Hora(conteudo, 11, true) : Hora(conteudo, 10, false);
        } else {
            // What follows the seconds, such as the offset in "2024-01-02T03:04:05-03:00", is not
            // applied to the time.
            d = Data(Numero(conteudo, 0, 4), Numero(conteudo, 5, 2), Numero(conteudo, 8, 2)) + Hora(conteudo, 11, true);
        }
        return Variant(double(d));
    }
    case tcHor:
        if (conteudo.empty()) return Variant(0);
        return Variant::FromDateTime(Hora(conteudo, 0, false));
    case tcDatCFe:
        if (conteudo.empty()) return Variant(0);
        // This kind has no separators: yyyymmdd, so the month is at 4 and the day at 6.
        return Variant::FromDateTime(Data(Numero(conteudo, 0, 4), Numero(conteudo, 4, 2), Numero(conteudo, 6, 2)));
    case tcHorCFe:
        if (conteudo.empty()) return Variant(0);
        return Variant::FromDateTime(
            EncodeTime(Numero(conteudo, 0, 2), Numero(conteudo, 2, 2), Numero(conteudo, 4, 2), 0));
    case tcDatVcto:
        if (conteudo.empty()) return Variant(0);
        return Variant::FromDateTime(Data(Numero(conteudo, 6, 4), Numero(conteudo, 3, 2), Numero(conteudo, 0, 2)));
    case tcDatHorCFe:
        if (conteudo.empty()) return Variant(0);
        // Fourteen digits in a row, yyyymmddhhnnss, with the time from position 8 on.
        return Variant(double(Data(Numero(conteudo, 0, 4), Numero(conteudo, 4, 2), Numero(conteudo, 6, 2)) +
                              EncodeTime(Numero(conteudo, 8, 2), Numero(conteudo, 10, 2), Numero(conteudo, 12, 2), 0)));
    case tcDatBol:
        if (conteudo.empty()) return Variant(0);
        // Digits in the order ddmmyyyy, the reverse of tcDatCFe.
        return Variant::FromDateTime(Data(Numero(conteudo, 4, 4), Numero(conteudo, 2, 2), Numero(conteudo, 0, 2)));
    case tcBool:
    case tcStrOrig:
    case tcNumStr:
    case tcDatUSA:
    case tcBoolStr: break;
    }
    // Reached by the kinds without a conversion here, whatever their content, unless the hook has
    // dealt with them.
    throw EConvertError("Tag <" + original + "> com conteúdo inválido. " + conteudo);
}

// The CNPJ comes first, and the CPF is read only when that is blank. Both searches use the same
// stop tag.
std::string TLeitor::rCampoCNPJCPF(const std::string& TAGparada)
{
    std::string s = rCampo(tcStr, "CNPJ", TAGparada).AsString();
    if (Trim(s).empty()) s = rCampo(tcStr, "CPF", TAGparada).AsString();
    return s;
}

// Finds the attribute by its name in the text of Grupo and returns what stands between its quotes.
// In <a id="7"> the name is at position 4, the rest starts at the equals sign, and the next quote
// opens the value 7. Every failed step gives an empty text.
Variant TLeitor::rAtributo(const std::string& Atributo, const std::string& Tag)
{
    if (Trim(Atributo).empty()) return Variant(std::string());
    const std::string tag = Trim(Tag);
    const size_t posTag = tag.empty() ? 0 : Pos(tag, Grupo);

    // Gives the 1-based position and the length to skip. A name that already ends in "=" is
    // searched as it is; otherwise name and "=" are tried before name and blank.
    auto achar = [&](size_t de) {
        if (!Atributo.empty() && Atributo.back() == '=')
            return std::make_pair(Pos(Atributo, Grupo, de), Atributo.size());
        size_t p = Pos(Atributo + "=", Grupo, de);
        if (p == 0) p = Pos(Atributo + " ", Grupo, de);
        return std::make_pair(p, Atributo.size());
    };
    auto [pos, tamanho] = achar(0);
    // A hit before the tag belongs to an earlier element, so the search is repeated from the tag
    // on; posTag - 1 is its 0-based start.
    if (posTag > 0 && pos > 0 && pos < posTag) std::tie(pos, tamanho) = achar(posTag - 1);
    if (pos == 0) return Variant(std::string());

    std::string resto = Grupo.substr(pos - 1 + tamanho);
    resto.erase(0, resto.find_first_not_of(' '));
    const size_t aspa = resto.find_first_of("\"'");
    if (aspa == std::string::npos) return Variant(std::string());
    std::string valor = resto.substr(aspa + 1);
    // A value of blanks only makes the search return npos; the minimum limits the erasure to the
    // length of the text.
    valor.erase(0, std::min(valor.find_first_not_of(' '), valor.size()));
    // The value ends at the same kind of quote that opened it, so the other kind may occur inside.
    const size_t fecha = valor.find(resto[aspa]);
    if (fecha == std::string::npos) return Variant(std::string());
    valor.resize(fecha);

    // Entities are decoded only outside CDATA; inside it the text is literal and just the two
    // markers are removed.
    if (valor.find("<![CDATA[") == std::string::npos) {
        valor = StringReplace(valor, "&amp;", "&");
        valor = StringReplace(valor, "&lt;", "<");
        valor = StringReplace(valor, "&gt;", ">");
        valor = StringReplace(valor, "&quot;", "\"");
        valor = StringReplace(valor, "&#39;", "'");
        for (size_t p = valor.find("&#x"); p != std::string::npos; p = valor.find("&#x", p + 1)) {
            std::string texto;
            size_t n = 0;
            if (Referencia(valor, p, texto, n)) valor.replace(p, n, texto);
        }
    } else {
        valor.erase(valor.find("<![CDATA["), 9);
        if (const size_t p = valor.find("]]>"); p != std::string::npos) valor.erase(p, 3);
    }
    return Variant(Trim(valor));
}

int TLeitor::PosLast(const std::string& SubStr, const std::string& S)
{
    // rfind finds an empty text at the end of S, so without this test the result would be a
    // position and not 0.
    if (SubStr.empty()) return 0;
    const size_t p = S.rfind(SubStr);
    return p == std::string::npos ? 0 : int(p) + 1;
}

// Makes the group on top of the stack current again. With ARemoveLast false it stays there and can
// be restored once more; with an empty stack the whole document becomes current.
void TLeitor::GroupRestore(bool ARemoveLast)
{
    if (FPilha.empty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = FPilha.back();
    if (ARemoveLast) FPilha.pop_back();
}
