// CNPJ (numeric and alphanumeric), CPF and GTIN checks and the check-digit
// arithmetic under them.

#include "platform/uCheckDigit.h"
#include "platform/uDocumentValidators.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckDigit, WeightsFromTheRightWrapAtTheLastWeight)
{
    // 1..8 with weights 9..2: 9+16+21+24+25+24+21+16 = 156; 156 mod 11 = 2.
    EXPECT_EQ(WeightedSumFromRight("12345678"), 156);
    // The digit is 11 minus the remainder: 11 - 2 = 9.
    EXPECT_EQ(Modulo11CheckDigit("12345678"), 9);
    // Wrapping: ten digits weigh 3 2 9 8 7 6 5 4 3 2.
    EXPECT_EQ(WeightedSumFromRight("1000000000"), 3);
    // Explicit weights pair from the left: 1*4 + 2*3 + 3*2 = 16.
    EXPECT_EQ(WeightedSum("123", {4, 3, 2}), 16);
    // Remainders 0 and 1 would give 11 and 10, which are no single digit, so both become 0; 24
    // leaves 2 and gives 9.
    EXPECT_EQ(Modulo11Digit(22), 0);
    EXPECT_EQ(Modulo11Digit(23), 0);
    EXPECT_EQ(Modulo11Digit(24), 9);
    // Weights 3 and 1 alternate from the right and sum to 73; 7 more reach the next multiple of
    // ten.
    EXPECT_EQ(GS1CheckDigit("789490001151"), 7);
    // A character's value is its code minus that of '0': 65 - 48 = 17.
    EXPECT_EQ(CheckDigitValue('A'), 17);
}

TEST(CNPJ, NumericAndAlphanumeric)
{
    EXPECT_EQ(CNPJError("11222333000181"), "");
    EXPECT_EQ(CNPJError("12ABC34501DE35"), "");
    EXPECT_EQ(CNPJError("11222333000182"), "CNPJ inválido");
    EXPECT_NE(CNPJError("12ABC34501DE36"), "");
    EXPECT_NE(CNPJError("12abc34501de35"), "");  // letters are upper case
    EXPECT_NE(CNPJError("12ABC34501DEA5"), "");  // check digits are digits
    // All zeros satisfy the check digits, since a sum of 0 gives 0, so this needs a rule of its
    // own.
    EXPECT_NE(CNPJError("00000000000000"), "");
    EXPECT_NE(CNPJError("1122233300018"), "");
    EXPECT_NE(CNPJError(""), "");
}

TEST(CPF, ElevenDigitsNotRepeated)
{
    EXPECT_EQ(CPFError("52998224725"), "");
    EXPECT_EQ(CPFError("52998224726"), "CPF inválido");
    // Repeated ones also satisfy the arithmetic: the sums 54 and 65 both leave 10, giving 1.
    EXPECT_NE(CPFError("11111111111"), "");
    EXPECT_NE(CPFError("00000000000"), "");
    EXPECT_NE(CPFError("5299822472"), "");
    EXPECT_NE(CPFError("529.982.247-25"), "");  // callers pass the digits
}

TEST(GTIN, MessagesByCause)
{
    EXPECT_EQ(GTINError("7894900011517"), "");
    EXPECT_EQ(GTINError("96385074"), "");
    EXPECT_EQ(GTINError("036000291452"), "");
    EXPECT_EQ(GTINError("17894900011514"), "");
    EXPECT_EQ(GTINError("7894900011518"), "Código GTIN inválido.");
    EXPECT_EQ(GTINError("78949000115"), "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.");
    EXPECT_EQ(GTINError("78949A0011517"), "Código GTIN inválido, o código GTIN deve conter somente números.");
    // Empty text gets the digits message, not the length one, so the digit check comes first.
    EXPECT_EQ(GTINError(""), "Código GTIN inválido, o código GTIN deve conter somente números.");

    EXPECT_EQ(GTINPrefixError("7894900011517"), "");
    EXPECT_NE(GTINPrefixError("2000000000015"), "");  // a number made in the store
    EXPECT_NE(GTINPrefixError("0200000000006"), "");
    EXPECT_NE(GTINPrefixError("9900000000009"), "");  // a coupon
    EXPECT_NE(GTINPrefixError("20000004"), "");
    EXPECT_EQ(GTINPrefixError("96385074"), "");
    // The prefix check includes the plain GTIN check and passes its message on.
    EXPECT_EQ(GTINPrefixError("7894900011518"), "Código GTIN inválido.");
}

}  // namespace
