/*
 * Cleans text for use in XML and checks the Brazilian tax numbers CNPJ and CPF. FiltrarTextoXML is
 * a chain whose order matters: reduction to Windows-1252, escaping, collapsing of spaces,
 * replacement of line breaks, trimming. The validators compute two modulo 11 check digits, the
 * second over the base followed by the first. No state is kept between calls.
 */
#include "nfe/xml/text/pcnAuxiliar.h"

#include "platform/uEncoding.h"

#include <cctype>

namespace pcnAuxiliar {

namespace {

// Windows-1252 C0-FF without their diacritics.
constexpr char kSemAcento[64 + 1] = "AAAAAAACEEEEIIII"   // C0-CF
                                    "DNOOOOOx0UUUUYbB"   // D0-DF
                                    "aaaaaaaceeeeiiii"   // E0-EF
                                    "onooooo/0uuuuyby";  // F0-FF

bool Controle(unsigned char c) { return c < 32 || c == 127; }

// UTF-8 through Windows-1252 and back; what the code page lacks is dropped.
std::string PelaPaginaAnsi(const std::string& s)
{
    std::string ansi;
    ansi.reserve(s.size());
    // Each character is converted on its own so that a missing one can be
    // told from a real question mark.
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length of the UTF-8 sequence; a stray
        // continuation byte is taken alone. The next line shortens a sequence cut off by the end
        // of the text.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = s.size() - i;
        const std::string ch = s.substr(i, n);
        i += n;
        if (n == 1 && c < 0x80) {
            ansi += ch;
            continue;
        }
        const std::string a = Utf8ToAnsi(ch);
        if (a != "?") ansi += a;
    }
    return AnsiToUtf8(ansi);
}

}  // namespace

std::string FiltrarTextoXML(bool RetirarEspacos, const std::string& aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, const std::string& QuebraLinha)
{
    std::string s = aTexto;
    if (RetirarAcentos) {
        const std::string ansi = Utf8ToAnsi(s);
        s.clear();
        // From C0 up the table gives the plain letter: "é" is E9, index 41, and becomes "e". Codes
        // 80 to BF, and controls other than backspace, LF and CR, become a space.
        for (unsigned char c : ansi) {
            if (c >= 0xC0) s += kSemAcento[c - 0xC0];
            else if ((c >= 32 && c <= 126) || c == 8 || c == 10 || c == 13)
                s += char(c);
            else
                s += ' ';
        }
    }
    s = PelaPaginaAnsi(s);

    std::string e;
    e.reserve(s.size() + 16);
    // A single pass keeps the "&" of an entity just written from being escaped again.
    for (char c : s) {
        switch (c) {
        case '&': e += "&amp;"; break;
        case '<': e += "&lt;"; break;
        case '>': e += "&gt;"; break;
        case '"': e += "&quot;"; break;
        case '\'': e += "&#39;"; break;
        default: e += c;
        }
    }
    s = std::move(e);

    if (RetirarEspacos) {
        std::string out;
        for (char c : s)
            if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
        s = std::move(out);
    }

    // A text of nothing but spaces and controls skips the replacement below; otherwise blank lines
    // would turn into separators and pass for content instead of being trimmed away.
    bool vazio = true;
    for (unsigned char c : s)
        if (c > ' ') vazio = false;
    if (SubstituirQuebrasLinha && !vazio) {
        std::string lf;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\r') {
                lf += '\n';
                if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            } else {
                lf += s[i];
            }
        }
        if (QuebraLinha != "\n") {
            std::string out;
            for (char c : lf) {
                if (c == '\n') out += QuebraLinha;
                else
                    out += c;
            }
            lf = std::move(out);
        }
        s = std::move(lf);
    }

    // Trimming after the replacement leaves a separator made from a final break: "a\r\nb\n" with
    // ";" gives "a;b;".
    size_t ini = 0, fim = s.size();
    while (ini < fim && (s[ini] == ' ' || Controle(static_cast<unsigned char>(s[ini])))) ++ini;
    while (fim > ini && (s[fim - 1] == ' ' || Controle(static_cast<unsigned char>(s[fim - 1])))) --fim;
    return s.substr(ini, fim - ini);
}

namespace {

// The modulo-11 check digit of the weights given, from the right.
int DigitoModulo11(const std::string& numero, int pesoMaximo)
{
    int soma = 0, peso = 2;
    for (size_t i = numero.size(); i-- > 0;) {
        soma += (numero[i] - '0') * peso;
        if (++peso > pesoMaximo) peso = 2;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both map to 0. For
    // "000000001" the sum is 1 * 2 = 2 and the digit 11 - 2 = 9.
    return resto < 2 ? 0 : 11 - resto;
}

}  // namespace

bool ValidarCNPJ(const std::string& numero)
{
    if (numero.size() != 14) return false;
    for (char c : numero)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    // All zeros would pass the arithmetic, since a sum of 0 gives check digits 0 and 0.
    if (numero == "00000000000000") return false;
    // Letters count by their code less that of "0", as in the alphanumeric
    // CNPJ; the check digits themselves are digits.
    auto digito = [](const std::string& base) {
        int soma = 0, peso = 2;
        for (size_t i = base.size(); i-- > 0;) {
            soma += (std::toupper(static_cast<unsigned char>(base[i])) - '0') * peso;
            // Weights run from 2 to 9 from the right and start again, so the twelve base
            // characters weigh 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 from the left.
            if (++peso > 9) peso = 2;
        }
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    if (!std::isdigit(static_cast<unsigned char>(numero[12])) || !std::isdigit(static_cast<unsigned char>(numero[13])))
        return false;
    const int d1 = digito(numero.substr(0, 12));
    const int d2 = digito(numero.substr(0, 12) + char('0' + d1));
    return numero[12] - '0' == d1 && numero[13] - '0' == d2;
}

bool ValidarCPF(const std::string& numero)
{
    if (numero.size() != 11 || !ValidarNumeros(numero)) return false;
    // Eleven equal digits satisfy the check digits and must be refused apart: for all ones the
    // sums are 54 and 65, both with remainder 10 and so digit 1.
    if (numero.find_first_not_of(numero[0]) == std::string::npos) return false;
    const int d1 = DigitoModulo11(numero.substr(0, 9), 11);
    const int d2 = DigitoModulo11(numero.substr(0, 9) + char('0' + d1), 11);
    return numero[9] - '0' == d1 && numero[10] - '0' == d2;
}

bool ValidarNumeros(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int RetornarPosEx(const std::string& SubStr, const std::string& S, int offset)
{
    // Positions count from 1 and 0 means not found, also for an empty SubStr or an offset outside
    // S. Looking for "b" in "abcb" from 3 gives 4.
    if (SubStr.empty() || offset < 1 || size_t(offset) > S.size()) return 0;
    const size_t p = S.find(SubStr, size_t(offset - 1));
    return p == std::string::npos ? 0 : int(p) + 1;
}

}  // namespace pcnAuxiliar
