/*
 * Turns typed values into unattached XML elements and records what is wrong with them as alert
 * lines. AddNode is the centre: it formats the value by its kind, decides whether it counts as
 * empty, checks its length, and then creates and fills the element. The tax number methods clean
 * their input, go through AddNode and add validity alerts of their own. AddNode and wAlerta share
 * the options, made on first use, and the alerts gather in ListaDeAlertas.
 */
#include "nfe/xml/ZUZuXmlWriter.h"

#include "platform/uDocumentValidators.h"
#include "platform/uFloatText.h"
#include "platform/uSysUtils.h"

#include "nfe/xml/ZUZuXml.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int DecimalsOf(TZUZuTipoCampo t)
{
    switch (t) {
    case tcDe1: return 1;
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return 0;
    }
}

// Leading and trailing characters of code 32 or less removed, without a copy.
std::string_view Aparar(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

void AparaEm(std::string& s)
{
    const std::string_view a = Aparar(s);
    if (a.size() == s.size()) return;
    // The view points into s itself, so its offset and length must be taken before erase moves the
    // characters under it.
    const size_t inicio = size_t(a.data() - s.data()), tamanho = a.size();
    s.erase(0, inicio);
    s.resize(tamanho);
}

// Digits come out lowest first into buf and are copied back in reverse; the do loop makes zero
// give "0". With minDigits 2, the value 5 gives "05". minDigits must not exceed the 24 places of
// buf.
void AppendDigits(std::string& s, uint64_t v, int minDigits)
{
    char buf[24];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < minDigits) buf[n++] = '0';
    while (n) s += buf[--n];
}

void PadLeft(std::string& s, int width)
{
    // Zeros go after a sign, so a negative number stays a number.
    const size_t sign = (!s.empty() && s[0] == '-') ? 1 : 0;
    // The sign counts towards the width: "-5" padded to 4 becomes "-005".
    const int len = Length(s);
    if (len < width) s.insert(sign, size_t(width - len), '0');
}

// A Currency written with `decimals` places, rounded half away from zero,
// exactly (on its four-decimal integer form).
std::string CurrencyFixed(Currency c, int decimals, char sep)
{
    int64_t raw = c.Raw();
    const bool negative = raw < 0;
    // Adding 1 before the negation keeps the lowest int64 in range; negating it directly would
    // overflow.
    uint64_t mag = negative ? uint64_t(-(raw + 1)) + 1 : uint64_t(raw);
    int places = 4;
    if (decimals < 4) {
        uint64_t div = 1;
        for (int i = decimals; i < 4; ++i) div *= 10;
        // Adding half the divisor rounds halves away from zero, since the sign is set aside. For
        // two places div is 100: raw 12350 (1.2350) gives (12350 + 50) / 100 = 124, written
        // "1.24".
        mag = (mag + div / 2) / div;
        places = decimals;
    }
    uint64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    const uint64_t whole = mag / scale, frac = mag % scale;
    std::string s;
    s.reserve(24);
    // The sign is decided after rounding, so -0.004 at two places is written "0.00" and not
    // "-0.00".
    if (negative && mag != 0) s += '-';
    AppendDigits(s, whole, 1);
    if (decimals > 0) {
        s += sep;
        AppendDigits(s, frac, places);
        // Currency holds four places at most; a longer format such as tcDe8 is filled up with
        // zeros.
        s.append(size_t(decimals - places), '0');
    }
    return s;
}

std::string DoubleFixed(double v, int decimals, char sep)
{
    TFormatSettings fs;
    fs.DecimalSeparator = sep;
    fs.ThousandSeparator = '\0';
    TDecimalDigits d = DecimalOfDouble(v);
    RoundDecimal(d, decimals);
    // A negative value that rounds to zero loses its sign here, as in CurrencyFixed.
    if (d.IsZero()) d.negative = false;
    return FormatDecimalFixed(d, decimals, fs);
}

std::string Two(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string DateText(TDateTime dt, const char* order)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    char b[16];
    const std::string o = order;
    // An order that matches none of the four tested falls to day, month and year without
    // separators, which is how "dmy" is served.
    if (o == "ymd-") std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    else if (o == "ymd")
        std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
    else if (o == "dmy/")
        std::snprintf(b, sizeof b, "%02d/%02d/%04d", d, m, y);
    else if (o == "mdy/")
        std::snprintf(b, sizeof b, "%02d/%02d/%04d", m, d, y);
    else
        std::snprintf(b, sizeof b, "%02d%02d%04d", d, m, y);
    return b;
}

std::string TimeText(TDateTime dt, bool colons)
{
    int h, n, s, ms;
    DecodeTime(dt, h, n, s, ms);
    return colons ? Two(h) + ":" + Two(n) + ":" + Two(s) : Two(h) + Two(n) + Two(s);
}

