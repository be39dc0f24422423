// Numbers, texts, CPF/CNPJ and fixed-layout dates of the shared routines.

#include "platform/uClasses.h"
#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------------ FM

struct FMCase {
    double value;
    // Kept as int for easy tables; the test narrows it to uint8_t for the call, so cases must stay
    // between 0 and 255.
    int decimals;
    double expected;
};

class FMTest : public ::testing::TestWithParam<FMCase> {};

TEST_P(FMTest, RoundsHalvesAwayFromZeroOnTheDecimalForm)
{
    const FMCase& c = GetParam();
    EXPECT_DOUBLE_EQ(FM(c.value, uint8_t(c.decimals)), c.expected);
}

// Positive halves go up and negative ones go towards zero: -1.005 scaled by 100 is -100.5, and
// adding 0.5 gives -100, hence -1.00. Anyone who makes the rounding symmetric will break that
// case.
INSTANTIATE_TEST_SUITE_P(Cases, FMTest,
                         ::testing::Values(FMCase{2.675, 2, 2.68},  // binary 2.67499... still goes up
                                           FMCase{1.5, 0, 2.0},
                                           FMCase{-1.005, 2, -1.00},  // the addend pulls negative halves towards zero
                                           FMCase{0.125, 2, 0.13}, FMCase{10.0 / 3.0, 2, 3.33},
                                           FMCase{1.0005, 3, 1.001}, FMCase{123456.785, 2, 123456.79},
                                           FMCase{0.0, 2, 0.0}));

// Neither NaN nor infinity has decimal digits to round or cut, so a conversion error is expected
// instead of a number.
TEST(FMTest, NonFiniteValuesRaiseTheConversionError)
{
    EXPECT_THROW(FM(std::nan(""), 2), EConvertError);
    EXPECT_THROW(FM(HUGE_VAL, 2), EConvertError);
    EXPECT_THROW(TruncVal(std::nan(""), 2), EConvertError);
}

TEST(FMTest, WorksUnderTheDotSeparatorOfXml)
{
    // The separator is changed while this object lives. FM must give the same result as under the
    // default one, even if it passes through text.
    TDecimalSeparatorScope dot('.');
    EXPECT_DOUBLE_EQ(FM(2.675, 2), 2.68);
}

// -------------------------------------------------------------- Rateio

struct RateioCase {
    const char* name;
    double value;
    std::vector<double> parts;
    std::vector<double> expected;
};

class RateioTest : public ::testing::TestWithParam<RateioCase> {};

// Two promises are checked: each share has its expected cents, and the shares add up to the value,
// so no cent is lost or invented by rounding.
TEST_P(RateioTest, SharesAddUpToTheValue)
{
    const RateioCase& c = GetParam();
    const std::vector<double> r = Rateio(c.value, c.parts);
    // Asserted before the loop, because the loop reads expected at every index of the result.
    ASSERT_EQ(r.size(), c.expected.size());
    double sum = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_DOUBLE_EQ(r[i], c.expected[i]) << "share " << i;
        sum += r[i];
    }
    // A tolerance is needed because cents have no exact binary form, and the error of each
    // addition accumulates.
    EXPECT_NEAR(sum, c.value, 1e-9);
}

