/*
 * Builds, checks and takes apart the access keys of fiscal documents, validates registration
 * numbers and official codes, looks up municipalities, and cuts signatures, identifiers and whole
 * notes out of XML text. Keys are mostly reduced to digits and capital letters first and then
 * sliced by 1-based positions, so GerarChaveAcesso and the functions that extract a field must
 * agree on one layout. The XML tools scan the text instead of building a tree, because a signed
 * group has to come out with the same bytes. TDocumentosNFe does this step by step: it keeps its
 * position and the open namespace declarations between calls and hands out one note at a time.
 */
#include "nfe/xml/ZUZuDFeUtil.h"

#include "platform/uBase64Codec.h"
#include "platform/uCheckDigit.h"
#include "platform/uDocumentValidators.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uStateRegistration.h"
#include "platform/uSysUtils.h"
#include "platform/uTimeZones.h"

#include "nfe/model/pcnConversao.h"
#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuIBGE.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <set>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string OnlyDigits(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (IsDigit(c)) out += c;
    return out;
}

// The characters of an access key: its digits and the upper-case letters an
// alphanumeric CNPJ puts in the issuer's place.
std::string KeyChars(const std::string& s)
{
    // Lower-case letters are dropped, not converted, so a document number that may contain them
    // has to be put in upper case first, as GerarChaveAcesso does.
    std::string out;
    for (char c : s)
        if (IsDigit(c) || (c >= 'A' && c <= 'Z')) out += c;
    return out;
}

std::string OnlyAlphaNum(const std::string& s)
{
    std::string out;
    // The cast is needed because std::isalnum is undefined for negative values, which accented
    // bytes would give where char is signed.
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out;
}

// 1-based slice of a text; shorter (or empty) when the text ends first.
std::string Slice(const std::string& s, size_t from, size_t count)
{
    if (from < 1 || from > s.size()) return {};
    return s.substr(from - 1, count);
}

// The integer of a slice of digits; 0 when it is no number.
int SliceInt(const std::string& s, size_t from, size_t count)
{
    const std::string piece = Slice(s, from, count);
    // The digits are tested before the conversion so that a sign or a blank within the slice gives
    // 0 and is not interpreted as part of a number.
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), IsDigit)) return 0;
    return StrToIntDef(piece, 0);
}

// Decimal digits of value left-padded with zeros to width; a longer text
// keeps its left-most characters.
std::string FixedText(const std::string& text, size_t width)
{
    std::string s = text;
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s.substr(0, width);
}

// Gives a field of exact width: 7 in width 3 becomes "007", and 1234 in width 3 becomes "123". The
// layout of the key depends on no field ever being wider or narrower.
std::string Fixed(int64_t value, size_t width) { return FixedText(std::to_string(value), width); }

int TwoDigitYear() { return YearOf(Now()) % 100; }

// Built on the first call and shared afterwards. ValidarCodigoPais looks here before it tries the
// check digit, so a listed code is accepted whatever its last digit is.
const std::set<int>& CountryCodes()
{
    static const std::set<int> codes = {
        9946, 132,  7560, 175,  230,  370,  400,  418,  434,  477,  531,  590,  639,  647,  655,  698,  728,
        736,  779,  809,  9950, 817,  833,  850,  876,  884,  2291, 906,  973,  990,  981,  1015, 1058, 1082,
        1112, 310,  1155, 1198, 1279, 1457, 1414, 1490, 1511, 1546, 1376, 1538, 7889, 1589, 1600, 1635, 5118,
        7412, 1651, 1694, 1732, 1775, 8885, 1830, 1872, 1902, 1937, 1961, 1988, 1953, 1996, 2003, 2321, 7838,
        2356, 2402, 6874, 2445, 2399, 2437, 2470, 2461, 2453, 2496, 2518, 7544, 2534, 2550, 2593, 8702, 2674,
        2712, 1619, 2755, 2810, 2852, 2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 1504, 3379, 3255,
        3298, 3344, 3310, 3417, 3450, 3514, 3557, 3573, 3611, 3654, 3727, 3697, 3751, 3794, 3832, 3867, 3913,
        3999, 1508, 3964, 4030, 4111, 4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499,
        4502, 4525, 4553, 4588, 4618, 4642, 4677, 3595, 4723, 4740, 4766, 4774, 4855, 4880, 4885, 4936, 930,
        4995, 4901, 5053, 4944, 4952, 4979, 4985, 5010, 5070, 5088, 5177, 5215, 5258, 5282, 5312, 5355, 5380,
        5428, 5487, 5568, 9970, 5665, 5738, 5754, 5780, 5800, 5452, 5762, 5860, 5894, 5932, 5991, 6033, 6114,
        6076, 9903, 6238, 6254, 6289, 6408, 6475, 6602, 6700, 6750, 6769, 6858, 6781, 6777, 6904, 6912, 6971,
        7102, 7153, 6955, 6980, 6998, 699,  7005, 7200, 7056, 7285, 7358, 7370, 7315, 7447, 7480, 7501, 7595,
        7600, 7641, 7676, 7706, 7722, 7765, 7803, 7919, 7820, 7951, 8001, 8109, 8052, 8150, 8206, 8230, 8249,
        8273, 8281, 8311, 8338, 8451, 8478, 5517, 8486, 8508, 8583, 8630, 8664, 8737, 8907, 6653, 8958,
    };
    return codes;
}

const std::set<int>& ServiceList()
{
    static const std::set<int> items = {
        101,  102,  103,  104,  105,  106,  107,  108,  201,  302,  303,  304,  305,  401,  402,  403,  404,  405,
        406,  407,  408,  409,  410,  411,  412,  413,  414,  415,  416,  417,  418,  419,  420,  421,  422,  423,
        501,  502,  503,  504,  505,  506,  507,  508,  509,  601,  602,  603,  604,  605,  701,  702,  703,  704,
        705,  706,  707,  708,  709,  710,  711,  712,  713,  716,  717,  718,  719,  720,  721,  722,  801,  802,
        901,  902,  903,  1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1101, 1102, 1103, 1104, 1201,
        1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, 1215, 1216, 1217, 1302, 1303,
        1304, 1305, 1401, 1402, 1403, 1404, 1405, 1406, 1407, 1408, 1409, 1410, 1411, 1412, 1413, 1501, 1502, 1503,
        1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511, 1512, 1513, 1514, 1515, 1516, 1517, 1518, 1601, 1701, 1702,
        1703, 1704, 1705, 1706, 1708, 1709, 1710, 1711, 1712, 1713, 1714, 1715, 1716, 1717, 1718, 1719, 1720, 1721,
        1722, 1723, 1724, 1801, 1901, 2001, 2002, 2003, 2101, 2201, 2301, 2401, 2501, 2502, 2503, 2504, 2601, 2701,
        2801, 2901, 3001, 3101, 3201, 3301, 3401, 3501, 3601, 3701, 3801, 3901, 4001,
    };
    return items;
}

