#pragma once
// Check-digit arithmetic shared by the registration numbers of Brazilian
// documents (CPF, CNPJ, state registrations, access keys, GTINs).
//
// A character's value is its code minus the code of '0': digits give 0 to 9
// and upper-case letters 17 to 42, which is how the alphanumeric CNPJ counts
// its letters. Callers check which characters they accept.

#include <initializer_list>
#include <string_view>

// Character value as the weighted sums count it.
inline int CheckDigitValue(char c) { return static_cast<int>(static_cast<unsigned char>(c)) - '0'; }

// Sum of the characters multiplied by the weights, one weight per
// character from the left; the shorter of the two decides the count.
int WeightedSum(std::string_view digits, std::initializer_list<int> weights);

// Sum of the characters multiplied by weights that run from firstWeight at
// the right-most character up to lastWeight and then start again at
// firstWeight (2..9 for the access key and the CNPJ; 2..11 never wraps for
// the nine digits of a CPF).
int WeightedSumFromRight(std::string_view digits, int firstWeight = 2, int lastWeight = 9);

// The usual modulo-11 check digit of a weighted sum: 11 minus the remainder,
// 0 when the remainder is 0 or 1.
inline int Modulo11Digit(int weightedSum)
{
    const int r = weightedSum % 11;
    return r < 2 ? 0 : 11 - r;
}

// Modulo-11 check digit of the characters with weights from the right
// (WeightedSumFromRight).
inline int Modulo11CheckDigit(std::string_view digits, int firstWeight = 2, int lastWeight = 9)
{
    return Modulo11Digit(WeightedSumFromRight(digits, firstWeight, lastWeight));
}

// GS1 modulo-10 check digit of the digits before it (weights 3 and 1
// alternating from the right-most digit).
int GS1CheckDigit(std::string_view digits);