// A value that cannot be read as a date becomes 0, which IsEmptyDay takes as no date. AddNode then
// treats it as absent instead of letting the exception out.
TDateTime DateOfValue(const Variant& v)
{
    try {
        return v.AsDateTime();
    } catch (const Exception&) {
        return 0;
    }
}

// The time of day is dropped first, so a time without a date, such as 0.5, also counts as empty
// for the date kinds.
bool IsEmptyDay(TDateTime dt) { return std::floor(dt) == 0; }

}  // namespace

std::string AlertaOcorrencias(int maximo)
{
    return "Número de ocorrências maior que o máximo permitido - Máximo " + IntToStr(maximo);
}

TZUZuXmlWriter::TZUZuXmlWriter() = default;
TZUZuXmlWriter::~TZUZuXmlWriter() = default;

TZUZuXmlWriterOptions& TZUZuXmlWriter::Opcoes()
{
    // Creation waits for the first call because a virtual call from the base constructor would not
    // reach the derived class's CreateOptions.
    if (!FOpcoes) FOpcoes = CreateOptions();
    return *FOpcoes;
}

TZUZuXmlNode TZUZuXmlWriter::CreateElement(const std::string& AName, const std::string& ANamespace,
                                           const std::string& APrefixNamespace)
{
    if (PrefixoPadrao.empty()) return FDocument.CreateElement(AName, ANamespace, APrefixNamespace);
    return FDocument.CreateElement(PrefixoPadrao + ":" + AName, ANamespace, APrefixNamespace);
}