uint32_t RandomBelow(uint32_t bound)
{
    // Rejection sampling keeps every value equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        uint32_t r = 0;
        // A failed draw raises an exception; going on would use the zero in r as if it were
        // random.
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
            throw EZUZuDFeException("Falha ao gerar número aleatório");
        // With bound 10 the limit is 4294967290, so the six highest values of r are drawn again
        // and each remainder from 0 to 9 is left with the same number of sources. The bound must
        // not be zero.
        if (r < limit) return r % bound;
    }
}

}  // namespace

// ------------------------------------------------------------- access key

std::string GerarChaveAcesso(int AUF, const std::string& ACNPJCPF, int ASerie, int ASiteAutorizacao, int AModelo,
                             int ACodigo, int ATipoEmissao, int ANumero, TDateTime ADataEmissao)
{
    // A code of 0 or -1 asks for a random one, a lower value gives code 0, and a positive code is
    // used as passed.
    int codigo = ACodigo;
    if (codigo == -1 || codigo == 0) codigo = GerarCodigoDFe(ANumero, 8);
    else if (codigo < -1)
        codigo = 0;

    const std::string uf = pcnConversao::CUFtoUF(AUF);
    // The key holds the year and month in the issuer's own time. Close to midnight at the end of a
    // month the zone can change the month, so the date is adjusted before it is formatted; a state
    // code with no known abbreviation leaves it as passed.
    const TDateTime emissao = uf.empty() ? ADataEmissao : AjustarDataHoraParaUF(ADataEmissao, uf);

    // The widths 2, 4, 14, 2, 3, 9 and 1 add up to 35 characters. An 11-digit CPF gets three zeros
    // in front to fill the 14 places, which is why ExtrairCNPJCPFChaveAcesso looks for it from
    // position 10.
    std::string chave = Fixed(AUF, 2) + FormatDateTime("yymm", emissao) + FixedText(KeyChars(UpperCase(ACNPJCPF)), 14) +
                        Fixed(AModelo, 2) + Fixed(ASerie, 3) + Fixed(ANumero, 9) + Fixed(ATipoEmissao, 1);
    // Both branches add eight characters, either the code alone or one digit for the site and
    // seven for the code. That makes 43, the length GerarDigito insists on.
    if (ASiteAutorizacao < 0) chave += Fixed(codigo, 8);
    else
        chave += Fixed(ASiteAutorizacao, 1) + Fixed(codigo, 7);
    int digito = 0;
    GerarDigito(digito, chave);
    return chave + char('0' + digito);
}

int GerarCodigoDFe(int ANumero, int ADigitos)
{
    int64_t nines = 0;
    // Builds the largest number of that width, stopping at nine digits so that the result fits an
    // int. With 8 digits it is 99999999, and the draw below runs from 0 to 99999998.
    for (int i = 0; i < ADigitos && i < 9; ++i) nines = nines * 10 + 9;
    if (nines < 1) return 0;
    for (;;) {
        const int code = int(RandomBelow(uint32_t(nines)));
        // Draws again until the code passes the same rule that ValidarCodigoDFe offers to callers,
        // so a generated code is not one that the check would refuse.
        if (ValidarCodigoDFe(code, ANumero, ADigitos)) return code;
    }
}

bool ValidarCodigoDFe(int ACodigo, int ANumero, int ADigitos)
{
    // The code must not reveal the document number, so equality is refused for each width. The
    // tests that follow apply to codes of 7 or 8 digits.
    if (ACodigo == ANumero) return false;
    if (ADigitos != 7 && ADigitos != 8) return true;
    if (ACodigo == 0) return false;
    // Refuses a code made of one repeated digit: for 8 digits, 11111111 up to 99999999.
    for (int d = 1; d <= 9; ++d)
        if (ACodigo == StrToInt(std::string(size_t(ADigitos), char('0' + d)))) return false;
    // Two rounds of the digits, so that a sequence may wrap around: start 0 gives 12345678, start
    // 8 gives 90123456, and start 9 gives 01234567, which is compared as 1234567.
    const std::string cycle = "12345678901234567890";
    for (int start = 0; start < 10; ++start)
        if (ACodigo == StrToInt(cycle.substr(size_t(start), size_t(ADigitos)))) return false;
    return true;
}

bool GerarDigito(int& ADigito, const std::string& AChave)
{
    const std::string chave = KeyChars(AChave);
    // Takes the key without its last digit. For another length it answers false and leaves ADigito
    // as it was, so callers have to set a starting value or test the result.
    if (chave.size() != 43) return false;
    ADigito = Modulo11CheckDigit(chave);
    return true;
}

bool ValidarChave(const std::string& AChave)
{
    try {
        const std::string chave = KeyChars(AChave);
        // Letters are allowed inside the key but the check digit itself must be numeric, because
        // it is turned into a number below. Spaces and punctuation have already been removed, so a
        // formatted key is accepted.
        if (chave.size() != 44 || !IsDigit(chave[43])) return false;
        int digito = 0;
        if (!GerarDigito(digito, chave.substr(0, 43)) || digito != chave[43] - '0') return false;
        // The check digit alone does not prove the content, so the state, the year and month, and
        // the issuer's document are tested as well.
        if (!ValidarCodigoUF(SliceInt(chave, 1, 2))) return false;
        if (!ValidarAAMM(Slice(chave, 3, 4))) return false;
        const std::string emitente = ExtrairCNPJCPFChaveAcesso(chave);
        // The extraction returns 11 characters for a CPF and 14 for a CNPJ, so the length is
        // enough to choose the validator.
        return emitente.size() == 11 ? ValidarCPF(emitente) : ValidarCNPJ(emitente);
    } catch (...) {
        return false;
    }
}

// Slices the text as it is passed, without removing separators, so the positions are right just
// for a bare key. Most callers here clean the key before calling.
std::string ExtrairModeloChaveAcesso(const std::string& AChave) { return Slice(AChave, 21, 2); }

int ExtrairUFChaveAcesso(const std::string& AChave) { return SliceInt(KeyChars(AChave), 1, 2); }