// Each share is rounded on its own, then the remaining difference is placed on one of them. For 10
// in three equal parts, 3.33 three times makes 9.99, so the first share gets the missing cent. For
// 0.05, each share rounds up to 0.02, which makes 0.06, so the first gives one cent back and ends
// at 0.01.
INSTANTIATE_TEST_SUITE_P(Cases, RateioTest,
                         ::testing::Values(RateioCase{"ThreeEqualFirstTakesCent", 10, {1, 1, 1}, {3.34, 3.33, 3.33}},
                                           RateioCase{"TwoHalves", 100, {50, 50}, {50, 50}},
                                           RateioCase{
                                               "LargestTakesDifference", 10, {1, 2, 2, 1}, {1.67, 3.33, 3.33, 1.67}},
                                           RateioCase{"NegativeDifference", 0.05, {1, 1, 1}, {0.01, 0.02, 0.02}},
                                           RateioCase{"Discount", 7.5, {19.9, 5.1, 0.99}, {5.74, 1.47, 0.29}},
                                           RateioCase{"OnePart", 12.34, {3}, {12.34}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each share divides by the sum of the parts, so that sum may not be zero. This covers parts that
// are all zero, parts that cancel out, such as 5 and -5, and an empty list.
TEST(RateioTest, ZeroTotalRaisesTheFloatingPointError)
{
    EXPECT_THROW(Rateio(10, {0, 0}), EMathError);
    EXPECT_THROW(Rateio(10, {5, -5}), EMathError);
    EXPECT_THROW(Rateio(10, {}), EMathError);
}

// ------------------------------------------------------------ TruncVal

struct TruncCase {
    double value;
    int casas;
    double expected;
};

class TruncValTest : public ::testing::TestWithParam<TruncCase> {};

// The cut goes towards zero for both signs: 2.679 gives 2.67 and -2.679 gives -2.67.
TEST_P(TruncValTest, CutsWithoutRounding)
{
    const TruncCase& c = GetParam();
    EXPECT_DOUBLE_EQ(TruncVal(c.value, c.casas), c.expected);
}

// Multiplying, cutting and dividing would fail here: 0.29 times 100 is slightly below 29 and would
// lose a cent. Numbers whose text may take an exponent are included, because cutting after the
// separator alone would misread them.
INSTANTIATE_TEST_SUITE_P(Cases, TruncValTest,
                         ::testing::Values(TruncCase{2.679, 2, 2.67}, TruncCase{-2.679, 2, -2.67},
                                           TruncCase{1.1, 2, 1.1},    // 1.1 must not become 1.09
                                           TruncCase{0.29, 2, 0.29},  // nor 0.28 (0.29*100 = 28.999...)
                                           TruncCase{5, 3, 5},        // no separator: nothing to cut
                                           TruncCase{9.99, 0, 9},
                                           TruncCase{0.000012345, 6, 0.000012},  // exponent form of the text
                                           TruncCase{1.5e20, 2, 1.5e20}));

// ------------------------------------------------- digits and pieces

TEST(SomenteNumeroTest, KeepsTheNamedCharacters)
{
    // Only digits remain, so the sign and the decimal comma go too: "-1,50" becomes 150, a hundred
    // times the amount.
    EXPECT_EQ(SomenteNumero("529.982.247-25"), "52998224725");
    EXPECT_EQ(SomenteNumero("R$ -1,50 ção"), "150");
    // The variant for amounts keeps the comma and both signs, wherever they stand in the text.
    EXPECT_EQ(SomenteNumeroVirgula("R$ -1,50 +2"), "-1,50+2");
}

struct SplitCase {
    const char* valor;
    // Counted from 1, not from 0; zero and negative values are allowed and give an empty piece.
    int index;
    const char* expected;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, PieceAtIndex)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(Split(c.valor, '|', c.index), c.expected);
}

// An index past the end gives an empty text, not an error. The caller therefore cannot tell an
// empty piece from a missing one: index 2 of "a||b" and index 4 of "a|b|c" both return "".
INSTANTIATE_TEST_SUITE_P(Cases, SplitTest,
                         ::testing::Values(SplitCase{"a|b|c", 1, "a"}, SplitCase{"a|b|c", 2, "b"},
                                           SplitCase{"a|b|c", 3, "c"}, SplitCase{"a|b|c", 4, ""},
                                           SplitCase{"a|b|c", 0, ""}, SplitCase{"a|b|c", -1, ""},
                                           SplitCase{"abc", 1, "abc"}, SplitCase{"abc", 2, ""}, SplitCase{"|x", 1, ""},
                                           SplitCase{"|x", 2, "x"}, SplitCase{"a||b", 2, ""}, SplitCase{"a||b", 3, "b"},
                                           SplitCase{"a|", 2, ""}, SplitCase{"", 1, ""}));

// ------------------------------------------------- fixed-width fields

struct CentralizarCase {
    const char* text;
    int width;
    const char* expected;
};

class CentralizarTest : public ::testing::TestWithParam<CentralizarCase> {};

TEST_P(CentralizarTest, Centres)
{
    const CentralizarCase& c = GetParam();
    EXPECT_EQ(Centralizar(c.text, c.width), c.expected);
}

// The text is trimmed first, then cut on the right or padded. When the blanks cannot be shared
// equally, the extra one goes to the right: "ab" in 5 leaves three blanks, one before and two
// after. Without the trim, "  ab  " in 4 would come out as "  ab".
INSTANTIATE_TEST_SUITE_P(Cases, CentralizarTest,
                         ::testing::Values(CentralizarCase{"ab", 5, " ab  "}, CentralizarCase{"abcdef", 4, "abcd"},
                                           CentralizarCase{"  ab  ", 4, " ab "},
                                           CentralizarCase{"ação", 6, " ação "},  // width counts characters
                                           CentralizarCase{"abc", 3, "abc"}, CentralizarCase{"", 2, "  "}));

struct FormatarCase {
    const char* text;
    int width;
    // Names the side that is padded or cut. With true, "12345" in 3 keeps the start, "123"; with
    // false it keeps the end, "345", and short numbers get their zeros in front.
    bool right;
    char fill;
    bool upper;
    const char* expected;
};

class FormatarTest : public ::testing::TestWithParam<FormatarCase> {};

TEST_P(FormatarTest, FixedWidthField)
{
    const FormatarCase& c = GetParam();
    EXPECT_EQ(Formatar(c.text, c.width, c.right, c.fill, c.upper), c.expected);
}

// Accented letters become plain capitals even when upper is false, so "ação" gives "aCAo". With
// upper set, the fill character is raised as well, which turns 'x' into 'X'. Characters that are
// not accepted as fill, such as '#' and '-', give way to blanks. Outer blanks are trimmed before
// the width is applied, and a width of zero or less gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatarTest,
    ::testing::Values(
        FormatarCase{"ação", 6, true, '.', true, "ACAO.."}, FormatarCase{"ação", 6, true, '.', false, "aCAo.."},
        FormatarCase{"12345", 3, false, '0', false, "345"}, FormatarCase{"12345", 3, true, '0', false, "123"},
        FormatarCase{"42", 5, false, '0', false, "00042"},
        FormatarCase{"ab", 4, true, '#', false, "ab  "},  // '#' is no fill character
        FormatarCase{"ab", 4, false, '-', false, "  ab"}, FormatarCase{"ab", 4, true, '<', false, "ab<<"},
        FormatarCase{"ab", 4, true, 'x', true, "ABXX"}, FormatarCase{"  Ñandú ü ö  ", 9, true, '*', false, "NandU U O"},
        FormatarCase{"a€b\tc", 5, true, ' ', false, "a b c"},  // outside ASCII/Latin letters: blank
        FormatarCase{"x|y~z", 5, true, ' ', false, "x|y~z"}, FormatarCase{"abc", 0, true, ' ', false, ""},
        FormatarCase{"abc", -3, false, ' ', false, ""}));

struct LimpaCase {
    const char* text;
    // Zero means no limit.
    int max;
    bool upper;
    bool trim;
    bool removePipe;
    const char* expected;
};

class LimpaTest : public ::testing::TestWithParam<LimpaCase> {};

TEST_P(LimpaTest, Cleans)
{
    const LimpaCase& c = GetParam();
    EXPECT_EQ(Limpa(c.text, c.max, c.upper, c.trim, c.removePipe), c.expected);
}

// Replacements go one for one, so a pipe between two blanks leaves three, and CR plus LF leaves
// two. Apostrophes turn into blanks and ordinal marks into dots. Unlike Formatar, Limpa keeps Ñ, ñ
// and the euro sign. For "  ação  " with a limit of 4, the cut leaves two blanks plus "aç", and
// trimming then gives "aC"; trimming first would have kept the whole word.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimpaTest,
    ::testing::Values(LimpaCase{"Ação | ok", 0, true, false, true, "ACAO   OK"},
                      LimpaCase{"Ação | ok", 0, false, false, true, "ACAo   ok"},
                      LimpaCase{"Ação | ok", 0, true, false, false, "ACAO | OK"},
                      LimpaCase{"d'água\r\nnº 1ª 2°", 0, false, false, true, "d Agua  n. 1. 2."},
                      LimpaCase{"a\u00A0b\u2013c", 0, false, false, true, "a b c"},
                      LimpaCase{"Ñoño", 0, true, false, true, "ÑOñO"},  // Ñ/ñ stay as they are
                      LimpaCase{"  ação  ", 0, false, true, true, "aCAo"},
                      LimpaCase{"  ação  ", 4, false, true, true, "aC"},  // cut first, then trimmed
                      LimpaCase{"çãõéí", 3, false, false, true, "CAO"},   // the limit counts characters
                      LimpaCase{"€ 5", 0, true, false, true, "€ 5"}));

