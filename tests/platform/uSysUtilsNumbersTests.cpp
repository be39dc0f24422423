/*
 * Number formatting, parsing and rounding are checked mostly through tables of cases, with
 * separate tests for shared state and limits. By default the decimal separator is a comma and the
 * thousands separator a point, held in settings that the formatting and parsing functions share.
 * TDecimalSeparatorScope changes them for the length of a block and must restore them, or later
 * tests would fail. Rounding works on the decimal form of a value, with halves going away from
 * zero. Parsing is strict, and a failure shows as an exception, a false result or a default,
 * depending on the function called.
 */
#include "platform/uSysUtils.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// In a mask, 0 writes a digit even when it is not needed and # writes only a needed one: 2.5 gives
// "2,500" under "0.000" but "2,5" under "0.##". Whole digits beyond the mask are never cut, so
// "00000" turns 42 into "00042" and leaves 1234567 as it is.
struct FloatFormatCase {
    const char* mask;
    double value;
    const char* expected;
};

class FormatFloatTest : public ::testing::TestWithParam<FloatFormatCase> {};

TEST_P(FormatFloatTest, WritesTheMaskWithBrazilianSeparators)
{
    const FloatFormatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << "mask " << c.mask << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FormatFloatTest,
    ::testing::Values(
        FloatFormatCase{"0", 1234, "1234"}, FloatFormatCase{"0", 1.5, "2"}, FloatFormatCase{"0", -1.5, "-2"},
        FloatFormatCase{"0", 2.5, "3"}, FloatFormatCase{"0", 0.4, "0"},
        FloatFormatCase{"0", -0.4, "0"},         // rounds to zero: no minus sign
        FloatFormatCase{"0.00", 2.675, "2,68"},  // the decimal form is rounded, not the binary 2.67499...
        FloatFormatCase{"0.00", -1.005, "-1,01"}, FloatFormatCase{"0.00", 1.005, "1,01"},
        FloatFormatCase{"0.00", 0, "0,00"}, FloatFormatCase{"0.00", -0.001, "0,00"},
        FloatFormatCase{"0.00", 0.125, "0,13"}, FloatFormatCase{"0.000", 1.0005, "1,001"},
        FloatFormatCase{"0.000", 2.5, "2,500"}, FloatFormatCase{"0.0000", 3.14159265, "3,1416"},
        FloatFormatCase{"0.0000", 0.00005, "0,0001"}, FloatFormatCase{"###,###,##0.00", 1234567.891, "1.234.567,89"},
        FloatFormatCase{"###,###,##0.00", 0.5, "0,50"}, FloatFormatCase{"###,###,##0.00", -1234.5, "-1.234,50"},
        FloatFormatCase{"###,###,##0.00", 123, "123,00"},
        FloatFormatCase{"###,##0.00", 999999.999, "1.000.000,00"},  // carry into a new group
        FloatFormatCase{"###,##0.00", 1000, "1.000,00"}, FloatFormatCase{"#,##0.00", 1e9, "1.000.000.000,00"},
        FloatFormatCase{"#,##0.00", 123456789012.345, "123.456.789.012,35"},
        FloatFormatCase{"#,##0.00", 1e20, "100.000.000.000.000.000.000,00"}, FloatFormatCase{"00000", 42, "00042"},
        FloatFormatCase{"00000", 1234567, "1234567"}, FloatFormatCase{"00000", -42, "-00042"},
        FloatFormatCase{"0.##", 2.5, "2,5"}, FloatFormatCase{"0.##", 2, "2"}, FloatFormatCase{"0.##", 2.999, "3"},
        FloatFormatCase{"0.##", 0.001, "0"}, FloatFormatCase{"#.##", 0, ""}, FloatFormatCase{"#.##", 0.5, ",5"},
        FloatFormatCase{".00", 12.5, "12,50"}, FloatFormatCase{"#,##0.00;(#,##0.00)", -1234, "(1.234,00)"},
        FloatFormatCase{"#,##0.00;(#,##0.00)", 1234, "1.234,00"}, FloatFormatCase{"#,##0.00;;Zero", 0, "Zero"},
        FloatFormatCase{"#,##0.00;;Zero", 0.001, "Zero"}, FloatFormatCase{"#,##0.00;;Zero", -5, "-5,00"},
        FloatFormatCase{"0.000E+00", 1234, "1,234E+03"}, FloatFormatCase{"0.000E+00", 0.5, "5,000E-01"},
        FloatFormatCase{"0.000E+00", -1234, "-1,234E+03"}, FloatFormatCase{"#.###E-0", 1234, "1,234E3"},
        FloatFormatCase{"#.###E-0", 0.5, "5E-1"}, FloatFormatCase{"#.###E-0", 0, "0E0"},
        FloatFormatCase{"R$ #,##0.00", 5, "R$ 5,00"}, FloatFormatCase{"R$ #,##0.00", -5, "-R$ 5,00"},
        FloatFormatCase{"0.00' kg'", 1.5, "1,50 kg"}, FloatFormatCase{"\"#\"0", 7, "#7"},
        FloatFormatCase{"", 2.5, "2,5"}));