std::string ExtrairCNPJCPFChaveAcesso(const std::string& AChave)
{
    const std::string modelo = ExtrairModeloChaveAcesso(AChave);
    const bool mine = modelo == "55" || modelo == "57" || modelo == "58" || modelo == "65";
    const std::string chave = mine ? AChave : KeyChars(AChave);
    bool cpf = false;
    // The key has no mark that says CPF, so it is inferred. For models 55 and 65 with emission
    // type 3 the fifth digit of the document number decides, where "2" means CPF; for other types
    // a series from 910 to 969 does. Series 920 on model 55 therefore gives a CPF.
    if (modelo == "55" || modelo == "65") {
        const int tpEmis = SliceInt(chave, 35, 1);
        const int serie = SliceInt(chave, 23, 3);
        cpf = tpEmis == 3 ? Slice(chave, 30, 1) == "2" : (serie >= 910 && serie <= 969);
    } else if (modelo == "57") {
        cpf = SliceInt(chave, 35, 1) == 3;
    } else if (modelo == "58") {
        const int serie = SliceInt(chave, 23, 3);
        cpf = serie >= 920 && serie <= 969;
    }
    // A CPF sits at the right of the 14-character field, so the slice starts three places later to
    // leave out the padding zeros.
    return cpf ? Slice(chave, 10, 11) : Slice(chave, 7, 14);
}

int ExtrairSerieChaveAcesso(const std::string& AChave)
{
    const std::string chave = KeyChars(AChave);
    // Model 59 uses nine places from position 23 where the other models have a three-digit series
    // followed by the document number.
    return ExtrairModeloChaveAcesso(chave) == "59" ? SliceInt(chave, 23, 9) : SliceInt(chave, 23, 3);
}

int ExtrairCodigoChaveAcesso(const std::string& AChave)
{
    const std::string chave = KeyChars(AChave);
    // Below 22 characters the model cannot be read in full, and without it the place of the code
    // is unknown.
    if (chave.size() < 22) return 0;
    const std::string modelo = Slice(chave, 21, 2);
    if (modelo == "59") return SliceInt(chave, 38, 6);
    // In these models position 36 belongs to the authorising site, so the code has seven digits
    // from 37, matching the branch of GerarChaveAcesso that takes a site. Other models, apart from
    // 59, use all eight from 36.
    if (modelo == "62" || modelo == "66" || modelo == "99") return SliceInt(chave, 37, 7);
    return SliceInt(chave, 36, 8);
}

int ExtrairTipoEmissaoChaveAcesso(const std::string& AChave)
{
    const std::string chave = KeyChars(AChave);
    // Model 59 has no emission type in its key, and position 35 belongs to another field there, so
    // 0 is returned.
    return ExtrairModeloChaveAcesso(chave) == "59" ? 0 : SliceInt(chave, 35, 1);
}

int ExtrairDigitoChaveAcesso(const std::string& AChave)
{
    const std::string digits = OnlyDigits(AChave);
    // Takes the last digit of the text, whatever its length, and 0 when there is none. It does not
    // test whether that digit is correct; ValidarChave does.
    return digits.empty() ? 0 : digits.back() - '0';
}

std::string FormatarChaveAcesso(const std::string& AChave)
{
    const std::string chave = KeyChars(AChave);
    std::string out;
    // Cuts groups of four, so a full key of 44 characters becomes eleven groups. A shorter text
    // ends in an incomplete group, with no space after it.
    for (size_t i = 0; i < chave.size(); i += 4) {
        if (!out.empty()) out += ' ';
        out += chave.substr(i, 4);
    }
    return out;
}

std::string FormatarNumeroDocumentoFiscal(const std::string& AValor)
{
    // "1234" is padded to "000001234" and returned as "000.001.234". A text longer than nine
    // characters keeps its first nine.
    const std::string n = FixedText(Trim(AValor), 9);
    return n.substr(0, 3) + "." + n.substr(3, 3) + "." + n.substr(6, 3);
}

// --------------------------------------------------------------- validators

bool ValidarUF(const std::string& AUF)
{
    // The comparison is exact, so the abbreviation must be in upper case and without blanks. "EX"
    // is accepted beside the states.
    static const std::set<std::string> ufs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                              "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RJ", "RN",
                                              "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
    return ufs.count(AUF) > 0;
}

bool ValidarCodigoUF(int AUF)
{
    return (AUF >= 11 && AUF <= 17) || (AUF >= 21 && AUF <= 29) || (AUF >= 31 && AUF <= 33) || AUF == 35 ||
           (AUF >= 41 && AUF <= 43) || (AUF >= 50 && AUF <= 53) || AUF == 90 || AUF == 91;
}

bool ValidarMunicipio(int AMunicipio)
{
    if (AMunicipio == 9999999) return true;
    // Codes issued with a check digit that breaks the rule.
    static const int excecoes[] = {2201919, 2202251, 2201988, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962};
    // Compared without the last digit, so that for these municipalities just the listed code
    // passes and the one with the regular check digit is refused.
    for (int e : excecoes)
        if (AMunicipio / 10 == e / 10) return AMunicipio == e;
    if (AMunicipio < 1000000 || AMunicipio > 9999999) return false;
    const std::string s = std::to_string(AMunicipio);
    if (!ValidarCodigoUF(SliceInt(s, 1, 2)) || s.substr(2, 4) == "0000") return false;
    // The first six digits are weighted 1 and 2 in turn and a two-digit product counts as the sum
    // of its digits. For 3550308 this gives 3 + 1 + 5 + 0 + 3 + 0 = 12, and the distance to the
    // next ten is 8, the last digit.
    int sum = 0;
    for (size_t i = 0; i < 6; ++i) {
        const int p = (s[i] - '0') * (i % 2 == 0 ? 1 : 2);
        sum += p / 10 + p % 10;
    }
    return (10 - sum % 10) % 10 == s[6] - '0';
}

int ValidarCodigoPais(int ACodigo)
{
    // Three answers are possible: 1 for a listed code, 0 for an unlisted one whose check digit
    // fits, and -1 for the rest.
    if (CountryCodes().count(ACodigo)) return 1;
    if (ACodigo < 0 || ACodigo > 9999) return -1;
    const std::string s = Fixed(ACodigo, 4);
    // The first three digits are weighted 4, 3 and 2. Code 19 becomes "0019", its sum is 2 and 11
    // - 2 gives 9, its last digit, so it is answered with 0. A remainder of 0 or 1 calls for the
    // digit 0.
    const int r = WeightedSum(s, {4, 3, 2}) % 11;
    const int d = s[3] - '0';
    if (d == 11 - r || (r < 2 && d == 0)) return 0;
    return -1;
}

// The platform function returns the text of an error, so an empty text means valid. The CNPJ, CPF
// and GTIN checks below follow the same convention.
bool ValidarIE(const std::string& AIE, const std::string& AUF) { return StateRegistrationError(AIE, AUF).empty(); }

