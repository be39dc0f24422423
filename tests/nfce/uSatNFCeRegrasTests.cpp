// The NFC-e issuer's rules that need no terminal: the barcode of an item
// and the payment codes.

#include "nfce/uSatNFCe.h"

#include "nfe/model/pcnConversaoNFe.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// ------------------------------------------------------------ GTIN

struct TCasoGtin {
    const char* nome;
    // The store's own code of the item. Barcodes printed by a store can contain it, and such codes
    // are refused even when their check digit is right.
    int codigo;
    const char* referencia;
    const char* barras;
    const char* gtin;  // "" for none
};

// Each case checks one rule. Where a rule other than the check digit is the subject, the barcode
// of thirteen digits has a valid check digit, so only that rule can refuse it.
class GtinDoItem : public ::testing::TestWithParam<TCasoGtin> {};

TEST_P(GtinDoItem, DecidesWhetherTheBarcodeIsAGtin)
{
    const TCasoGtin& c = GetParam();
    EXPECT_EQ(TSatNFCe::fncCodBarraNFe(c.codigo, c.referencia, c.barras), c.gtin);
}

// With code 123, "9000123000001" has 000123 after the 9 and is a store code. With code 4567,
// "7890004567004" has 004567 after 7890, and "7890111567003" has 567, the last three digits of the
// code, at positions 8 to 10. "7891004567001" is kept because its fourth digit is not 0. Fourteen
// digits are refused whatever their check digit.
INSTANTIATE_TEST_SUITE_P(
    Regras, GtinDoItem,
    ::testing::Values(TCasoGtin{"Ean13Kept", 12, "REF", "7891000100103", "7891000100103"},
                      TCasoGtin{"Ean13WithWrongCheckDigit", 12, "REF", "7891000100104", ""},
                      TCasoGtin{"SameAsTheReference", 12, "7891000100103", "7891000100103", ""},
                      TCasoGtin{"DigitsSameAsTheReference", 12, "7891000100103", "789.1000.100103", ""},
                      TCasoGtin{"StartsWith000", 12, "REF", "0001234567895", ""},
                      TCasoGtin{"StoreCodeAfter9", 123, "REF", "9000123000001", ""},
                      TCasoGtin{"Other9CodeKeptWhenValid", 123, "REF", "9780201379624", "9780201379624"},
                      TCasoGtin{"StoreCodeAfter7890", 4567, "REF", "7890004567004", ""},
                      TCasoGtin{"LastThreeOfTheCodeAt8To10", 4567, "REF", "7890111567003", ""},
                      TCasoGtin{"Other7890Kept", 4567, "REF", "7890111222001", "7890111222001"},
                      TCasoGtin{"789WithoutZeroNotTestedAgainstTheCode", 4567, "REF", "7891004567001", "7891004567001"},
                      TCasoGtin{"Ean8Valid", 12, "REF", "96385074", "96385074"},
                      TCasoGtin{"Ean8Invalid", 12, "REF", "96385075", ""},
                      TCasoGtin{"TwelveDigits", 12, "REF", "789100010010", ""},
                      TCasoGtin{"FourteenDigits", 12, "REF", "17891000100100", ""},
                      TCasoGtin{"Empty", 12, "REF", "", ""}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(GtinDigito, Ean13CheckDigitAndValidity)
{
    // Digits at odd positions count once and those at even positions three times: 17 + 3 x 10 =
    // 47, and 3 more reach the next multiple of ten.
    EXPECT_EQ(TSatNFCe::Calcula_ean13("789100010010"), '3');
    // A sum that is already a multiple of ten must give 0 and not 10.
    EXPECT_EQ(TSatNFCe::Calcula_ean13("000000000000"), '0');
    EXPECT_TRUE(TSatNFCe::Valida_GTIN("7891000100103"));
    EXPECT_FALSE(TSatNFCe::Valida_GTIN("7891000100102"));
    EXPECT_TRUE(TSatNFCe::Valida_GTIN("96385074"));
    EXPECT_FALSE(TSatNFCe::Valida_GTIN("789100010010"));
    EXPECT_EQ(TSatNFCe::RemoverPontos("2202.10.00"), "22021000");
}

// ------------------------------------------------------------ payment codes

TEST(MeioDePagamento, EveryCodeOfTheLayoutGoesAsItself)
{
    // Codes are compared by value, so "1" and "01" are both cash. The numbers between 06 and 09
    // and between 23 and 89 do not appear here.
    const struct {
        const char* cMP;
        TpcnFormaPagamento tPag;
    } casos[] = {
        {"01", fpDinheiro},
        {"1", fpDinheiro},
        {"02", fpCheque},
        {"03", fpCartaoCredito},
        {"04", fpCartaoDebito},
        {"05", fpCreditoLoja},
        {"10", fpValeAlimentacao},
        {"11", fpValeRefeicao},
        {"12", fpValePresente},
        {"13", fpValeCombustivel},
        {"14", fpDuplicataMercantil},
        {"15", fpBoletoBancario},
        {"16", fpDepositoBancario},
        {"17", fpPagamentoInstantaneo},
        {"18", fpTransfBancario},
        {"19", fpProgramaFidelidade},
        {"20", fpPagamentoInstantaneoEstatico},
        {"21", fpCreditoEmLojaPorDevolucao},
        {"22", fpFalhaHardware},
        {"90", fpSemPagamento},
        {"91", fpPagamentoPosterior},
        {"98", fpRegimeEspecial},
        {"99", fpOutro},
    };
    for (const auto& c : casos) EXPECT_EQ(TSatNFCe::converterMeioPagamento(c.cMP), c.tPag) << c.cMP;
}

TEST(MeioDePagamento, ACodeOutsideTheLayoutIsRefused)
{
    // One code from a gap in the layout, one below it, one just after 22 and one of three digits.
    // The message repeats the code as it was given, with its leading zero.
    for (const char* cMP : {"06", "0", "23", "100"})
        EXPECT_EQ(MessageOf([&] { TSatNFCe::converterMeioPagamento(cMP); }),
                  std::string("Meio de pagamento inválido para NFC-e: ") + cMP);
    // A text that is not a number must fail too, but the wording of that message is left open.
    EXPECT_NE(MessageOf([] { TSatNFCe::converterMeioPagamento("AB"); }), "");
}

}  // namespace