TEST(FormatFloat, FollowsTheGivenSettings)
{
    // Settings passed as an argument apply to that call alone and leave the shared ones untouched.
    TFormatSettings us;
    us.DecimalSeparator = '.';
    us.ThousandSeparator = ',';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
    {
        // The scope changes both separators: the thousands separator becomes a comma, or the
        // grouped result below would be ambiguous.
        TDecimalSeparatorScope dot;
        EXPECT_EQ(FormatFloat("0.00", 2.675), "2.68");
        EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
    }
    // The block has ended, so the comma must be back.
    EXPECT_EQ(FormatFloat("0.00", 2.675), "2,68");
}

TEST(FormatFloat, NonFiniteValues)
{
    // For these values the mask plays no part, and the result is a fixed word.
    EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
    EXPECT_EQ(FormatFloat("0.00", HUGE_VAL), "INF");
    EXPECT_EQ(FormatFloat("0.00", -HUGE_VAL), "-INF");
}

struct GeneralCase {
    double value;
    const char* expected;
};

class FloatToStrTest : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(FloatToStrTest, GeneralFormatWithFifteenDigits) { EXPECT_EQ(FloatToStr(GetParam().value), GetParam().expected); }

// At most 15 significant digits are written, which hides binary noise: 0.1 + 0.2 gives "0,3". The
// number 999999999999999 still fits in 15 digits, but 1e15 needs 16 and switches to "1E15". On the
// small side 0.0001 stays plain and 0.00001 becomes "1E-5".
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrTest,
    ::testing::Values(GeneralCase{2.5, "2,5"}, GeneralCase{0.1, "0,1"}, GeneralCase{0.1 + 0.2, "0,3"},
                      GeneralCase{100, "100"}, GeneralCase{-2.5, "-2,5"}, GeneralCase{0, "0"},
                      GeneralCase{1e20, "1E20"}, GeneralCase{1.5e20, "1,5E20"}, GeneralCase{1e15, "1E15"},
                      GeneralCase{999999999999999, "999999999999999"},
                      GeneralCase{123456789012345678.0, "1,23456789012346E17"}, GeneralCase{0.0001, "0,0001"},
                      GeneralCase{0.00001, "1E-5"}, GeneralCase{1.5e-7, "1,5E-7"}, GeneralCase{2.675, "2,675"},
                      GeneralCase{1.0 / 3, "0,333333333333333"}, GeneralCase{2.0 / 3, "0,666666666666667"}));

TEST(FloatToStrFixed, FixedDecimalsWithoutGrouping)
{
    EXPECT_EQ(FloatToStrFixed(1234.5, 2), "1234,50");
    EXPECT_EQ(FloatToStrFixed(2.675, 2), "2,68");
    // Rounds to zero and must lose its minus sign, as with FormatFloat.
    EXPECT_EQ(FloatToStrFixed(-0.004, 2), "0,00");
    EXPECT_EQ(FloatToStrFixed(7.6, 0), "8");
    TDecimalSeparatorScope dot;
    EXPECT_EQ(FloatToStrFixed(1.5, 3), "1.500");
}

// ------------------------------------------------------------- reading numbers

struct ParseCase {
    const char* text;
    double expected;
};

class StrToFloatValid : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatValid, Reads)
{
    // exact: the text is converted correctly rounded, like a literal in code
    EXPECT_EQ(StrToFloat(GetParam().text), GetParam().expected) << GetParam().text;
}

// Blanks around the number are accepted, and digits may be missing on one side of the comma.
// 1e-400 is too small for a double and reads as 0, whereas the too large 1e400 is among the
// refused texts.
INSTANTIATE_TEST_SUITE_P(Texts, StrToFloatValid,
                         ::testing::Values(ParseCase{"1,5", 1.5}, ParseCase{" 2,5 ", 2.5}, ParseCase{"-0,25", -0.25},
                                           ParseCase{"+3", 3}, ParseCase{"1e3", 1000}, ParseCase{"1,5E-2", 0.015},
                                           ParseCase{",5", 0.5}, ParseCase{"7,", 7}, ParseCase{"0", 0},
                                           ParseCase{"1e-400", 0}, ParseCase{"2,675", 2.675}));

class StrToFloatInvalid : public ::testing::TestWithParam<const char*> {};