TZUZuXmlNode TZUZuXmlWriter::AddNode(TZUZuTipoCampo Tipo, std::string_view ID, std::string_view TAG, short min,
                                     short max, short ocorrencias, const Variant& valor, std::string_view Descricao,
                                     bool ParseTextoXML, std::string_view Atributo)
{
    // Leaving before the value is formatted means that a negative occurrence records no alert
    // either.
    if (ocorrencias < 0) return {};
    const std::string_view id = Aparar(ID), atributo = Aparar(Atributo);
    const std::string tag(Aparar(TAG));
    TZUZuXmlWriterOptions& op = Opcoes();

    int nMin = min, nMax = max;
    std::string conteudo;
    bool vazio = false;

    switch (Tipo) {
    case tcStr:
    case tcStrOrig: {
        conteudo = valor.AsString();
        if (Tipo == tcStr) AparaEm(conteudo);
        vazio = conteudo.empty();
        break;
    }
    case tcEsp: {
        conteudo = valor.AsString();
        AparaEm(conteudo);
        vazio = conteudo.empty();
        // Starting from false for an empty text makes a blank value count as not all digits,
        // whatever the occurrence.
        bool digits = !conteudo.empty();
        for (char c : conteudo) digits = digits && c >= '0' && c <= '9';
        if (!digits) wAlerta(id, tag, Descricao, ERR_MSG_INVALIDO);
        break;
    }
    case tcNumStr: {
        conteudo = valor.AsString();
        AparaEm(conteudo);
        vazio = conteudo.empty();
        if (!vazio) PadLeft(conteudo, nMin);
        break;
    }
    case tcInt:
    case tcInt64: {
        try {
            conteudo = Tipo == tcInt ? IntToStr(valor.AsInteger()) : IntToStr(valor.AsInt64());
        } catch (const Exception&) {
            conteudo = "0";
        }
        // Zero counts as empty just for occurrence 0; a required zero is written. This is settled
        // before PadLeft, which may turn "0" into "000".
        vazio = conteudo == "0" && ocorrencias == 0;
        PadLeft(conteudo, nMin);
        break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatVcto:
    case tcDatUSA:
    case tcDatBol: {
        const TDateTime d = DateOfValue(valor);
        vazio = IsEmptyDay(d);
        if (!vazio)
            conteudo = DateText(d, Tipo == tcDat       ? "ymd-"
                                   : Tipo == tcDatCFe  ? "ymd"
                                   : Tipo == tcDatVcto ? "dmy/"
                                   : Tipo == tcDatUSA  ? "mdy/"
                                                       : "dmy");
        break;
    }
    case tcDatHor:
    case tcDatHorCFe: {
        const TDateTime d = DateOfValue(valor);
        vazio = IsEmptyDay(d);
        if (!vazio)
            conteudo = Tipo == tcDatHor ? DateText(d, "ymd-") + "T" + TimeText(d, true)
                                        : DateText(d, "ymd") + TimeText(d, false);
        break;
    }
    case tcHor:
    case tcHorCFe: {
        const TDateTime d = DateOfValue(valor);
        const std::string t = TimeText(d, true);
        // Midnight cannot be told from a missing time, so it counts as empty; the test uses the
        // form with colons for both kinds.
        vazio = t == "00:00:00";
        if (!vazio) conteudo = TimeText(d, Tipo == tcHor);
        break;
    }
    case tcBool:
    case tcBoolStr: {
        bool b = false;
        try {
            b = valor.AsBoolean();
        } catch (const Exception&) {
            b = false;
        }
        conteudo = Tipo == tcBool ? (b ? "true" : "false") : (b ? "True" : "False");
        // A boolean is never empty: even a value that cannot be converted is written, as false.
        vazio = false;
        break;
    }
    default: {
        // The decimal kinds.
        const int decimals = DecimalsOf(Tipo);
        bool isZero = false;
        try {
            // Currency and integer values are formatted by integer arithmetic; the other kinds go
            // through a double and are rounded on its decimal digits.
            if (valor.kind() == Variant::vkCurrency) {
                const Currency c = valor.AsCurrency();
                // Zero is judged before rounding, so an optional 0.001 at two places is still
                // written, as "0.00".
                isZero = c.Raw() == 0;
                conteudo = CurrencyFixed(c, decimals, op.DecimalChar);
            } else if (valor.kind() == Variant::vkInteger) {
                const Currency c = Currency(valor.AsInt64());
                isZero = c.Raw() == 0;
                conteudo = CurrencyFixed(c, decimals, op.DecimalChar);
            } else {
                const double d = valor.AsDouble();
                isZero = d == 0;
                conteudo = DoubleFixed(d, decimals, op.DecimalChar);
            }
        } catch (const Exception&) {
            // A value that cannot be converted is handled as zero: left out when optional, written
            // as zero when required.
            isZero = true;
            conteudo = CurrencyFixed(Currency(0), decimals, op.DecimalChar);
        }
        if (op.SuprimirDecimais) {
            // Without fraction the value is written as an integer.
            const size_t sep = conteudo.find(op.DecimalChar);
            // The text is cut at the separator if nothing but zeros follow it: "12.00" becomes
            // "12", while "12.50" stays whole.
            if (sep != std::string::npos && conteudo.find_first_not_of('0', sep + 1) == std::string::npos)
                conteudo.resize(sep);
        } else {
            // The limits given do not count the decimal separator, so both grow by one. With min
            // 4, the value 1.5 at two places is padded from "1.50" to "01.50".
            ++nMin;
            ++nMax;
        }
        vazio = isZero && ocorrencias == 0;
        PadLeft(conteudo, nMin);
        break;
    }
    }

    // At most one alert on length or absence, the later rule winning.
    std::string alerta;
    // The length is taken after padding but before the text filter, so entities and replaced line
    // breaks do not count against max.
    const int len = Length(conteudo);
    // Absence is reported only when the minimum is above zero, and content of one character or
    // none is not reported as too short.
    if (ocorrencias == 1 && vazio && nMin > 0) alerta = ERR_MSG_VAZIO;
    else if (len < nMin && len > 1)
        alerta = ERR_MSG_MENOR;
    if (len > nMax) alerta = ERR_MSG_MAIOR;
    // The alert quotes the value as it was passed in, not the formatted and padded text that was
    // measured.
    if (!alerta.empty() && alerta != ERR_MSG_VAZIO && !vazio) alerta += " [" + valor.AsString() + "]";
    if (!alerta.empty()) wAlerta(id, tag, Descricao, alerta);

    if (op.SomenteValidar) return {};
    if (vazio) return ocorrencias == 1 ? CreateElement(tag) : TZUZuXmlNode();

    TZUZuXmlNode node = CreateElement(tag);
    if (ParseTextoXML && !TextoXMLSemFiltro(conteudo))
        conteudo = FiltrarTextoXML(op.RetirarEspacos, conteudo, op.RetirarAcentos, true, op.QuebraLinha);
    node.SetContent(conteudo);
    if (!atributo.empty()) {
        // The first "=" divides name from value, so "a=b=c" sets a to "b=c". Without any "=" the
        // whole text is the name and the value is empty.
        const size_t eq = atributo.find('=');
        const std::string name(Aparar(atributo.substr(0, eq)));
        const std::string value(eq == std::string::npos ? std::string_view() : Aparar(atributo.substr(eq + 1)));
        node.SetAttribute(name, value);
    }
    return node;
}

TZUZuXmlNode TZUZuXmlWriter::AddNodeCNPJCPF(const std::string& id1, const std::string& id2, const std::string& CNPJCPF,
                                            bool obrigatorio, bool PreencheZeros)
{
    std::string numero;
    // Punctuation and inner spaces go, but letters stay, because a CNPJ may hold them: "12.ABC/1"
    // becomes "12ABC1".
    for (char c : Trim(CNPJCPF))
        if (std::isalnum(static_cast<unsigned char>(c))) numero += c;
    const short ocorrencias = obrigatorio ? 1 : 0;
    TZUZuXmlNode node;
    // The size after cleaning chooses the element: 1 to 11 characters make a CPF, none or 12 and
    // more a CNPJ. With PreencheZeros, nine digits become an eleven-digit CPF and twelve become a
    // fourteen-digit CNPJ.
    if (numero.empty() || numero.size() > 11) {
        // A blank number is padded only when required. It then becomes fourteen zeros, which
        // AddNode sees as content; an optional one stays blank and gives no element.
        if (PreencheZeros && numero.size() != 14 && (!numero.empty() || obrigatorio)) PadLeft(numero, 14);
        node = AddNode(tcStr, id1, "CNPJ", 0, 14, ocorrencias, numero);
        if (!numero.empty() && !CNPJError(numero).empty()) wAlerta(id1, "CNPJ", "CNPJ", ERR_MSG_INVALIDO);
    } else {
        if (PreencheZeros && numero.size() != 11) PadLeft(numero, 11);
        node = AddNode(tcStr, id2, "CPF", 0, 11, ocorrencias, numero);
        if (!CPFError(numero).empty()) wAlerta(id2, "CPF", "CPF", ERR_MSG_INVALIDO);
    }
    // Reached by sizes that padding did not bring to 11 or 14: a number of another size without
    // PreencheZeros, or one longer than 14. This alert comes on top of those above.
    if (numero.size() != 0 && numero.size() != 11 && numero.size() != 14)
        wAlerta(id1 + "-" + id2, "CNPJ-CPF", "CNPJ/CPF", ERR_MSG_INVALIDO);
    return node;
}

TZUZuXmlNode TZUZuXmlWriter::AddNodeCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio)
{
    // With both limits 0 and occurrence 1, AddNode gives an empty element and no alert;
    // obrigatorio plays no part here.
    if (cPais != 1058) return AddNode(tcStr, ID, "CNPJ", 0, 0, 1, std::string());
    std::string numero;
    for (char c : Trim(CNPJ))
        if (std::isalnum(static_cast<unsigned char>(c))) numero += c;
    // No zeros are added, so a number of 2 to 13 characters is reported as shorter than the exact
    // size of 14.
    TZUZuXmlNode node = AddNode(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, numero, "CNPJ(MF)");
    if (!CNPJError(numero).empty()) wAlerta(ID, "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    return node;
}

void TZUZuXmlWriter::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                             std::string_view Alerta)
{
    if (Aparar(Alerta).empty()) return;
    std::string s = Opcoes().FormatoAlerta;
    // Each replacement works on the result of the one before, so a marker arriving inside an
    // inserted value is open to the replacements that follow.
    s = StringReplace(s, "%TAGNIVEL%", TAG);
    s = StringReplace(s, "%TAG%", TAG);
    s = StringReplace(s, "%ID%", ID);
    s = StringReplace(s, "%MSG%", Alerta);
    s = StringReplace(s, "%DESCRICAO%", Aparar(Descricao));
    ListaDeAlertas.Add(s);
}

