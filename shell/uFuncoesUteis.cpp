/*
 * Gathers helpers for rounding and sharing money, cleaning and wrapping text, checking tax
 * numbers, reading dates, listing files and running programs. Text functions that count or replace
 * characters first turn UTF-8 into one code per character with Decode and, where they return
 * UTF-8, go back through Encode, so that widths count characters and no cut splits one. Money
 * functions lean on FM, which rounds through the decimal text of a value. Apart from the files and
 * processes they touch, the functions keep no state between calls.
 */
#include "shell/uFuncoesUteis.h"

#include "platform/uCheckDigit.h"
#include "platform/uClasses.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uLogTXT.h"
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace {

// ------------------------------------------------------ characters (UTF-8)

// A byte that is not part of valid UTF-8 is carried as this base plus the
// byte, so that it can be written back unchanged.
constexpr char32_t kRawByte = 0x110000;

// Reads one character at a time: the lead byte tells how many bytes follow, and each adds six
// bits. C3 A7 gives (0x03 << 6) | 0x27 = 0xE7. Bytes that do not form a valid character become raw
// codes, so Encode(Decode(s)) gives back s for any input.
std::u32string Decode(const std::string& s)
{
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // C0 and C1 could only start an overlong form of an ASCII character, so they are taken as
        // raw bytes.
        if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(kRawByte + c);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        bool ok = i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, surrogates and codes above 0x10FFFF. Accepting an overlong form
        // would make Encode write fewer bytes than were read.
        if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            // Only the lead byte is consumed; the bytes after it are tried again on their own. E2
            // 82 at the end of a text gives two raw codes.
            out.push_back(kRawByte + c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void Append(std::string& out, char32_t cp)
{
    // Raw codes lie above the last Unicode code point, so this test must come before the length
    // choices.
    if (cp >= kRawByte) {
        out.push_back(static_cast<char>(cp - kRawByte));
        return;
    }
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Encode(const std::u32string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) Append(out, cp);
    return out;
}

// The plain capital of the accented Latin-1 letters both cleaners fold
// (À-Ä, Ç, È-Ë, Ì-Ï, Ò-Ö, Ù-Ü and their small forms); 0 for any other.
char PlainCapital(char32_t cp)
{
    // The shift also moves the division sign onto the multiplication sign, which no range below
    // takes.
    if (cp >= 0xE0 && cp <= 0xFE) cp -= 0x20;  // small → capital, same layout
    if (cp >= 0xC0 && cp <= 0xC4) return 'A';
    if (cp == 0xC7) return 'C';
    if (cp >= 0xC8 && cp <= 0xCB) return 'E';
    if (cp >= 0xCC && cp <= 0xCF) return 'I';
    // 0xD1, the N with tilde, lies outside the ranges; Formatar folds it itself and Limpa leaves
    // it.
    if (cp >= 0xD2 && cp <= 0xD6) return 'O';
    if (cp >= 0xD9 && cp <= 0xDC) return 'U';
    return 0;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(const std::string& s)
{
    // An empty text passes, so callers settle the length themselves.
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// Alphabetic code of n by the rule of PDVToStr: base-34 digits written as
// '<'..']', the leading one possibly 34 ('^').
std::string AlphaCode(int n)
{
    std::string last(1, getAlphaCaracter(n % 34));
    const int q = n / 34;
    // 34 is still written as a single leading '^': 1156 gives q = 34 and the code "^<". From 1190
    // on q passes 34 and is split again, giving "==<".
    if (q > 34) return AlphaCode(q) + last;
    if (q >= 1) return std::string(1, getAlphaCaracter(q)) + last;
    return last;
}

// One numeric field of a fixed layout. A short piece, a sign or a blank is
// not a number of the layout: the platform's conversion error.
int Piece(const std::string& s, int index, int count, const char* what)
{
    const std::string piece = Copy(s, index, count);
    // Checked before StrToInt, so that only plain digits of the full count reach it.
    if (static_cast<int>(piece.size()) != count || !AllDigits(piece))
        throw EConvertError("'" + s + "' is not a valid " + what);
    return StrToInt(piece);
}

using TVisited = std::set<std::pair<dev_t, ino_t>>;

void ListInto(const std::string& folder, const std::string& mascara, TStringList& list, bool listtotaldir,
              bool recursive, TVisited& visited)
{
    // An empty folder is read as the current one, but names are still joined to the empty prefix
    // and come out without "./".
    const std::string where = folder.empty() ? std::string(".") : folder;
    if (recursive) {
        // A symbolic link back to a folder above would otherwise make the
        // walk endless.
        struct stat st {};
        // stat follows links, so a link and its target share one device and inode pair. A folder
        // already seen ends this branch; if stat fails the walk goes on.
        if (::stat(where.c_str(), &st) == 0 && !visited.insert({st.st_dev, st.st_ino}).second) return;
    }
    for (const TFileEntry& e : ListFolder(where, mascara)) list.Add(listtotaldir ? folder + e.name : e.name);
    if (!recursive) return;
    // A second listing with "*" is needed because subfolders need not match the mask of the files.
    for (const TFileEntry& e : ListFolder(where, "*")) {
        // Names with an extension are taken for files, as the system always did.
        if (!e.isDirectory || !ExtractFileExt(e.name).empty()) continue;
        // The trailing delimiter is required, since names are simply appended to the folder.
        ListInto(folder + e.name + PathDelim, mascara, list, listtotaldir, recursive, visited);
    }
}

}  // namespace

// ---------------------------------------------------------------- numbers

double FM(double NUMERO, uint8_t CASADEC)
{
    // The mask fixes the number of decimals: "0" for none, "0.00" for two.
    std::string mask = "0";
    if (CASADEC > 0) mask += "." + std::string(CASADEC, '0');
    // The tiny addend carries values such as 2.675 (stored as 2.67499...)
    // over the half.
    return StrToFloat(FormatFloat(mask, NUMERO + 0.0000001));
}

// Rounding again after the product removes its binary noise: 0.29 * 100 is 28.999999999999996,
// which plain truncation would make 28 and llround makes 29.
int64_t Centavos(double Valor) { return std::llround(FM(Valor, 2) * 100); }

bool TemDuasCasasDecimais(double Valor)
{
    // 0.29 passes, because its product is off by some 4e-15; 12.345 gives 1234.5, half a cent
    // away, and does not.
    const double centavos = Valor * 100;
    // The noise of a binary fraction grows with the value; anything above a
    // millionth of a cent is a real digit.
    return std::fabs(centavos - std::round(centavos)) <= 1e-6 + std::fabs(centavos) * 1e-13;
}

int CasasDecimais(double Valor)
{
    // Written out with a fixed point (never in the exponent form "1E-5"),
    // at a precision past any digit a quantity or price has and short of
    // the noise of its binary fraction.
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.9f", std::fabs(Valor));
    std::string digitos = texto;
    const size_t ponto = digitos.find('.');
    // Infinity and NaN print without a point and count as no decimals.
    if (ponto == std::string::npos) return 0;
    // Only the fraction stays, and its trailing zeros go: 1.25 leaves "250000000", then "25", so
    // the answer is 2.
    digitos.erase(0, ponto + 1);
    while (!digitos.empty() && digitos.back() == '0') digitos.pop_back();
    return int(digitos.size());
}

std::vector<double> Rateio(double ValorARatear, const std::vector<double>& Parcelas)
{
    double total = 0;
    for (double p : Parcelas) total += p;
    // The first share divides by the total: 0/0 is an invalid operation, any
    // other part over zero a division by zero.
    if (total == 0)
        throw EMathError(Parcelas.empty() || Parcelas[0] == 0 ? "Invalid floating point operation"
                                                              : "Floating point division by zero");
    std::vector<double> result(Parcelas.size());
    double soma = 0;
    size_t maior = 0;
    for (size_t i = 0; i < Parcelas.size(); ++i) {
        result[i] = FM(Parcelas[i] / total * ValorARatear, 2);
        soma += result[i];
        // Strictly greater, so among equal shares the first one takes the leftover.
        if (result[i] > result[maior]) maior = i;
    }
    // Sums of doubles carry binary noise far below any decimal the system
    // keeps; the decimal form decides whether there is a difference.
    const double diferenca = RoundTo(ValorARatear - soma, 10);
    if (diferenca != 0) result[maior] = RoundTo(result[maior] + diferenca, 10);
    return result;
}

// Cuts decimals without rounding, by shortening the decimal text. Arithmetic would lose a unit to
// binary noise: truncating 0.29 * 100 gives 28, while the text "0.29" keeps its 29. The cut goes
// toward zero for negative values too.
double TruncVal(double Value, int Casas)
{
    // A negative count is treated as no decimals.
    if (Casas < 0) Casas = 0;
    const char sep = FormatSettings().DecimalSeparator;
    std::string s = FloatToStr(Value);
    const size_t e = s.find_first_of("Ee");
    if (e != std::string::npos) {
        const int exponent = StrToInt(s.substr(e + 1));
        if (exponent >= 0) return Value;  // 15 digits leave no decimals to cut
        std::string mantissa = s.substr(0, e);
        const bool negative = !mantissa.empty() && mantissa[0] == '-';
        std::string digits;
        for (char c : mantissa)
            if (IsDigit(c)) digits += c;
        // Rewrites the exponent form with a fixed point, so the cut below can count decimals:
        // 1.25E-5 has digits 125 and gets four zeros after the separator, 0.0000125.
        s = std::string(negative ? "-" : "") + "0" + sep + std::string(size_t(-exponent - 1), '0') + digits;
    }
    const size_t p = s.find(sep);
    if (p != std::string::npos) {
        // 12.349 with two decimals keeps 2 + 1 + 2 = 5 characters, "12.34". The min leaves a
        // shorter text as it is, without adding zeros.
        s.resize(std::min(s.size(), p + 1 + static_cast<size_t>(Casas)));
        // With no decimals kept the separator would be left at the end of the text.
        if (s.back() == sep) s.pop_back();
    }
    return StrToFloat(s);
}

// ------------------------------------------------------------------- text

std::string SomenteNumero(const std::string& pTexto)
{
    std::string out;
    // Going byte by byte is enough in UTF-8: every byte of a multi-byte character is 0x80 or above
    // and cannot pass for a digit.
    for (char c : pTexto)
        if (IsDigit(c)) out += c;
    return out;
}

std::string SomenteNumeroVirgula(const std::string& pTexto)
{
    std::string out;
    // Points are dropped, so "1.234,56" becomes "1234,56". Signs are kept wherever they stand.
    for (char c : pTexto)
        if (IsDigit(c) || c == ',' || c == '-' || c == '+') out += c;
    return out;
}

// Pieces count from 1. In "a;b;;c" piece 3 is empty and piece 5 does not exist; both give an empty
// text, so a caller cannot tell them apart.
std::string Split(const std::string& valor, char caracter, int index)
{
    if (index < 1) return {};
    size_t start = 0;
    for (int piece = 1;; ++piece) {
        const size_t end = valor.find(caracter, start);
        if (piece == index) return valor.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

std::string Centralizar(const std::string& pTexto, int TamanhoLihha)
{
    const std::string t = Trim(pTexto);
    const int len = Length(t);
    if (len > TamanhoLihha) return Copy(t, 1, std::max(TamanhoLihha, 0));
    // An odd blank goes to the right: "abc" in 8 gets 2 on the left and 3 on the right.
    const int left = (TamanhoLihha - len) / 2;
    return std::string(size_t(left), ' ') + t + std::string(size_t(TamanhoLihha - len - left), ' ');
}

std::string Formatar(const std::string& Texto, int TamanhoDesejado, bool AcrescentarADireita, char CaracterAcrescentar,
                     bool upperCase)
{
    const char c = CaracterAcrescentar;
    // Any fill character outside this set is replaced by a blank.
    const char fill = (c == '*' || c == '.' || c == '<' || IsDigit(c) || IsAsciiLetter(c)) ? c : ' ';
    const int width = std::max(TamanhoDesejado, 0);

    std::string plain;
    // Each character becomes exactly one ASCII byte, so from here on the size in bytes is the
    // width in columns. Accented letters come out as capitals even when upperCase is false.
    for (char32_t cp : Decode(Trim(Texto))) {
        if (cp >= 32 && cp <= 126) plain += static_cast<char>(cp);
        else if (cp == 0xD1 || cp == 0xF1)
            plain += 'N';
        else if (char p = PlainCapital(cp))
            plain += p;
        else
            plain += ' ';
    }
    const size_t len = plain.size();
    const size_t slack = len < size_t(width) ? size_t(width) - len : 0;
    std::string out;
    // The side being filled is also the side that is cut. Filling on the right keeps the start, so
    // "12345" in 3 gives "123"; filling on the left keeps the end, "345", and "7" filled with '0'
    // gives "007".
    if (AcrescentarADireita) out = plain.substr(0, size_t(width)) + std::string(slack, fill);
    else
        out = std::string(slack, fill) + plain.substr(len > size_t(width) ? len - size_t(width) : 0);
    return upperCase ? UpperCase(out) : out;
}

std::string Limpa(const std::string& pTexto, int Tamanho_Maximo, bool pUpperCase, bool pTrim, bool pRemovePIPE)
{
    std::u32string s = Decode(pUpperCase ? UpperCase(pTexto) : pTexto);
    for (char32_t& cp : s) {
        // The no-break space (0xA0) and the en dash (0x2013) become blanks along with line breaks
        // and apostrophes.
        if (cp == '\n' || cp == '\r' || cp == '\'' || cp == 0xA0 || cp == 0x2013) cp = ' ';
        else if (cp == '|') {
            if (pRemovePIPE) cp = ' ';
        } else if (cp == 0xAA || cp == 0xB0 || cp == 0xBA)
            cp = '.';
        else if (char p = PlainCapital(cp))
            cp = static_cast<char32_t>(p);
    }
    // The limit counts characters and is applied before trimming, so a blank left at the cut is
    // removed too and the result may be shorter.
    if (Tamanho_Maximo > 0 && s.size() > size_t(Tamanho_Maximo)) s.resize(size_t(Tamanho_Maximo));
    std::string out = Encode(s);
    return pTrim ? Trim(out) : out;
}

// Finds where to break a line, as a position counted from 1: the last blank within the first
// AtePos characters, AtePos + 1 when they hold none, or -1 when the text fits. "ABC DEF" at 5
// gives 4, and "ABCDEFG" at 5 gives 6.
int QuebraLinha(const std::string& TxtStr, int AtePos)
{
    const std::u32string s = Decode(TxtStr);
    if (s.size() <= size_t(std::max(AtePos, 0))) return -1;
    if (AtePos < 0) AtePos = 0;
    for (int i = AtePos; i >= 1; --i)
        if (s[size_t(i - 1)] == ' ') return i;
    return AtePos + 1;
}

// Places the punctuation by position alone, without checking the digits: 12345678901 becomes
// 123.456.789-01.
std::string formataCPF(const std::string& CPF)
{
    return Copy(CPF, 1, 3) + "." + Copy(CPF, 4, 3) + "." + Copy(CPF, 7, 3) + "-" + Copy(CPF, 10, 2);
}

// Also by position alone: 12345678000199 becomes 12.345.678/0001-99.
std::string formataCNPJ(const std::string& cnpj)
{
    return Copy(cnpj, 1, 2) + "." + Copy(cnpj, 3, 3) + "." + Copy(cnpj, 6, 3) + "/" + Copy(cnpj, 9, 4) + "-" +
           Copy(cnpj, 13, 2);
}

char getAlphaCaracter(int digito)
{
    // 34 is let through because AlphaCode may need it as a leading digit. The range runs from '<'
    // (60) to '^' (94).
    if (digito < 0 || digito > 34)
        throw Exception("Números para converter para alfabético só entre 0 e 33 " + IntToStr(digito));
    return static_cast<char>(60 + digito);
}

// Writes a number in five characters when it is from 0 up: 42 gives "00042", 100000 gives "#<<<<"
// and 101190 gives "#<==<". The '#' keeps the two forms apart.
std::string PDVToStr(int intNumero)
{
    if (intNumero <= 99999) {
        // Widened to 64 bits so that negating the smallest int does not overflow.
        const int64_t v = intNumero;
        std::string digits = std::to_string(v < 0 ? -v : v);
        if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
        return (v < 0 ? "-" : "") + digits;
    }
    std::string code = AlphaCode(intNumero - 100000);
    if (code.size() < 4) code.insert(0, 4 - code.size(), '<');
    else
        code = code.substr(code.size() - 4);
    return "#" + UpperCase(code);
}

// ------------------------------------------------------ validation, dates

bool ValidaCpfCgc(const std::string& pCpfCgc)
{
    const std::string digits = SomenteNumero(pCpfCgc);
    // A text without digits counts as valid, so an unfilled field passes; callers that need a
    // number must check for it.
    if (digits.empty()) return true;
    if (digits.size() == 14) return ValidaCgc(digits);
    if (digits.size() == 11) return ValidaCpf(digits);
    return false;
}

bool ValidaCpf(const std::string& Cpf)
{
    std::string s = Cpf;
    // Zeros are filled in on the left, so "191" is checked as 00000000191. An empty text becomes
    // all zeros and is refused below.
    if (s.size() < 11) s.insert(0, 11 - s.size(), '0');
    if (s.size() != 11 || !AllDigits(s) || s == "00000000000") return false;
    // Weights 10 down to 2, then 11 down to 2: from the right they never wrap.
    const std::string_view v = s;
    return Modulo11CheckDigit(v.substr(0, 9), 2, 11) == s[9] - '0' &&
           Modulo11CheckDigit(v.substr(0, 10), 2, 11) == s[10] - '0';
}

bool ValidaCgc(const std::string& Cgc)
{
    if (Cgc.empty()) return true;
    std::string s = Cgc.substr(0, 14);
    // Here the zeros go on the right and excess characters are cut, unlike in ValidaCpf. The
    // punctuation must be gone already, or AllDigits refuses the text.
    if (s.size() < 14) s.append(14 - s.size(), '0');
    if (!AllDigits(s)) return false;
    const std::string_view v = s;
    // The second check digit is worked out over 13 digits, the first check digit included.
    return Modulo11CheckDigit(v.substr(0, 12)) == s[12] - '0' && Modulo11CheckDigit(v.substr(0, 13)) == s[13] - '0';
}

TDateTime StrToDateTimeForaDoPadrao(const std::string& sValor, const std::string& sFormato)
{
    // The layout name is matched in any letter case.
    const std::string f = UpperCase(sFormato);
    const char* d = "date";
    const char* t = "time";
    const char* dt = "date and time";
    // Positions count from 1: "20240315" splits into 2024, 03 and 15. Only the pieces named are
    // read, so text after them is ignored.
    if (f == "YYYYMMDD") return EncodeDate(Piece(sValor, 1, 4, d), Piece(sValor, 5, 2, d), Piece(sValor, 7, 2, d));
    if (f == "HHMMSS") return EncodeTime(Piece(sValor, 1, 2, t), Piece(sValor, 3, 2, t), Piece(sValor, 5, 2, t), 0);
    if (f == "DD/MM/YYYY") return StrToDate(sValor);
    if (f == "YYYYMMDDHHMMSS")
        return EncodeDateTime(Piece(sValor, 1, 4, dt), Piece(sValor, 5, 2, dt), Piece(sValor, 7, 2, dt),
                              Piece(sValor, 9, 2, dt), Piece(sValor, 11, 2, dt), Piece(sValor, 13, 2, dt), 0);
    // The year comes last in this layout: "15032024" takes it from position 5.
    if (f == "DDMMYYYY") return EncodeDate(Piece(sValor, 5, 4, d), Piece(sValor, 3, 2, d), Piece(sValor, 1, 2, d));
    throw Exception("Formato não tratado em uFuncoesUtes.StrToDateForaDoPadrao(" + sFormato + ")");
}

// ------------------------------------------------------ files, processes

void ListarArquivos(const std::string& diretorioInicial, const std::string& mascara, TStringList& listtemp2,
                    bool listtotaldir, bool recursive)
{
    // ListInto joins names straight to the folder, so the delimiter is added here; an empty folder
    // stays empty and the names come out bare.
    const std::string folder =
        diretorioInicial.empty() ? std::string() : IncludeTrailingPathDelimiter(diretorioInicial);
    // Fresh for each call, so a later listing visits the same folders again.
    TVisited visited;
    ListInto(folder, mascara, listtemp2, listtotaldir, recursive, visited);
}

// Splits at blanks and tabs outside double quotes and drops the quotes. Quotes may open inside a
// word, so a"b c"d is the single argument ab cd. There is no escape for a quote, and one left open
// runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, inArg = false;
    for (char c : CommandLine) {
        if (c == '"') {
            inQuotes = !inQuotes;
            // Marks an argument even if nothing follows, so that "" yields an empty one instead of
            // vanishing.
            inArg = true;
            continue;
        }
        if (!inQuotes && (c == ' ' || c == '\t')) {
            if (inArg) {
                args.push_back(current);
                current.clear();
                inArg = false;
            }
            continue;
        }
        current += c;
        inArg = true;
    }
    if (inArg) args.push_back(current);
    return args;
}

std::string GetDosOutput(const std::vector<std::string>& argv, const std::string& Work, int /*pShowWindow*/,
                         std::chrono::milliseconds timeLimit)
{
    if (argv.empty() || argv[0].empty()) throw Exception("Não foi possível executar : linha de comando vazia");
    const TProcessResult r = RunProcess(argv, Work, timeLimit);
    // The program's output is taken as 8-bit text and converted to UTF-8 for the caller.
    return AnsiToUtf8(r.output);
}

std::string GetDosOutput(const std::string& CommandLine, const std::string& Work, int pShowWindow,
                         std::chrono::milliseconds timeLimit)
{
    return GetDosOutput(SplitCommandLine(CommandLine), Work, pShowWindow, timeLimit);
}

// ------------------------------------------------------------ TFuncoesUteis

std::unique_ptr<TStringList> TFuncoesUteis::QuebraFrase(const std::string& texto, int tamanhoLinha)
{
    auto lines = std::make_unique<TStringList>();
    if (tamanhoLinha < 1) {
        // No width to wrap to: the text stays whole.
        if (!texto.empty()) lines->Add(texto);
        return lines;
    }
    std::u32string rest = Decode(texto);
    const size_t width = size_t(tamanhoLinha);
    while (!rest.empty()) {
        if (rest.size() <= width) {
            lines->Add(Encode(rest));
            break;
        }
        // One character more than the width is passed, so QuebraLinha finds the text too long and
        // cannot answer -1.
        int p = QuebraLinha(Encode(rest.substr(0, width + 1)), tamanhoLinha);
        // A blank only at the very start would give an empty line and no
        // progress: such a word is cut at the width.
        if (p <= 1) p = tamanhoLinha + 1;
        // The line ends before the blank, which stays at the head of the rest. "ABC DEF" at width
        // 5 breaks at p = 4 into "ABC" and " DEF", and the lines joined together give the text
        // back.
        lines->Add(Encode(rest.substr(0, size_t(p - 1))));
        rest.erase(0, size_t(p - 1));
    }
    return lines;
}

void TFuncoesUteis::CriaTxt(const std::string& Path, const std::string& TXT)
{
    try {
        // A failed write is swallowed, so logging cannot stop the work that called it; the caller
        // is not told either.
        AppendLine(Path, TXT, true);
    } catch (...) {
    }
}

void TFuncoesUteis::CriaLog(const std::string& pMsg)
{
    // The name carries no folder, so the log file is looked for by a relative path.
    CriaTxt(UpperCase(ProgramName()) + ".Log", FormatDateTime("dd/mm/yyyy hh:mm:ss", Now()) + " -> " + pMsg);
}

std::string TFuncoesUteis::getSystem_Name()
{
    // The program name already comes without its extension here.
    return Trim(UpperCase(ProgramName()));
}

std::string TFuncoesUteis::GetIni(const std::string& Sessao, const std::string& Variavel, const std::string& Default,
                                  const std::string& FileName)
{
    // The file is opened anew for each value read, so edits to it show up on the next call.
    TIniFile ini(FileName);
    return ini.ReadString(Sessao, Variavel, Default);
}