bool ValidarISUF(const std::string& AISUF)
{
    const std::string s = OnlyDigits(AISUF);
    if (s.size() <= 8) return false;
    int d = 11 - WeightedSum(s, {9, 8, 7, 6, 5, 4, 3, 2, 1}) % 11;
    if (d >= 10) d = 0;
    return d == s[8] - '0';
}

bool ValidaRE(const std::string& ARE)
{
    if (ARE.empty() || ARE == "000000000000") return true;
    if (ARE.size() != 12 || !ValidarNumeros(ARE)) return false;
    const int ano = SliceInt(ARE, 1, 2);
    const int serie = SliceInt(ARE, 10, 3);
    // The year in the first two digits may differ from the current one by at most one, so the same
    // number can pass today and fail in a later year.
    return std::abs(ano - TwoDigitYear()) <= 1 && serie >= 1 && serie <= 999;
}

bool ValidaDrawback(const std::string& ADrawback)
{
    std::string s = OnlyDigits(ADrawback);
    // The longer form has two extra digits in front. Dropping them leaves the nine-digit form,
    // whose first two digits are compared with the current year.
    if (s.size() == 11) s = s.substr(2, 9);
    if (s.size() != 9) return false;
    if (std::abs(SliceInt(s, 1, 2) - TwoDigitYear()) > 2) return false;
    return Modulo11CheckDigit(std::string_view(s).substr(0, 8)) == s[8] - '0';
}

bool ValidaRECOPI(const std::string& ARECOPI)
{
    const std::string s = OnlyDigits(ARECOPI);
    if (s.size() != 20) return false;
    const std::string_view v = s;
    // The last two digits are both check digits. The first covers the 18 digits before it, and the
    // second covers those 18 and the first check digit, so their order matters.
    return Modulo11CheckDigit(v.substr(0, 18), 1, 18) == s[18] - '0' &&
           Modulo11CheckDigit(v.substr(0, 19), 1, 18) == s[19] - '0';
}

bool ValidaNVE(const std::string& ANVE)
{
    // Two letters followed by four digits, such as "AB1234". The length is tested first, so the
    // accesses by index stay inside the text.
    return ANVE.size() == 6 && std::isalpha(static_cast<unsigned char>(ANVE[0])) &&
           std::isalpha(static_cast<unsigned char>(ANVE[1])) && ValidarNumeros(ANVE.substr(2));
}

bool ValidarAAMM(const std::string& AAAMM)
{
    // Requires exactly four digits before slicing. The year is not restricted, but the month must
    // run from 01 to 12, so "2613" is refused.
    if (AAAMM.size() != 4 || !ValidarNumeros(AAAMM)) return false;
    const int mes = SliceInt(AAAMM, 3, 2);
    return mes >= 1 && mes <= 12;
}

bool ValidarMod(int AModelo, double AVersao) { return AVersao >= 4.0 ? (AModelo == 1 || AModelo == 2) : AModelo == 1; }

bool ValidarCListServ(int ACListServ) { return ServiceList().count(ACListServ) > 0; }

bool ValidarNumeros(const std::string& ATexto)
{
    // An empty text is not a number here; std::all_of alone would accept it.
    return !ATexto.empty() && std::all_of(ATexto.begin(), ATexto.end(), IsDigit);
}

bool ValidarCNPJ(const std::string& ACNPJ) { return CNPJError(OnlyAlphaNum(ACNPJ)).empty(); }
bool ValidarCPF(const std::string& ACPF) { return CPFError(OnlyAlphaNum(ACPF)).empty(); }

bool ValidarCNPJouCPF(const std::string& ADocumento)
{
    const std::string d = OnlyAlphaNum(ADocumento);
    // Eleven characters select the CPF rule; any other length goes to the CNPJ check, which gives
    // the verdict on it.
    return d.size() == 11 ? ValidarCPF(d) : ValidarCNPJ(d);
}

bool ValidarGTIN(const std::string& AGTIN) { return GTINError(AGTIN).empty(); }
bool ValidarPrefixoGTIN(const std::string& AGTIN) { return GTINPrefixError(AGTIN).empty(); }

// ---------------------------------------------------- municipality look-up

namespace {

// Returns the one table that both look-ups share, after pointing its cache file at the requested
// folder. The file name already set is kept, and the folder remains in force after the call.
TZUZuIBGE& TabelaEm(const std::string& AArquivoPasta)
{
    TZUZuIBGE& tabela = GetZUZuIBGE();
    std::string pasta = AArquivoPasta.empty() ? ProgramFolder() : AArquivoPasta;
    if (!pasta.empty() && pasta.back() != '/') pasta += '/';
    std::string nome = ExtractFileName(tabela.CacheArquivo);
    if (nome.empty()) nome = kArquivoMunicipiosPadrao;
    tabela.CacheArquivo = pasta + nome;
    return tabela;
}

}  // namespace

std::string ObterNomeMunicipio(int AcMun, std::string& AUF, const std::string& AArquivoPasta, bool ALevantarExcecao)
{
    // Cleared before the first return, so a caller that passes in an old state does not mistake it
    // for the result of a failed search.
    AUF.clear();
    // The first two of the seven digits are the state: 3550308 / 100000 gives 35. An impossible
    // state ends the search before the table is touched.
    if (!ValidarCodigoUF(AcMun / 100000)) return {};
    try {
        const auto cidades = TabelaEm(AArquivoPasta).BuscarPorCodigo(AcMun);
        if (cidades.empty()) return {};
        AUF = cidades.front().UF;
        return cidades.front().Municipio;
    } catch (const std::exception& e) {
        // The flag covers failures of the table itself. A code that is not found is no failure and
        // gives empty texts in either case.
        if (ALevantarExcecao) throw EZUZuDFeException(e.what());
        return {};
    }
}

int ObterCodigoMunicipio(const std::string& AxMun, const std::string& AxUF, const std::string& AArquivoPasta)
{
    try {
        const auto cidades = TabelaEm(AArquivoPasta).BuscarPorNome(AxMun, AxUF, false);
        // Here 0 stands both for a name that is not found and for a table that could not be read,
        // as the function has no way to raise the difference.
        return cidades.empty() ? 0 : cidades.front().CodMunicipio;
    } catch (const std::exception&) {
        return 0;
    }
}

// -------------------------------------------------------------------- misc