// -------------------------------------------------- line breaking

struct QuebraLinhaCase {
    const char* text;
    // The width in characters that one line may take.
    int atePos;
    int expected;
};

class QuebraLinhaTest : public ::testing::TestWithParam<QuebraLinhaCase> {};

TEST_P(QuebraLinhaTest, LastBlankWithinTheWidth)
{
    const QuebraLinhaCase& c = GetParam();
    EXPECT_EQ(QuebraLinha(c.text, c.atePos), c.expected);
}

// The result is a position counted from 1, or -1 when the text fits. In "abc def ghi" the blanks
// are at 4 and 8. Width 8 gives 8, so the blank itself may be at the limit, while width 7 falls
// back to 4. Without a blank the result is the width plus one, the first character that no longer
// fits.
INSTANTIATE_TEST_SUITE_P(Cases, QuebraLinhaTest,
                         ::testing::Values(QuebraLinhaCase{"abc def", 7, -1}, QuebraLinhaCase{"abc def ghi", 8, 8},
                                           QuebraLinhaCase{"abc def ghi", 7, 4},
                                           QuebraLinhaCase{"ção é bom", 5, 4},   // characters, not bytes
                                           QuebraLinhaCase{"abcdefghij", 4, 5},  // no blank: right after the width
                                           QuebraLinhaCase{" abcdefghij", 4, 1}));