// Computes no digest or signature: the values must already be in the argument. Only Signature
// declares the namespace, and the descendants made by AddChild take it as their default in the
// text. The order of the calls is the order of the elements, which XML-DSig fixes.
TZUZuXmlNode TZUZuXmlWriter::GerarSignature(const TSignature& Signature)
{
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
    TZUZuXmlNode signature = CreateElement("Signature", dsig);
    TZUZuXmlNode signedInfo = signature.AddChild("SignedInfo");
    signedInfo.AddChild("CanonicalizationMethod").SetAttribute("Algorithm", c14n);
    signedInfo.AddChild("SignatureMethod").SetAttribute("Algorithm", dsig + "rsa-sha1");
    TZUZuXmlNode reference = signedInfo.AddChild("Reference");
    reference.SetAttribute("URI", Signature.URI);
    TZUZuXmlNode transforms = reference.AddChild("Transforms");
    // Transforms apply in the order listed: the Signature is first taken out of the signed
    // content, and what remains is then canonicalized.
    transforms.AddChild("Transform").SetAttribute("Algorithm", dsig + "enveloped-signature");
    transforms.AddChild("Transform").SetAttribute("Algorithm", c14n);
    reference.AddChild("DigestMethod").SetAttribute("Algorithm", dsig + "sha1");
    reference.AddChild("DigestValue").SetContent(Signature.DigestValue);
    signature.AddChild("SignatureValue").SetContent(Signature.SignatureValue);
    signature.AddChild("KeyInfo")
        .AddChild("X509Data")
        .AddChild("X509Certificate")
        .SetContent(Signature.X509Certificate);
    return signature;
}
