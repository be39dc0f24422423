/*
 * Tests identification numbers step by step and returns the message of the first test that fails,
 * or an empty text. Length and characters are tested before the check digits, because the later
 * steps cut fixed pieces and turn characters into numbers by subtracting '0'. GTINPrefixError
 * builds on GTINError and then judges the leading digits.
 */
#include "platform/uDocumentValidators.h"

#include "platform/uCheckDigit.h"

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool AllDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), IsDigit); }

}  // namespace

std::string CNPJError(std::string_view cnpj)
{
    const std::string invalid = "CNPJ inválido";
    if (cnpj.size() != 14) return invalid;
    for (size_t i = 0; i < 12; ++i)
        if (!IsDigit(cnpj[i]) && !IsUpper(cnpj[i])) return invalid;
    if (!IsDigit(cnpj[12]) || !IsDigit(cnpj[13])) return invalid;
    // Fourteen zeros give sums of zero and so check digits of zero; the arithmetic alone would
    // accept them.
    if (cnpj == "00000000000000") return invalid;
    if (Modulo11CheckDigit(cnpj.substr(0, 12)) != cnpj[12] - '0') return invalid;
    // The second digit is computed over 13 characters, the first check digit included.
    if (Modulo11CheckDigit(cnpj.substr(0, 13)) != cnpj[13] - '0') return invalid;
    return {};
}

std::string CPFError(std::string_view cpf)
{
    const std::string invalid = "CPF inválido";
    if (cpf.size() != 11 || !AllDigits(cpf)) return invalid;
    // Repeated digits satisfy the arithmetic: for all ones the first sum is 54, 54 mod 11 is 10,
    // and 11 - 10 gives 1 again.
    if (std::all_of(cpf.begin(), cpf.end(), [&](char c) { return c == cpf[0]; })) return invalid;
    // Weights 10 (11) down to 2: counted from the right they never wrap.
    if (Modulo11CheckDigit(cpf.substr(0, 9), 2, 11) != cpf[9] - '0') return invalid;
    if (Modulo11CheckDigit(cpf.substr(0, 10), 2, 11) != cpf[10] - '0') return invalid;
    return {};
}

std::string GTINError(std::string_view gtin)
{
    if (gtin.empty() || !AllDigits(gtin)) return "Código GTIN inválido, o código GTIN deve conter somente números.";
    const size_t n = gtin.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    if (GS1CheckDigit(gtin.substr(0, n - 1)) != gtin[n - 1] - '0') return "Código GTIN inválido.";
    return {};
}

std::string GTINPrefixError(std::string_view gtin)
{
    if (std::string e = GTINError(gtin); !e.empty()) return e;
    const std::string invalid = "Prefixo do código GTIN inválido.";
    if (gtin.size() == 8) {
        // GTIN-8 numbers starting with 0 or 2 are restricted to a company.
        if (gtin[0] == '0' || gtin[0] == '2') return invalid;
        return {};
    }
    // The 12- and 14-digit forms carry the 13-digit number (padded with a
    // zero, or after the packaging digit).
    std::string thirteen(gtin);
    // Padding turns 12 digits starting 789 into 0789..., prefix 078; dropping the first digit
    // turns 17891234567895 into 7891234567895, prefix 789.
    if (thirteen.size() == 12) thirteen.insert(0, "0");
    if (thirteen.size() == 14) thirteen.erase(0, 1);
    const int prefix = (thirteen[0] - '0') * 100 + (thirteen[1] - '0') * 10 + (thirteen[2] - '0');
    // As numbers, 02x is 20 to 29 and 04x is 40 to 49, so a 12-digit number starting with 2 is
    // refused too.
    if ((prefix >= 20 && prefix <= 29) || (prefix >= 40 && prefix <= 49) || (prefix >= 200 && prefix <= 299) ||
        prefix >= 980)
        return invalid;
    return {};
}