TEST(QuebraFraseTest, TextThatFitsIsOneLine)
{
    auto lines = TFuncoesUteis::QuebraFrase("cabe inteiro", 48);
    ASSERT_EQ(lines->Count(), 1);
    EXPECT_EQ((*lines)[0], "cabe inteiro");
    // Empty text gives an empty list, not a list with one empty line.
    EXPECT_EQ(TFuncoesUteis::QuebraFrase("", 48)->Count(), 0);
}

// The blank at a break is not dropped but opens the next line. That is why the lines, joined
// without any separator, must give back the exact text.
TEST(QuebraFraseTest, LongSentenceBreaksBeforeBlanks)
{
    const std::string text = "Trata-se de documento auxiliar de venda emitido pelo contribuinte conforme a legislacao "
                             "do estado de Sao Paulo em vigor.";
    // With 120 characters and a width of 48, two lines hold at most 96, so at least three are
    // needed. The text is plain ASCII, which lets the byte positions used below stand for
    // characters.
    ASSERT_EQ(text.size(), 120u);
    auto lines = TFuncoesUteis::QuebraFrase(text, 48);
    ASSERT_GE(lines->Count(), 3);
    std::string joined;
    for (int i = 0; i < lines->Count(); ++i) {
        const std::string& line = (*lines)[i];
        EXPECT_LE(Length(line), 48) << line;
        // The first line has no break before it, so only the later ones must begin with a blank.
        if (i > 0) {
            EXPECT_EQ(line.front(), ' ') << "continuation " << i;
        }
        if (i + 1 < lines->Count()) {
            // The line ended just before a blank of the text.
            EXPECT_EQ(text[joined.size() + line.size()], ' ');
        }
        joined += line;
    }
    EXPECT_EQ(joined, text);
}

