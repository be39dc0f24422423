/*
 * Pins down a fixed-point money type that holds its amount as an integer count of ten-thousandths,
 * read through Raw(). The tests go from building values, through arithmetic, to text in both
 * directions. Where rounding matters they compare the raw integer, so a result one unit off fails
 * instead of passing within a tolerance.
 */
#include "platform/uCurrency.h"
#include "platform/uSysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(Currency, FromDoubleRoundsTheDecimalFormToFourPlaces)
{
    struct Case {
        double value;
        int64_t raw;
    };
    // Halves go away from zero: 1.00005 is 10000.5 units and gives 10001, and -0.00005 gives -1.
    // 0.1 + 0.2 lies slightly off 0.3 in binary, yet must give exactly 3000.
    for (Case c : {Case{2.675, 26750}, Case{1.00005, 10001}, Case{-1.00005, -10001}, Case{0.00004, 0},
                   Case{-0.00005, -1}, Case{0.1 + 0.2, 3000}, Case{1234567.891, 12345678910}, Case{0, 0}})
        EXPECT_EQ(Currency(c.value).Raw(), c.raw) << c.value;
    EXPECT_EQ(Currency(5).Raw(), 50000);
    EXPECT_EQ(Currency(int64_t(-3)).Raw(), -30000);
    EXPECT_EQ(Currency(7LL).Raw(), 70000);
    // 1e16 would need 1e20 units, more than an int64_t holds.
    EXPECT_THROW(Currency(1e16), EMathError);
}

TEST(Currency, ArithmeticRoundsProductsAndQuotientsHalfAway)
{
    struct Case {
        double a;
        char op;
        double b;
        int64_t raw;
    };
    for (Case c : {Case{1.2345, '*', 1.2345, 15240},  // 1.52399025
                   Case{0.0001, '*', 0.5, 1},         // 0.00005
                   Case{-0.0001, '*', 0.5, -1}, Case{19.99, '*', 3, 599700}, Case{10, '/', 3, 33333},
                   Case{2, '/', 3, 6667}, Case{-2, '/', 3, -6667}, Case{2, '/', -3, -6667}, Case{0.0001, '/', 2, 1},
                   Case{1.1, '+', 2.2, 33000}, Case{1.1, '-', 2.2, -11000}}) {
        Currency a(c.a), b(c.b), r;
        switch (c.op) {
        case '*': r = a * b; break;
        case '/': r = a / b; break;
        case '+': r = a + b; break;
        default: r = a - b; break;
        }
        EXPECT_EQ(r.Raw(), c.raw) << c.a << c.op << c.b;
    }
    Currency total = 0;
    // Each 0.1 is exactly 1000 units, so ten make 10000; the same sum in doubles falls just short
    // of 1.
    for (int i = 0; i < 10; ++i) total += Currency(0.1);
    EXPECT_EQ(total, Currency(1));
    EXPECT_LT(Currency(0.5), Currency(0.5001));
    EXPECT_THROW(Currency(1) / Currency(0), EMathError);
}

TEST(Currency, TextConversions)
{
    EXPECT_EQ(CurrToStr(Currency(2.5)), "2,5");
    EXPECT_EQ(CurrToStr(Currency(10)), "10");
    EXPECT_EQ(CurrToStr(Currency(-0.1234)), "-0,1234");
    EXPECT_EQ(CurrToStr(Currency(0)), "0");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(INT64_MAX)), "922337203685477,5807");
    EXPECT_EQ(FormatCurr("#,##0.00", Currency(1234567.895)), "1.234.567,90");
    // A negative amount that rounds to zero loses its minus sign.
    EXPECT_EQ(FormatCurr("#,##0.00", Currency(-0.004)), "0,00");
    EXPECT_EQ(FormatCurr("0.0000", Currency::FromRaw(INT64_MAX)), "922337203685477,5807");
    EXPECT_EQ(StrToCurr("1,23456").Raw(), 12346);
    EXPECT_EQ(StrToCurr(" -0,00005 ").Raw(), -1);
    EXPECT_EQ(StrToCurr("922337203685477,5807").Raw(), INT64_MAX);
    EXPECT_EQ(StrToCurr("1e3").Raw(), 10000000);
    for (const char* bad : {"abc", "", "1.000,00", "1e20", "922337203685478"}) {
        try {
            StrToCurr(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid floating point value");
        }
    }
    // From here on the dot is the separator for writing and reading alike, so the comma cases must
    // come first.
    TDecimalSeparatorScope dot;
    EXPECT_EQ(CurrToStr(Currency(2.5)), "2.5");
    EXPECT_EQ(StrToCurr("2.5").Raw(), 25000);
}

}  // namespace
