/*
 * Checks a Brazilian state registration number against the check-digit rule of its state.
 * StateRegistrationError normalises the state and finds its rule in the table from Rules, strips
 * the punctuation from the number and hands the rule bare digits; an empty result means valid. The
 * rules test the length before they index, since D does no bounds check. They then compare
 * weighted sums with the check digits in the number, and where there are two, the second sum
 * usually includes the first digit.
 */
#include "platform/uStateRegistration.h"

#include "platform/uCheckDigit.h"
#include "platform/uSysUtils.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>

namespace {

using Digits = std::string_view;

int D(Digits s, size_t position) { return s[position - 1] - '0'; }  // 1-based digit
int Number(Digits s) { return StrToIntDef(std::string(s), -1); }

// The usual rule: 11 minus the remainder of the sum by 11, 0 for 10 and 11.
int Mod11(Digits s, std::initializer_list<int> weights) { return Modulo11Digit(WeightedSum(s, weights)); }

bool Is(Digits s, size_t len) { return s.size() == len; }
// A text shorter than the prefix simply compares unequal, so this may run before a length check,
// as in RN.
bool Starts(Digits s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Nine digits whose last is the usual modulo 11 of weights 9 to 2.
bool NineDigitsMod11(Digits s) { return Is(s, 9) && Mod11(s, {9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 9); }

bool AC(Digits s)
{
    // The second sum takes in the first check digit. For 0100000000082 the first sum is 3, giving
    // 8; the second is 4 + 16 = 20, remainder 9, giving 2.
    return Is(s, 13) && Starts(s, "01") && Mod11(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 12) &&
           Mod11(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 13);
}

// Alagoas and Rio Grande do Norte: ten times the sum, modulo 11, 10 gives 0.
int Mod11Times10(Digits s, std::initializer_list<int> weights)
{
    // Since 10 is -1 modulo 11, this gives the same digit as Mod11: a sum of 25 gives 250 % 11 =
    // 8, and 11 - 3 is 8 too.
    const int r = WeightedSum(s, weights) * 10 % 11;
    return r == 10 ? 0 : r;
}

bool AL(Digits s)
{
    return Is(s, 9) && Starts(s, "24") && std::string_view("03578").find(s[2]) != std::string_view::npos &&
           Mod11Times10(s, {9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 9);
}

bool AP(Digits s)
{
    if (!Is(s, 9) || !Starts(s, "03")) return false;
    const int n = Number(s.substr(0, 8));
    int p = 0, dd = 0;
    if (n >= 3000001 && n <= 3017000) {
        p = 5;
        dd = 0;
    } else if (n >= 3017001 && n <= 3019022) {
        p = 9;
        dd = 1;
    }
    // p shifts the sum and dd replaces a result of 11; both stay 0 outside the two ranges. For
    // 030123459, n is 3012345 and p is 5: 74 + 5 = 79, remainder 2, digit 9.
    int d = 11 - (p + WeightedSum(s, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
    if (d == 10) d = 0;
    if (d == 11) d = dd;
    return d == D(s, 9);
}

bool AM(Digits s)
{
    if (!Is(s, 9)) return false;
    const int sum = WeightedSum(s, {9, 8, 7, 6, 5, 4, 3, 2});
    // The branches differ at a sum of 0: 11 matches no digit, so nine zeros are refused here,
    // though NineDigitsMod11 would accept them.
    const int d = sum < 11 ? 11 - sum : Modulo11Digit(sum);
    return d == D(s, 9);
}

// Bahia: the second check digit (the last) comes first; modulo 10 for the
// numbers whose deciding digit is 0-5 or 8, modulo 11 for 6, 7 and 9.
bool BA(Digits s)
{
    if (!Is(s, 8) && !Is(s, 9)) return false;
    const size_t n = s.size();
    const char decider = n == 8 ? s[0] : s[1];
    const bool mod10 = std::string_view("0123458").find(decider) != std::string_view::npos;
    auto digit = [&](int sum) {
        if (mod10) return sum % 10 == 0 ? 0 : 10 - sum % 10;
        return Modulo11Digit(sum);
    };
    const Digits base = s.substr(0, n - 2);
    const int d2 = digit(WeightedSumFromRight(base, 2, 99));
    if (d2 != s[n - 1] - '0') return false;
    // The last digit joins the base before the other one is computed. For 12345663 the base 123456
    // sums to 77, giving 3; then 1234563 sums to 104, giving 6, the digit before the last.
    const std::string withD2 = std::string(base) + char('0' + d2);
    const int d1 = digit(WeightedSumFromRight(withD2, 2, 99));
    return d1 == s[n - 2] - '0';
}

bool DF(Digits s)
{
    return Is(s, 13) && Mod11(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 12) &&
           Mod11(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 13);
}

bool GO(Digits s)
{
    if (!Is(s, 9)) return false;
    const int prefix = Number(s.substr(0, 2));
    if (prefix != 10 && prefix != 11 && prefix != 15 && !(prefix >= 20 && prefix <= 29)) return false;
    const int n = Number(s.substr(0, 8));
    // One registration was issued with either check digit.
    if (n == 11094402) return D(s, 9) == 0 || D(s, 9) == 1;
    const int r = WeightedSum(s, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    int d = 11 - r;
    if (r == 0) d = 0;
    // Remainder 1 would give 10, which is no digit, so the number's range decides between 1 and 0.
    if (r == 1) d = (n >= 10103105 && n <= 10119997) ? 1 : 0;
    return d == D(s, 9);
}

bool MT(Digits s)
{
    // Must come before the padding: with a longer number the unsigned 11 - s.size() would wrap.
    if (s.size() > 11) return false;
    std::string padded(11 - s.size(), '0');
    padded += s;
    // Leading zeros may be left out: 130000019 is padded to 00130000019, whose sum 35 leaves 2 and
    // gives 9.
    return Mod11(padded, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == padded[10] - '0';
}

// Minas Gerais: the first check digit doubles every second digit of the
// number with a 0 put after the municipality and adds the products' digits.
bool MG(Digits s)
{
    if (!Is(s, 13)) return false;
    const std::string first = std::string(s.substr(0, 3)) + "0" + std::string(s.substr(3, 8));
    int sum = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const int p = (first[i] - '0') * (i % 2 == 0 ? 1 : 2);
        // A product reaches 18 at most, so tens plus units is its digit sum. For 0623079040081 the
        // total is 32, giving a first check digit of 8.
        sum += p / 10 + p % 10;
    }
    const int d1 = (10 - sum % 10) % 10;
    if (d1 != D(s, 12)) return false;
    // This sum uses the number as written, without the inserted 0 but with the first check digit.
    return Mod11(s, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 13);
}

bool PR(Digits s)
{
    // For 1234567850 the first sum is 138, remainder 6, digit 5; the second is 166, remainder 1,
    // which would be 10 and becomes 0.
    return Is(s, 10) && Mod11(s, {3, 2, 7, 6, 5, 4, 3, 2}) == D(s, 9) &&
           Mod11(s, {4, 3, 2, 7, 6, 5, 4, 3, 2}) == D(s, 10);
}

bool PE(Digits s)
{
    if (Is(s, 9)) return Mod11(s, {8, 7, 6, 5, 4, 3, 2}) == D(s, 8) && Mod11(s, {9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 9);
    if (Is(s, 14)) {
        // The older form: 11 minus the remainder, less 10 above 9.
        int d = 11 - WeightedSum(s, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        // 10 becomes 0 but 11 becomes 1, where Mod11 would give 0.
        if (d > 9) d -= 10;
        return d == D(s, 14);
    }
    return false;
}

bool RJ(Digits s) { return Is(s, 8) && Mod11(s, {2, 7, 6, 5, 4, 3, 2}) == D(s, 8); }

bool RN(Digits s)
{
    if (!Starts(s, "20")) return false;
    if (Is(s, 9)) return Mod11Times10(s, {9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 9);
    if (Is(s, 10)) return Mod11Times10(s, {10, 9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 10);
    return false;
}

bool RS(Digits s) { return Is(s, 10) && Mod11(s, {2, 9, 8, 7, 6, 5, 4, 3, 2}) == D(s, 10); }

// Rondônia: 11 minus the remainder, less 10 from 10 up.
bool RO(Digits s)
{
    auto digit = [](int sum) {
        int d = 11 - sum % 11;
        return d >= 10 ? d - 10 : d;
    };
    if (Is(s, 14)) return digit(WeightedSum(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == D(s, 14);
    // The first three digits do not count in this form: for 101625213 the sum over 62521 is 74,
    // remainder 8, digit 3.
    if (Is(s, 9)) return digit(WeightedSum(s.substr(3, 5), {6, 5, 4, 3, 2})) == D(s, 9);
    return false;
}

// The remainder by 9 is itself the check digit, so a number ending in 9 never passes.
bool RR(Digits s) { return Is(s, 9) && Starts(s, "24") && WeightedSum(s, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == D(s, 9); }

// São Paulo: the remainder's last digit.
bool SPDigits(Digits s12, bool rural)
{
    // The first check digit stands ninth, inside the number. For 110042490114 the sum is 164,
    // remainder 10, whose last digit is 0.
    const int d1 = WeightedSum(s12, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
    if (d1 != D(s12, 9)) return false;
    // Rural numbers have no second check digit, so their last three digits are not verified.
    if (rural) return true;
    return WeightedSum(s12, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10 == D(s12, 12);
}

bool TO(Digits s)
{
    if (Is(s, 9)) return NineDigitsMod11(s);
    if (Is(s, 11)) {
        const std::string_view kind = s.substr(2, 2);
        if (kind != "01" && kind != "02" && kind != "03" && kind != "99") return false;
        // Digits 3 and 4 are a kind code and stay out of the sum: 29010227836 is checked as
        // 290227836.
        const std::string nine = std::string(s.substr(0, 2)) + std::string(s.substr(4));
        return NineDigitsMod11(nine);
    }
    return false;
}

bool Prefixed(Digits s, std::initializer_list<std::string_view> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return Starts(s, p); }) &&
           NineDigitsMod11(s);
}

const std::map<std::string, std::function<bool(Digits)>>& Rules()
{
    // Built once, on the first call, and shared after that. Keys are upper case, so the caller
    // must convert the state first.
    static const std::map<std::string, std::function<bool(Digits)>> rules = {
        {"AC", AC},
        {"AL", AL},
        {"AP", AP},
        {"AM", AM},
        {"BA", BA},
        {"CE", NineDigitsMod11},
        {"DF", DF},
        {"ES", NineDigitsMod11},
        {"GO", GO},
        {"MA", [](Digits s) { return Prefixed(s, {"12"}); }},
        {"MT", MT},
        {"MS",
         [](Digits s) {
             return Prefixed(s, {"28", "50"});
         }},
        {"MG", MG},
        {"PA", [](Digits s) { return Prefixed(s, {"15"}); }},
        {"PB", NineDigitsMod11},
        {"PR", PR},
        {"PE", PE},
        {"PI", NineDigitsMod11},
        {"RJ", RJ},
        {"RN", RN},
        {"RS", RS},
        {"RO", RO},
        {"RR", RR},
        {"SC", NineDigitsMod11},
        {"SP", [](Digits s) { return Is(s, 12) && SPDigits(s, false); }},
        {"SE", NineDigitsMod11},
        {"TO", TO},
    };
    return rules;
}

}  // namespace

std::string StateRegistrationError(std::string_view ie, std::string_view uf)
{
    const std::string state = UpperCase(Trim(uf));
    const auto& rules = Rules();
    const auto rule = rules.find(state);
    if (rule == rules.end()) return "UF inválida: " + state;

    const std::string trimmed = UpperCase(Trim(ie));
    // Comes after the state lookup, so an exempt registration still needs a known state.
    if (trimmed == "ISENTO") return {};
    const std::string invalid = "Inscrição Estadual inválida para " + state;

    std::string digits;
    bool rural = false;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c >= '0' && c <= '9') digits += c;
        else if (c == 'P' && digits.empty() && !rural && state == "SP")
            rural = true;
        else if (c != '.' && c != '-' && c != '/' && c != ' ')
            return invalid;
    }
    // Needed for MT above all, whose padding would turn an empty number into eleven zeros and
    // accept it.
    if (digits.empty()) return invalid;
    // The leading P bypasses the table, so the length check of the SP entry is repeated here
    // before SPDigits indexes the number.
    if (rural) return Is(digits, 12) && SPDigits(digits, true) ? std::string() : invalid;
    return rule->second(digits) ? std::string() : invalid;
}