// A remainder may begin with a blank, for which QuebraLinha returns 1, leaving nothing in front of
// the break. QuebraFrase must still consume something each time, or it would add empty lines
// without end. The cases lead to this with a long word after a short one and with blanks alone.
TEST(QuebraFraseTest, WordsLongerThanTheWidthAreCutAndConsumed)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"abcdefghijklmnop", 5},
        {"ab cdefghijklmnopqrstu vw", 4},
        {"     ", 2},
        {"çççççççç ããã", 3},
    };
    // Three rules hold for each case: no line exceeds the width, no line is empty, and the joined
    // lines equal the text. Length counts characters, which matters for the accented case.
    for (const auto& [text, width] : cases) {
        auto lines = TFuncoesUteis::QuebraFrase(text, width);
        std::string joined;
        for (int i = 0; i < lines->Count(); ++i) {
            EXPECT_LE(Length((*lines)[i]), width) << text;
            EXPECT_FALSE((*lines)[i].empty()) << text;
            joined += (*lines)[i];
        }
        EXPECT_EQ(joined, text);
    }
    // A word without blanks is cut at exactly the width: "abcd", "efgh", "ij".
    auto lines = TFuncoesUteis::QuebraFrase("abcdefghij", 4);
    ASSERT_EQ(lines->Count(), 3);
    EXPECT_EQ((*lines)[0], "abcd");
    EXPECT_EQ((*lines)[2], "ij");
}

// With a width of 0 no line could hold even one character, so the text is returned unbroken.
TEST(QuebraFraseTest, NoWidthKeepsTheTextWhole)
{
    auto lines = TFuncoesUteis::QuebraFrase("abc def", 0);
    ASSERT_EQ(lines->Count(), 1);
    EXPECT_EQ((*lines)[0], "abc def");
}

// --------------------------------------------------- masks and codes