std::string CalcularHashCSRT(const std::string& ACSRT, const std::string& AChave)
{
    // The hash depends on the exact bytes, so the order, token first and key second, and the
    // conversion from UTF-8 must not change.
    const std::string data = Utf8ToAnsi(ACSRT + AChave);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    // The 20 raw bytes of the digest are encoded, not their hexadecimal text, which gives 28
    // characters.
    return EncodeBase64(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string ExecutarAjusteTagNro(bool ACorrigirNumero, const std::string& ANro)
{
    const std::string nro = Trim(ANro);
    // With the flag set "5" becomes "005", while "12A" and an empty text stay as they are. Blanks
    // around the text are removed even without the flag.
    if (ACorrigirNumero && ValidarNumeros(nro) && nro.size() < 3) return std::string(3 - nro.size(), '0') + nro;
    return nro;
}

// ---------------------------------------------------------- XML text tools

bool XmlEstaAssinado(const std::string& AXML)
{
    // Searches the raw text without parsing, so it also answers for a document that is not well
    // formed. The mark is in lower case because each character is lowered before it is compared.
    const std::string_view marca = "signature";
    const auto igual = [&](size_t p) {
        for (size_t i = 0; i < marca.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(AXML[p + i])) != marca[i]) return false;
        return true;
    };
    for (size_t p = 1; p + marca.size() <= AXML.size(); ++p) {
        if (AXML[p - 1] == '<' && igual(p)) return true;
        if (AXML[p - 1] != ':' || !igual(p)) continue;
        // "<prefix:signature": the prefix is a name that a '<' opens.
        size_t q = p - 1;
        // Walks back over the prefix. In "<ds:Signature" it passes "ds" and stops at the '<',
        // which confirms a tag; a blank, a '>' or another colon means that the word stood
        // elsewhere.
        while (q > 0 && !std::isspace(static_cast<unsigned char>(AXML[q - 1])) && AXML[q - 1] != '<' &&
               AXML[q - 1] != '>' && AXML[q - 1] != ':')
            --q;
        if (q + 1 < p && q > 0 && AXML[q - 1] == '<') return true;
    }
    return false;
}

// Builds the skeleton of a signature, leaving the digest, the signature value and the certificate
// empty. IdSignature and IdSignatureValue are put directly behind the element names, so each must
// be empty or a complete attribute with its leading space.
std::string SignatureElement(const std::string& URI, bool AddX509Data, const std::string& IdSignature, TSSLDgst Digest,
                             const std::string& IdSignatureValue)
{
    const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    std::string signatureMethod, digestMethod;
    switch (Digest) {
    case dgstSHA256:
        signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        digestMethod = "http://www.w3.org/2001/04/xmlenc#sha256";
        break;
    case dgstSHA512:
        signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        digestMethod = "http://www.w3.org/2001/04/xmlenc#sha512";
        break;
    // A value other than the two above selects SHA-1. Both names are set together, so the digest
    // and the signature always use the same hash.
    default:
        signatureMethod = dsig + "rsa-sha1";
        digestMethod = dsig + "sha1";
        break;
    }
    std::string s = "<Signature xmlns=\"" + dsig + "\"" + IdSignature + ">";
    s += "<SignedInfo>";
    s += "<CanonicalizationMethod Algorithm=\"" + c14n + "\" />";
    s += "<SignatureMethod Algorithm=\"" + signatureMethod + "\" />";
    // A name gets the '#' that refers to an element of the same document; an empty URI stays
    // empty, which in XML signatures refers to the whole document.
    s += "<Reference URI=\"" + (URI.empty() ? std::string() : "#" + URI) + "\">";
    s += "<Transforms>";
    // Takes the signature element itself out of the digested content. Without it, filling in the
    // values would change the digest.
    s += "<Transform Algorithm=\"" + dsig + "enveloped-signature\" />";
    s += "<Transform Algorithm=\"" + c14n + "\" />";
    s += "</Transforms>";
    s += "<DigestMethod Algorithm=\"" + digestMethod + "\" />";
    s += "<DigestValue></DigestValue></Reference></SignedInfo>";
    s += "<SignatureValue" + IdSignatureValue + "></SignatureValue>";
    s += "<KeyInfo>";
    if (AddX509Data) s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    s += "</KeyInfo></Signature>";
    return s;
}

std::string EncontrarURI(const std::string& AXML, const std::string& docElement, const std::string& IdAttr)
{
    const std::string attr = IdAttr.empty() ? std::string("Id") : IdAttr;
    size_t start = 0;
    if (!docElement.empty()) {
        // Starting at the element prevents an identifier that stands earlier in the text from
        // being taken.
        start = AXML.find("<" + docElement);
        if (start == std::string::npos) return {};
    }
    const size_t at = AXML.find(attr + "=", start);
    if (at == std::string::npos) return {};
    // An absent attribute gives an empty result, but one whose quotes are not complete raises an
    // exception. For Id="NFe35" the result is NFe35, without the quotes. Single quotes are not
    // recognised.
    const size_t open = AXML.find('"', at + 2);
    if (open == std::string::npos) throw EZUZuDFeException("Não encontrei inicio do URI: aspas inicial");
    const size_t close = AXML.find('"', open + 1);
    if (close == std::string::npos) throw EZUZuDFeException("Não encontrei inicio do URI: aspas final");
    return AXML.substr(open + 1, close - open - 1);
}

namespace {
// Declared ahead because ObterDFeXML needs it, while its definition comes after the markup reader
// on which it depends.
bool GrupoComoEscrito(std::string_view t, std::string_view grupo, std::string_view ns, std::string& AGrupo);
}

std::string ObterDFeXML(const std::string& AXML, const std::string& AGrupo, const std::string& ANameSpace)
{
    std::string declaracao;
    // The declaration is remembered here and put in front at the end, but just when a group was
    // found, so a failed search returns an empty text.
    if (const size_t d = AXML.find("<?xml"); d != std::string::npos)
        if (const size_t e = AXML.find("?>", d); e != std::string::npos) declaracao = AXML.substr(d, e + 2 - d);

    std::string result;
    const std::string fecha = "</" + AGrupo + ">";
    // First attempt: the group carries xmlns as its first attribute, so it can be copied unchanged
    // up to its closing tag. The two attempts that follow run just when this one yields nothing.
    const size_t comNs = AXML.find("<" + AGrupo + " xmlns");
    if (comNs != std::string::npos) {
        const size_t fim = AXML.find(fecha, comNs);
        if (fim != std::string::npos) result = AXML.substr(comNs, fim + fecha.size() - comNs);
    }
    // A group written under a prefix, or taking its namespace from the
    // elements around it, is taken as it stands, with the declarations it
    // uses from around it added: its elements keep their names and their
    // namespace, and its signature digests the same bytes.
    if (result.empty()) GrupoComoEscrito(AXML, AGrupo, ANameSpace, result);
    if (result.empty()) {
        // The group's start tag, with or without a namespace prefix.
        for (size_t p = AXML.find('<'); p != std::string::npos; p = AXML.find('<', p + 1)) {
            size_t nameStart = p + 1;
            size_t nameEnd = nameStart;
            while (nameEnd < AXML.size() && !std::isspace(static_cast<unsigned char>(AXML[nameEnd])) &&
                   AXML[nameEnd] != '>' && AXML[nameEnd] != '/')
                ++nameEnd;
            const std::string nome = AXML.substr(nameStart, nameEnd - nameStart);
            const size_t colon = nome.find(':');
            const std::string local = colon == std::string::npos ? nome : nome.substr(colon + 1);
            if (local != AGrupo) continue;
            const size_t abre = AXML.find('>', nameEnd);
            // When abre was not found, this search starts past the end and fails too; the test
            // below covers both cases before any slice is taken.
            const size_t fim = AXML.find("</" + nome + ">", abre);
            if (abre == std::string::npos || fim == std::string::npos) break;
            // Last attempt: the start tag is written anew with the caller's namespace, so the
            // prefix and the attributes of the original tag are not carried over. The content
            // between the tags is copied unchanged.
            result = "<" + AGrupo + " xmlns=\"" + ANameSpace + "\">" + AXML.substr(abre + 1, fim - abre - 1) + fecha;
            break;
        }
    }
    return result.empty() ? result : declaracao + result;
}

// ------------------------------------------------------- notes of a text

namespace {

const std::string_view kNsNFeDocumentos = "http://www.portalfiscal.inf.br/nfe";

bool EspacoXml(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One piece of markup, read where a '<' stands.
struct TMarcaXml {
    enum TTipo { Abertura, Fechamento, Outra, Quebrada };
    // Starts as broken, so that the readers can simply return when the markup is irregular; they
    // set another kind after recognising the piece.
    TTipo Tipo = Quebrada;
    bool Vazia = false;                                                    // <x/>
    size_t Fim = std::string_view::npos;                                   // just past the piece
    // The name and the attributes are views into the scanned text, which must outlive the mark.
    std::string_view Nome;                                                 // of a tag, as written
    std::vector<std::pair<std::string_view, std::string_view>> Atributos;  // as written
};

// Gives npos when the terminator is missing, which LerMarca then turns into Quebrada.
size_t Apos(std::string_view t, std::string_view fim, size_t de)
{
    const size_t f = t.find(fim, de);
    return f == std::string_view::npos ? f : f + fim.size();
}

// A start tag's name and attributes; Quebrada when it does not close.
void LerAbertura(std::string_view t, size_t i, TMarcaXml& m)
{
    const size_t inicio = i;
    while (i < t.size() && !EspacoXml(t[i]) && t[i] != '>' && t[i] != '/' && t[i] != '<') ++i;
    m.Nome = t.substr(inicio, i - inicio);
    if (m.Nome.empty()) return;
    for (;;) {
        while (i < t.size() && EspacoXml(t[i])) ++i;
        if (i >= t.size()) return;
        // A '/' ends the tag just when '>' follows it at once; alone it is no valid attribute name
        // and leaves the tag broken.
        if (t[i] == '>' || (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '>')) {
            m.Vazia = t[i] == '/';
            m.Fim = i + (m.Vazia ? 2 : 1);
            m.Tipo = TMarcaXml::Abertura;
            return;
        }
        const size_t a = i;
        while (i < t.size() && !EspacoXml(t[i]) && t[i] != '=' && t[i] != '>' && t[i] != '/' && t[i] != '<') ++i;
        const std::string_view nome = t.substr(a, i - a);
        while (i < t.size() && EspacoXml(t[i])) ++i;
        if (nome.empty() || i >= t.size() || t[i] != '=') return;
        ++i;
        while (i < t.size() && EspacoXml(t[i])) ++i;
        if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return;
        const size_t valor = i + 1;
        // Looks for the same kind of quote that opened the value, so the other kind and a '>'
        // inside the value do not end it.
        const size_t fecha = t.find(t[i], valor);
        if (fecha == std::string_view::npos) return;
        m.Atributos.emplace_back(nome, t.substr(valor, fecha - valor));
        i = fecha + 1;
    }
}

TMarcaXml LerMarca(std::string_view t, size_t p)
{
    TMarcaXml m;
    // The tests go from the longer openings to the shorter: a comment and a CDATA section also
    // begin with "<!" and would otherwise be read as a type declaration.
    const std::string_view resto = t.substr(p);
    if (resto.starts_with("<!--")) {
        m.Tipo = TMarcaXml::Outra;
        // Comments and CDATA are stepped over as one piece, so text inside them that looks like a
        // tag does not open or close an element.
        m.Fim = Apos(t, "-->", p + 4);
    } else if (resto.starts_with("<![CDATA[")) {
        m.Tipo = TMarcaXml::Outra;
        m.Fim = Apos(t, "]]>", p + 9);
    } else if (resto.starts_with("<?")) {
        m.Tipo = TMarcaXml::Outra;
        m.Fim = Apos(t, "?>", p + 2);
    } else if (resto.starts_with("<!")) {
        // A document type declaration: '>' within its internal subset or a
        // quoted text does not end it.
        m.Tipo = TMarcaXml::Outra;
        int colchetes = 0;
        char aspa = 0;
        for (size_t i = p + 2; i < t.size() && m.Fim == std::string_view::npos; ++i) {
            const char c = t[i];
            // Inside quotes only the matching quote counts. In <!DOCTYPE a [<!ENTITY b ">">]> the
            // first '>' is quoted and the second is within brackets, so the last one ends the
            // piece.
            if (aspa) aspa = c == aspa ? 0 : aspa;
            else if (c == '"' || c == '\'')
                aspa = c;
            else if (c == '[')
                ++colchetes;
            else if (c == ']')
                --colchetes;
            else if (c == '>' && colchetes <= 0)
                m.Fim = i + 1;
        }
    } else if (resto.starts_with("</")) {
        size_t i = p + 2;
        while (i < t.size() && !EspacoXml(t[i]) && t[i] != '>' && t[i] != '<') ++i;
        m.Nome = t.substr(p + 2, i - p - 2);
        while (i < t.size() && EspacoXml(t[i])) ++i;
        if (!m.Nome.empty() && i < t.size() && t[i] == '>') {
            m.Tipo = TMarcaXml::Fechamento;
            m.Fim = i + 1;
        }
    } else {
        LerAbertura(t, p + 1, m);
    }
    // The branches above set the kind before they know whether the piece ends, so this line has
    // the final word. Callers can rely on Fim being a real position whenever the kind is not
    // Quebrada.
    if (m.Fim == std::string_view::npos) m.Tipo = TMarcaXml::Quebrada;
    return m;
}

// Prefix ("" when none) and local name of a written name.
std::pair<std::string_view, std::string_view> Partes(std::string_view nome)
{
    const size_t dois = nome.find(':');
    if (dois == std::string_view::npos) return {std::string_view(), nome};
    return {nome.substr(0, dois), nome.substr(dois + 1)};
}

// The first element named grupo (under any prefix) taken out of t as it is
// written, when its name resolves to the namespace ns and it ends: the
// prefixes its subtree uses and only the elements around it declare get
// their declarations added to its start tag. False (and nothing) otherwise.
bool GrupoComoEscrito(std::string_view t, std::string_view grupo, std::string_view ns, std::string& AGrupo)
{
    std::vector<std::pair<std::string_view, std::string_view>> declaracoes;  // outermost first
    // The two lists work as one stack. If the root declares two prefixes, its entry is 0 and the
    // entry of a child is 2; closing the child cuts the declarations back to 2 and so drops just
    // its own.
    std::vector<size_t> abertos;  // where each open element's declarations start
    const auto abrir = [&](const TMarcaXml& m) {
        abertos.push_back(declaracoes.size());
        for (const auto& [nome, valor] : m.Atributos)
            if (nome == "xmlns") declaracoes.emplace_back(std::string_view(), valor);
            else if (nome.starts_with("xmlns:"))
                declaracoes.emplace_back(nome.substr(6), valor);
    };
    const auto fechar = [&] {
        // A closing tag with nothing open is ignored, so a fragment that starts in the middle of a
        // document can still be scanned.
        if (abertos.empty()) return;
        declaracoes.resize(abertos.back());
        abertos.pop_back();
    };
    // The namespace of a prefix in the declarations up to ate; false when
    // it is not declared there.
    const auto resolver = [&](std::string_view prefixo, size_t ate, std::string_view& nsp) {
        // Searched from the innermost declaration outwards, since an inner one hides an outer one
        // of the same prefix.
        for (size_t i = ate; i-- > 0;)
            if (declaracoes[i].first == prefixo) {
                nsp = declaracoes[i].second;
                return true;
            }
        return false;
    };
    for (size_t pos = 0; pos < t.size();) {
        const size_t inicio = t.find('<', pos);
        if (inicio == std::string_view::npos) return false;
        const TMarcaXml m = LerMarca(t, inicio);
        if (m.Tipo == TMarcaXml::Quebrada) {
            // Outside the group a stray '<' is stepped over and the search goes on. Inside it,
            // further down, broken markup makes the function give up, because the end could no
            // longer be trusted.
            pos = inicio + 1;
            continue;
        }
        pos = m.Fim;
        if (m.Tipo == TMarcaXml::Fechamento) fechar();
        if (m.Tipo != TMarcaXml::Abertura) continue;
        // Counted before the element is opened: entries below this number come from the
        // surrounding elements, those from it upwards belong to the group.
        const size_t externas = declaracoes.size();
        abrir(m);
        if (Partes(m.Nome).second != grupo || m.Vazia) {
            // An empty element has no closing tag, so it must be removed here or the levels would
            // no longer match. An empty group is not accepted as a result.
            if (m.Vazia) fechar();
            continue;
        }
        std::string_view nsGrupo;
        // The first group with content decides: in another namespace, or in an undeclared one, the
        // search ends and ObterDFeXML moves on to its last attempt.
        if (!resolver(Partes(m.Nome).first, declaracoes.size(), nsGrupo) || nsGrupo != ns) return false;

        // The subtree: where it ends and the prefixes it uses that only the
        // elements around declare.
        const size_t nivel = abertos.size() - 1;
        std::vector<std::string_view> usados;
        const auto usar = [&](std::string_view prefixo) {
            if (prefixo == "xml" || prefixo == "xmlns") return;
            for (size_t i = declaracoes.size(); i-- > externas;)
                if (declaracoes[i].first == prefixo) return;
            // Each prefix is noted once, since declaring it twice in the same start tag would make
            // the XML invalid.
            if (std::find(usados.begin(), usados.end(), prefixo) == usados.end()) usados.push_back(prefixo);
        };
        const auto usos = [&](const TMarcaXml& x) {
            usar(Partes(x.Nome).first);
            // An attribute without a prefix belongs to no namespace, so it is left out, while an
            // element without one uses the default declaration and is counted above.
            for (const auto& atributo : x.Atributos)
                if (const std::string_view prefixo = Partes(atributo.first).first; !prefixo.empty()) usar(prefixo);
        };
        usos(m);
        size_t fim = std::string_view::npos;
        while (fim == std::string_view::npos) {
            const size_t p = t.find('<', pos);
            if (p == std::string_view::npos) return false;
            const TMarcaXml x = LerMarca(t, p);
            if (x.Tipo == TMarcaXml::Quebrada) return false;
            pos = x.Fim;
            if (x.Tipo == TMarcaXml::Fechamento) {
                fechar();
                if (abertos.size() == nivel) fim = pos;
            }
            if (x.Tipo != TMarcaXml::Abertura) continue;
            abrir(x);
            usos(x);
            if (x.Vazia) fechar();
        }
        std::string acrescentadas;
        for (const std::string_view prefixo : usados) {
            std::string_view nsp;
            // Resolved with the outer declarations alone. A prefix that is not declared there
            // either gets nothing added.
            if (!resolver(prefixo, externas, nsp)) continue;
            acrescentadas += prefixo.empty() ? std::string(" xmlns=\"") : " xmlns:" + std::string(prefixo) + "=\"";
            acrescentadas.append(nsp);
            acrescentadas += '"';
        }
        // The additions go directly behind the name. For <NFe at position 10 that is 10 + 1 + 3 =
        // 14; what follows is copied byte for byte.
        const size_t aposNome = inicio + 1 + m.Nome.size();
        AGrupo.assign(t.substr(inicio, aposNome - inicio));
        AGrupo += acrescentadas;
        AGrupo.append(t.substr(aposNome, fim - aposNome));
        return true;
    }
    return false;
}

}  // namespace

TDocumentosNFe::TDocumentosNFe(std::string ATexto) : FTexto(std::move(ATexto)) {}

// Looks through the first ate declarations, innermost first. An undeclared empty prefix is a
// success with an empty namespace, while another undeclared prefix fails; callers need both
// answers to tell "no namespace" from "unknown prefix".
bool TDocumentosNFe::Resolver(std::string_view prefixo, std::string_view& ns, size_t ate) const
{
    for (size_t i = ate; i-- > 0;)
        if (FDeclaracoes[i].first == prefixo) {
            ns = FDeclaracoes[i].second;
            return true;
        }
    ns = prefixo == "xml" ? "http://www.w3.org/XML/1998/namespace" : std::string_view();
    return prefixo.empty() || prefixo == "xml";
}

void TDocumentosNFe::Desempilhar(size_t nivel)
{
    // Closes elements until nivel of them are open and drops their declarations. Calling it at or
    // below that level does nothing, so it can be repeated without harm.
    if (FAbertos.size() <= nivel) return;
    FDeclaracoes.resize(FAbertos[nivel]);
    FAbertos.resize(nivel);
}

// Returns the next note and leaves the position behind it. The open elements and their
// declarations are kept between calls, so the second note inside one batch still finds the
// namespace that the batch element declares.
bool TDocumentosNFe::Proximo(std::string& ADocumento)
{
    const std::string_view t = FTexto;
    const auto abrir = [this](const TMarcaXml& m) {
        FAbertos.push_back(FDeclaracoes.size());
        for (const auto& [nome, valor] : m.Atributos)
            if (nome == "xmlns") FDeclaracoes.emplace_back(std::string_view(), valor);
            else if (nome.starts_with("xmlns:"))
                FDeclaracoes.emplace_back(nome.substr(6), valor);
    };
    // The NF-e namespace, or none.
    const auto daNFe = [this](std::string_view nome, std::string_view& ns) {
        return Resolver(Partes(nome).first, ns, FDeclaracoes.size()) && (ns.empty() || ns == kNsNFeDocumentos);
    };

    while (FPos < t.size()) {
        const size_t inicio = t.find('<', FPos);
        if (inicio == std::string_view::npos) break;
        const TMarcaXml m = LerMarca(t, inicio);
        if (m.Tipo == TMarcaXml::Quebrada) {
            FPos = inicio + 1;
            continue;
        }
        FPos = m.Fim;
        if (m.Tipo == TMarcaXml::Fechamento && !FAbertos.empty()) Desempilhar(FAbertos.size() - 1);
        if (m.Tipo != TMarcaXml::Abertura) continue;

        const size_t nivel = FAbertos.size();
        abrir(m);
        const std::string_view local = Partes(m.Nome).second;
        // A wrapper is returned whole, together with what it holds beside the note. The note
        // inside is not returned a second time, because the position has moved past the wrapper.
        const bool envelope = local == "nfeProc" || local == "procNFe";
        if (local != "NFe" && !envelope) {
            if (m.Vazia) Desempilhar(nivel);
            continue;
        }
        std::string_view ns;
        // A name that matches but belongs elsewhere raises an exception instead of being skipped,
        // so that the caller learns why its note was not taken. The namespace is empty here just
        // when the prefix was not declared, which picks the message.
        if (!daNFe(m.Nome, ns)) {
            const std::string nome(m.Nome);
            if (ns.empty())
                throw EZUZuDFeException("O prefixo \"" + std::string(Partes(m.Nome).first) + "\" do elemento \"" +
                                        nome + "\" não foi declarado.");
            throw EZUZuDFeException("O elemento \"" + nome + "\" pertence ao namespace \"" + std::string(ns) +
                                    "\" e não ao da NF-e (\"" + std::string(kNsNFeDocumentos) + "\").");
        }
        if (m.Vazia) {
            Desempilhar(nivel);
            continue;
        }

        // The note's subtree: where it ends, whether a wrapper holds a note,
        // and the prefixes it uses that only the elements around declare.
        const size_t daNota = FAbertos.back();
        std::vector<std::string_view> externos;
        const auto usar = [&](std::string_view prefixo) {
            if (prefixo == "xml" || prefixo == "xmlns") return;
            for (size_t i = FDeclaracoes.size(); i-- > daNota;)
                if (FDeclaracoes[i].first == prefixo) return;
            if (std::find(externos.begin(), externos.end(), prefixo) == externos.end()) externos.push_back(prefixo);
        };
        const auto usos = [&](const TMarcaXml& x) {
            usar(Partes(x.Nome).first);
            for (const auto& atributo : x.Atributos)
                if (const std::string_view prefixo = Partes(atributo.first).first; !prefixo.empty()) usar(prefixo);
        };
        usos(m);
        // A bare note is one already; a wrapper has to show an NFe with content in its subtree
        // first.
        bool temNota = !envelope;
        // Starts at the end of the text, so a note that does not close is handed out with
        // everything up to there instead of being lost.
        size_t fim = t.size();
        while (FAbertos.size() > nivel) {
            const size_t p = t.find('<', FPos);
            if (p == std::string_view::npos) break;
            const TMarcaXml x = LerMarca(t, p);
            if (x.Tipo == TMarcaXml::Quebrada) break;
            FPos = x.Fim;
            if (x.Tipo == TMarcaXml::Fechamento) {
                Desempilhar(FAbertos.size() - 1);
                if (FAbertos.size() == nivel) fim = FPos;
            }
            if (x.Tipo != TMarcaXml::Abertura) continue;
            abrir(x);
            usos(x);
            std::string_view nsx;
            if (!temNota && !x.Vazia && Partes(x.Nome).second == "NFe" && daNFe(x.Nome, nsx)) temNota = true;
            // Done after the namespace test above, which needs the declarations of this element
            // while they are still in place.
            if (x.Vazia) Desempilhar(FAbertos.size() - 1);
        }
        if (FAbertos.size() > nivel) FPos = t.size();  // broken off: the rest is the note

        std::string declaracoes;
        for (const std::string_view prefixo : externos) {
            std::string_view nsp;
            if (!Resolver(prefixo, nsp, daNota) || nsp.empty()) continue;  // undeclared: the reader names it
            declaracoes += prefixo.empty() ? std::string(" xmlns=\"") : " xmlns:" + std::string(prefixo) + "=\"";
            declaracoes.append(nsp);
            declaracoes += '"';
        }
        // Also closes the elements a broken note left open, so the stack is back at the level
        // around the note before the function goes on or returns.
        Desempilhar(nivel);
        // A wrapper without a note is dropped, and the search continues behind it.
        if (!temNota) continue;
        const size_t aposNome = inicio + 1 + m.Nome.size();
        ADocumento.assign(t.substr(inicio, aposNome - inicio));
        ADocumento += declaracoes;
        ADocumento.append(t.substr(aposNome, fim - aposNome));
        return true;
    }
    // Keeps the position at the end, so further calls return false at once.
    FPos = t.size();
    return false;
}
