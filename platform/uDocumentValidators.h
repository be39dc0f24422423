#pragma once
// Checks of the numbers that identify people, companies and goods: CNPJ
// (numeric and alphanumeric), CPF and GTIN. Each answers why the number is
// not valid, or the empty text when it is; callers that only need a yes or
// no compare the answer with the empty text.

#include <string>
#include <string_view>

// 14 characters: 12 digits or upper-case letters, then two check digits
// (modulo 11, weights 2 to 9 from the right, letters counted as their code
// minus 48); fourteen zeros are refused.
std::string CNPJError(std::string_view cnpj);

// 11 digits, not one digit repeated, two modulo-11 check digits.
std::string CPFError(std::string_view cpf);

// Digits only, 8, 12, 13 or 14 of them, GS1 modulo-10 check digit; the
// messages are those printed in the note's alerts.
std::string GTINError(std::string_view gtin);

// The GTIN's GS1 prefix is one for goods in general circulation: the prefixes
// of numbers made inside a store or company (02, 04, 2 for the 13-digit
// forms; 0 and 2 for the 8-digit form) and of coupons and refunds (98, 99)
// are refused. The GTIN itself must pass GTINError.
std::string GTINPrefixError(std::string_view gtin);