// The same text goes through all three entry points: StrToFloat raises, TryStrToFloat returns
// false and StrToFloatDef gives the default.
TEST_P(StrToFloatInvalid, RaisesConvertErrorNamingTheText)
{
    const std::string text = GetParam();
    try {
        StrToFloat(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
    }
    // The 42 is there to show that a failed attempt leaves the caller's variable unchanged.
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(text, v));
    EXPECT_EQ(v, 42);
    EXPECT_EQ(StrToFloatDef(text, -1), -1);
}

// A thousands separator is refused on reading, so "1.234,5" fails although FormatFloat writes
// numbers that way. "1.5" fails because the point is not the decimal separator here.
INSTANTIATE_TEST_SUITE_P(Texts, StrToFloatInvalid,
                         ::testing::Values("abc", "", "   ", "1.234,5", "1.5", "1,5,6", "1e", "1e400", "1,5x", "-", ",",
                                           "1 5", "R$ 5"));

TEST(StrToFloat, PointUnderTheDecimalScope)
{
    TDecimalSeparatorScope dot;
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    // Under the scope the comma is no longer a decimal separator, and it is not skipped as a
    // thousands separator either.
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
}

TEST(TDecimalSeparatorScope, RestoresAlsoWhenUnwinding)
{
    try {
        TDecimalSeparatorScope dot;
        EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
        EXPECT_NE(FormatSettings().ThousandSeparator, '.');
        // Unwinding destroys the scope before the handler runs, so the settings checked after the
        // catch must already be the old ones.
        throw Exception("boom");
    } catch (const Exception&) {
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(FormatSettings().ThousandSeparator, '.');
    {
        TDecimalSeparatorScope outer;
        {
            // A nested scope restores what it found, here the outer point, and not the program's
            // default comma.
            TDecimalSeparatorScope inner(',');
            EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
        }
        EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

// The expected value is 64 bits wide, so a result outside the 32-bit range would not be cut down
// before the comparison.
struct IntCase {
    const char* text;
    int64_t expected;
};

class StrToIntValid : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntValid, Reads) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().expected); }

// Both "$" and "0x" introduce hexadecimal, and leading zeros do not mean octal. The last two cases
// are the ends of the 32-bit range.
INSTANTIATE_TEST_SUITE_P(Texts, StrToIntValid,
                         ::testing::Values(IntCase{"42", 42}, IntCase{" 42", 42}, IntCase{"-7", -7}, IntCase{"+7", 7},
                                           IntCase{"007", 7}, IntCase{"$FF", 255}, IntCase{"0x10", 16},
                                           IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", -2147483648LL}));

class StrToIntInvalid : public ::testing::TestWithParam<const char*> {};

TEST_P(StrToIntInvalid, RaisesConvertErrorNamingTheText)
{
    const std::string text = GetParam();
    try {
        StrToInt(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
    }
    EXPECT_EQ(StrToIntDef(text, -99), -99);
}

// A trailing blank is refused here, though a leading one is accepted and StrToFloat takes both.
// The numbers include those one step outside the 32-bit range and one too large even for 64 bits;
// "-" and "$" have no digits after them.
INSTANTIATE_TEST_SUITE_P(Texts, StrToIntInvalid,
                         ::testing::Values("x", "", "42 ", "4 2", "1,5", "2147483648", "-2147483649",
                                           "99999999999999999999", "-", "$"));

TEST(StrToInt64, WholeRangeAndOverflow)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("12a", 5), 5);
    // INT64_MIN has no positive counterpart in 64 bits, so code that negates the value before
    // writing its digits would overflow.
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    // The second argument is a minimum width: 255 is padded to four digits, while the six digits
    // of ABCDEF are not cut to two.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
}

TEST(Rounding, HalvesGoAwayFromZeroOnTheDecimalForm)
{
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    // This is the largest double below one half. Adding 0.5 and truncating would give 1, because
    // that sum rounds up to 1.0.
    EXPECT_EQ(RoundHalfAway(0.49999999999999994), 0);
    // 1e19 is above INT64_MAX, about 9.22e18, and must raise instead of giving a wrapped number.
    EXPECT_THROW(RoundHalfAway(1e19), EMathError);
    EXPECT_DOUBLE_EQ(RoundTo(2.675, 2), 2.68);
    // The double nearest to -1.005 lies slightly closer to zero, so rounding the binary value
    // would give -1.00.
    EXPECT_DOUBLE_EQ(RoundTo(-1.005, 2), -1.01);
    EXPECT_DOUBLE_EQ(RoundTo(1.23456, 4), 1.2346);
    EXPECT_DOUBLE_EQ(RoundTo(1234.5, 0), 1235);
    // A negative count rounds to the left of the decimal point: -2 means whole hundreds, so 1234.5
    // becomes 1200.
    EXPECT_DOUBLE_EQ(RoundTo(1234.5, -2), 1200);
}

}  // namespace