TEST(FormataDocumentoTest, Masks)
{
    EXPECT_EQ(formataCPF("52998224725"), "529.982.247-25");
    // The separators are placed without checking the length: the digits fill the groups from the
    // left and empty groups keep their marks. "5299" fills the first group and one place of the
    // second.
    EXPECT_EQ(formataCPF("5299"), "529.9.-");
    EXPECT_EQ(formataCNPJ("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(formataCNPJ(""), "../-");
}

struct PDVCase {
    int number;
    const char* expected;
};

class PDVToStrTest : public ::testing::TestWithParam<PDVCase> {};

TEST_P(PDVToStrTest, Code)
{
    const PDVCase& c = GetParam();
    EXPECT_EQ(PDVToStr(c.number), c.expected);
}

// Up to 99999 the code is the number padded to five digits. From 100000 on, the excess is written
// in base 34 after '#', padded to four places with '<', which stands for zero. Each digit is the
// character that many places after '<', so 33 is ']'. For 101155 the excess is 1155, which is 33 ×
// 34 + 33, giving "]]". Division stops once the quotient is 34 or less, so 34 can lead as '^',
// while 35 is split again into "==".
INSTANTIATE_TEST_SUITE_P(Cases, PDVToStrTest,
                         ::testing::Values(PDVCase{42, "00042"}, PDVCase{0, "00000"}, PDVCase{99999, "99999"},
                                           PDVCase{100000, "#<<<<"}, PDVCase{100001, "#<<<="}, PDVCase{100033, "#<<<]"},
                                           PDVCase{100034, "#<<=<"}, PDVCase{100035, "#<<=="}, PDVCase{101155, "#<<]]"},
                                           PDVCase{101156, "#<<^<"},  // 34 × 34: the leading digit may be 34
                                           PDVCase{101157, "#<<^="},
                                           PDVCase{101190, "#<==<"},  // 35 × 34: the quotient gets a code of its own
                                           PDVCase{100000 + 34 * 34 * 34 * 34, "#^<<<"},
                                           PDVCase{100000 + 35 * 34 * 34 * 34,
                                                   "#=<<<"}));  // five characters: the last four stay

TEST(PDVToStrTest, DigitWriterRejectsOutOfRange)
{
    EXPECT_EQ(getAlphaCaracter(0), '<');
    // 34 must be accepted although the base is 34, because PDVToStr writes a leading quotient of
    // 34 as one digit.
    EXPECT_EQ(getAlphaCaracter(34), '^');
    // Caught by hand because the text is compared too: it ends with the rejected number.
    try {
        getAlphaCaracter(35);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Números para converter para alfabético só entre 0 e 33 35");
    }
    EXPECT_THROW(getAlphaCaracter(-1), Exception);
}

// -------------------------------------------------------- CPF / CNPJ

struct DocCase {
    const char* doc;
    bool valid;
};

class ValidaCpfCgcTest : public ::testing::TestWithParam<DocCase> {};

// The digits are extracted first and their count selects the rule: none passes, 11 is checked as
// CPF, 14 as CNPJ, and other counts fail.
TEST_P(ValidaCpfCgcTest, CheckDigits)
{
    const DocCase& c = GetParam();
    EXPECT_EQ(ValidaCpfCgc(c.doc), c.valid) << c.doc;
}

// For 529.982.247, the weights 10 down to 2 give 295, which leaves 9 modulo 11, so the first check
// digit is 11 - 9 = 2. Including it, the weights 11 down to 2 give 347, which leaves 6, so the
// second is 5. The endings 26 and 35 each spoil one of the two digits. Eleven zeros would satisfy
// this sum, so they need a refusal of their own.
INSTANTIATE_TEST_SUITE_P(Cases, ValidaCpfCgcTest,
                         ::testing::Values(DocCase{"", true}, DocCase{"abc", true},  // no digits at all
                                           DocCase{"1234567890", false},             // ten digits
                                           DocCase{"123456789012", false}, DocCase{"000.000.000-00", false},
                                           DocCase{"529.982.247-25", true}, DocCase{"52998224725", true},
                                           DocCase{"529.982.247-26", false}, DocCase{"529.982.247-35", false},
                                           DocCase{"111.444.777-35", true}, DocCase{"000.000.001-91", true},
                                           DocCase{"11.222.333/0001-81", true}, DocCase{"11222333000182", false},
                                           DocCase{"11.222.333/0001-91", false}, DocCase{"11.444.777/0001-61", true},
                                           DocCase{"60.746.948/0001-12", true}));

// Short text is filled with zeros on the left, so empty text becomes eleven zeros and is refused,
// although ValidaCpfCgc accepts it. Letters and a twelfth digit are refused as well.
TEST(ValidaCpfTest, PadsAndRejectsBadText)
{
    EXPECT_TRUE(ValidaCpf("191"));  // 00000000191
    EXPECT_FALSE(ValidaCpf(""));    // 00000000000
    EXPECT_FALSE(ValidaCpf("5299822472a"));
    EXPECT_FALSE(ValidaCpf("529982247250"));
}

// Differs from ValidaCpf in three ways: empty text passes, missing digits are filled in at the
// end, and anything after the fourteenth digit is ignored. Punctuation is not removed here, so a
// formatted number fails.
TEST(ValidaCgcTest, PadsOnTheRightAndRejectsBadText)
{
    EXPECT_TRUE(ValidaCgc(""));
    EXPECT_TRUE(ValidaCgc("11222333000181"));
    EXPECT_TRUE(ValidaCgc("11222333000181999"));  // only the first 14 count
    EXPECT_FALSE(ValidaCgc("11222333000180"));
    EXPECT_FALSE(ValidaCgc("1122233300018"));  // padded with 0: "…0180"
    EXPECT_FALSE(ValidaCgc("11.222.333/0001"));
}

// ------------------------------------------------------ fixed layouts

struct LayoutCase {
    const char* value;
    const char* layout;
    // A year of 0 marks a layout that has only a time.
    int y, mo, d, h, mi, s;
};

class ForaDoPadraoTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ForaDoPadraoTest, Reads)
{
    const LayoutCase& c = GetParam();
    const TDateTime dt = StrToDateTimeForaDoPadrao(c.value, c.layout);
    // The date is the whole part of the value and the time its fraction, so a layout with only a
    // time starts from zero and the two are simply added.
    TDateTime expected = c.y ? EncodeDate(c.y, c.mo, c.d) : 0.0;
    expected += EncodeTime(c.h, c.mi, c.s, 0);
    // The unit is one day, so this tolerance is below a tenth of a millisecond, far finer than the
    // seconds being compared.
    EXPECT_NEAR(dt, expected, 1e-9) << c.value << " " << c.layout;
}

// Layout names match in any letter case. 2028 is a leap year, so 29 February is accepted here,
// while the same day in 2026 is refused further down.
INSTANTIATE_TEST_SUITE_P(Cases, ForaDoPadraoTest,
                         ::testing::Values(LayoutCase{"20260303", "YYYYMMDD", 2026, 3, 3, 0, 0, 0},
                                           LayoutCase{"20260303", "yyyymmdd", 2026, 3, 3, 0, 0, 0},
                                           LayoutCase{"235959", "HHMMSS", 0, 0, 0, 23, 59, 59},
                                           LayoutCase{"31/12/2025", "DD/MM/YYYY", 2025, 12, 31, 0, 0, 0},
                                           LayoutCase{"20280229", "YYYYMMDD", 2028, 2, 29, 0, 0, 0}));

TEST(ForaDoPadraoTest, DateTimeAndDayFirstLayouts)
{
    EXPECT_NEAR(StrToDateTimeForaDoPadrao("20260303102030", "YYYYMMDDHHMMSS"),
                EncodeDateTime(2026, 3, 3, 10, 20, 30, 0), 1e-9);
    // Eight digits fit both day-first and year-first layouts, so only the layout name decides how
    // they are read.
    EXPECT_NEAR(StrToDateTimeForaDoPadrao("03032026", "ddmmyyyy"), EncodeDate(2026, 3, 3), 1e-9);
}

// An unknown layout is a mistake of the caller, not of the data, and raises a general Exception
// with the layout in its text. EConvertError must be caught first, or the broader branch would
// take it and hide the wrong type.
TEST(ForaDoPadraoTest, UnknownLayoutRaisesTheMessage)
{
    try {
        StrToDateTimeForaDoPadrao("2026-03-03", "YYYY-MM-DD");
        FAIL() << "no error";
    } catch (const EConvertError&) {
        FAIL() << "wrong error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Formato não tratado em uFuncoesUtes.StrToDateForaDoPadrao(YYYY-MM-DD)");
    }
}

// A malformed value must raise EConvertError, so callers can tell bad data from an unknown layout.
// The cases cover wrong lengths, letters among the digits, and parts out of range: month 13, hour
// 24, minute 60 and 30 February. "2026-3-3" has the eight characters that YYYYMMDD needs, so
// checking the length alone would let it through.
TEST(ForaDoPadraoTest, MalformedValuesRaiseTheConversionError)
{
    const std::vector<std::pair<const char*, const char*>> bad = {
        {"", "YYYYMMDD"},
        {"2026030", "YYYYMMDD"},
        {"2026AB03", "YYYYMMDD"},
        {"20261303", "YYYYMMDD"},
        {"20260229", "YYYYMMDD"},
        {"2026-3-3", "YYYYMMDD"},
        {"246000", "HHMMSS"},
        {"12", "HHMMSS"},
        {"32/01/2026", "DD/MM/YYYY"},
        {"lixo", "DD/MM/YYYY"},
        {"2026030310203", "YYYYMMDDHHMMSS"},
        {"20260303106030", "YYYYMMDDHHMMSS"},
        {"3003202", "DDMMYYYY"},
        {"30022026", "DDMMYYYY"},
    };
    for (const auto& [value, layout] : bad)
        EXPECT_THROW(StrToDateTimeForaDoPadrao(value, layout), EConvertError) << value << " " << layout;
}

}  // namespace
