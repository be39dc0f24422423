/*
 * Checks date and time values kept as a double: the whole part counts days from 30/12/1899 and the
 * fraction is the time of day. The tests move from encoding and decoding, through calendar
 * arithmetic, to formatting and parsing in the Brazilian and ISO 8601 forms. Most expectations are
 * built with EncodeDate, EncodeTime and EncodeDateTime, so the early tests that compare these with
 * literal numbers carry the later ones. The clock is shared state of the process; tests that fix
 * it hold a ClockGuard.
 */
#include "platform/uDateUtils.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Tests that read the clock restore the real one.
struct ClockGuard {
    // Being a destructor, this also runs when a failed ASSERT or an exception leaves the test
    // early, so a fixed clock does not leak into the next test.
    ~ClockGuard() { SetPlatformClock(std::nullopt); }
};

// A calendar date and the day number it must encode to; the same row is used in both directions.
struct DayCase {
    int y, m, d;
    double days;
};

class DayCountTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayCountTest, EncodesAndDecodesBackToTheSameDate)
{
    const DayCase& c = GetParam();
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days);
    int y, m, d;
    DecodeDate(c.days, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
}

// 1/1/1900 is day 2, and 31 days of January plus 28 of February make 1/3/1900 day 61, so 1900 has
// no leap day. Days before 30/12/1899 are negative. The last two rows are the first and last dates
// of the accepted years, 1 to 9999.
INSTANTIATE_TEST_SUITE_P(Dates, DayCountTest,
                         ::testing::Values(DayCase{1899, 12, 30, 0}, DayCase{1899, 12, 31, 1}, DayCase{1900, 1, 1, 2},
                                           DayCase{1899, 12, 29, -1}, DayCase{1900, 3, 1, 61},
                                           DayCase{2000, 2, 29, 36585}, DayCase{2024, 2, 29, 45351},
                                           DayCase{2026, 3, 3, 46084}, DayCase{1, 1, 1, -693593},
                                           DayCase{9999, 12, 31, 2958465}));

TEST(Dates, EveryDayOfSeveralYearsRoundTrips)
{
    // Whole days are exact in a double, so adding 1 never drifts and the comparison can be exact.
    // The span crosses day zero, the leap year 2000 and the years 1900 and 2100, which are not
    // leap years.
    for (TDateTime dt = EncodeDate(1895, 1, 1); dt <= EncodeDate(2105, 12, 31); dt += 1) {
        int y, m, d;
        DecodeDate(dt, y, m, d);
        // ASSERT stops at the first bad day; EXPECT could report tens of thousands of them.
        ASSERT_EQ(EncodeDate(y, m, d), dt);
    }
}

struct BadDate {
    int y, m, d;
};

class InvalidDateTest : public ::testing::TestWithParam<BadDate> {};

TEST_P(InvalidDateTest, RaisesConvertError)
{
    const BadDate& c = GetParam();
    // The same parts go to the throwing and the asking function, so the two cannot drift apart on
    // what a valid date is.
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    EXPECT_FALSE(IsValidDate(c.y, c.m, c.d));
}

// 1900 divides by 100 but not by 400, so it has no 29 February. Years 0 and 10000 lie just outside
// the range.
INSTANTIATE_TEST_SUITE_P(Dates, InvalidDateTest,
                         ::testing::Values(BadDate{2023, 2, 29}, BadDate{1900, 2, 29}, BadDate{2024, 13, 1},
                                           BadDate{2024, 0, 1}, BadDate{0, 1, 1}, BadDate{10000, 1, 1},
                                           BadDate{2024, 4, 31}, BadDate{2024, 1, 0}));

TEST(Times, EncodeRejectsOutOfRangeParts)
{
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // Each rejected part is one past its largest value. 24:00 is an error, not midnight of the
    // next day.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
}

TEST(Dates, BeforeDayZeroTheFractionFollowsTheSignOfTheDay)
{
    // The fraction counts forward from midnight even when the day is negative: -1.25 is day -1
    // plus a quarter of a day, 29/12/1899 06:00. Read as a plain number line it would be 28/12
    // 18:00.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 28, 18, 0, 0, 0), -2.75);
    int y, m, d, h, n, s, z;
    DecodeDateTime(-1.25, y, m, d, h, n, s, z);
    // Folds the three parts into one number, yyyymmdd, so a single check covers the date.
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -2.75), "28/12/1899 18:00");
    // The day is cut toward zero, not floored; a floor would give -3.
    EXPECT_EQ(DateOf(-2.75), -2);
    EXPECT_DOUBLE_EQ(TimeOf(-2.75), 0.75);
    // arithmetic across day zero keeps the wall clock right
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", IncHour(EncodeDateTime(1899, 12, 29, 23, 0, 0, 0), 2)),
              "30/12/1899 01:00");
    // 01:00 on day zero is about 0.0417. Taking 2/24 off the raw double gives -0.0417, which reads
    // as 01:00 on day zero again, so the step needs a linear time scale and a conversion back.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", IncHour(EncodeDateTime(1899, 12, 30, 1, 0, 0, 0), -2)),
              "29/12/1899 23:00");
}

TEST(Dates, PartsAndCalendarArithmetic)
{
    TDateTime dt = EncodeDateTime(2026, 3, 3, 10, 20, 30, 45);
    EXPECT_EQ(YearOf(dt), 2026);
    EXPECT_EQ(MonthOf(dt), 3);
    EXPECT_EQ(DayOf(dt), 3);
    EXPECT_EQ(HourOf(dt), 10);
    EXPECT_EQ(MinuteOf(dt), 20);
    EXPECT_EQ(SecondOf(dt), 30);
    // Days of the week run from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(DayOfWeek(dt), 3);  // Tuesday
    EXPECT_EQ(DayOfWeek(0), 7);   // 30/12/1899 was a Saturday
    EXPECT_EQ(DateOf(dt), EncodeDate(2026, 3, 3));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);

    // A day the target month lacks becomes that month's last day, and the time of day is kept:
    // 31/01 plus one month is 29/02 in a leap year.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", IncMonth(EncodeDateTime(2024, 1, 31, 8, 30, 0, 0))),
              "29/02/2024 08:30");
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
    // 14 months from November 2024 cross two year ends; the next case does the same going
    // backwards with 13.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 15), 14), EncodeDate(2026, 1, 15));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15));
    EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", IncSecond(EncodeDateTime(2025, 12, 31, 23, 59, 59, 0))),
              "01/01/2026 00:00:00");
    EXPECT_EQ(FormatDateTime("hh:nn", IncMinute(EncodeTime(10, 0, 0, 0), -61)), "08:59");

    // One second is 1/86400 of a day, which has no exact double, yet it must count as 1 and not be
    // cut to 0.
    EXPECT_EQ(SecondsBetween(EncodeTime(0, 0, 1, 0), 0), 1);
    // The earlier value comes first here and second in the line above; the result is positive both
    // ways.
    EXPECT_EQ(SecondsBetween(0, EncodeTime(10, 0, 0, 0)), 36000);
    // Only complete units count: 59 minutes and 59.999 seconds are 59 minutes, and below two and a
    // half days are 2.
    EXPECT_EQ(MinutesBetween(EncodeTime(10, 0, 0, 0), EncodeTime(10, 59, 59, 999)), 59);
    EXPECT_EQ(DaysBetween(EncodeDateTime(2026, 3, 3, 12, 0, 0, 0), EncodeDate(2026, 3, 1)), 2);
    EXPECT_EQ(StartOfTheMonth(dt), EncodeDate(2026, 3, 1));
    // The end of the month is its last millisecond, not midnight of the next day, so it still
    // formats as the 31st.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", EndOfTheMonth(dt)), "31/03/2026 23:59:59.999");
}

// Converting a double to an integer type too small for it is undefined in C++, so such values need
// handling before the split into parts. NaN reads as day zero; for the two huge values the test
// asks only that nothing is thrown, not for a given text.
TEST(Dates, DamagedValuesDecodeWithoutOverflow)
{
    int y, m, d;
    DecodeDate(std::nan(""), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
    EXPECT_NO_THROW(FormatDateTime("dd/mm/yyyy hh:nn:ss", 1e300));
    EXPECT_NO_THROW(FormatDateTime("dd/mm/yyyy hh:nn:ss", -1e300));
}

struct FormatCase {
    const char* format;
    const char* expected;
};

class FormatDateTimeTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDateTimeTest, Writes)
{
    // One fixed moment serves all the formats; its 45 milliseconds show whether zeros are padded
    // in.
    TDateTime dt = EncodeDateTime(2026, 3, 3, 10, 20, 30, 45);
    EXPECT_EQ(FormatDateTime(GetParam().format, dt), GetParam().expected) << GetParam().format;
}

// "m" means minutes after an hour and month elsewhere: in "YYYYMMDDhhmmss" the first pair gives 03
// and the second 20. "n" is always minutes. "zzz" pads to 045 while "z" gives 45. Quoted text is
// copied, which keeps the "d" of 'de' from being read as a day.
INSTANTIATE_TEST_SUITE_P(Formats, FormatDateTimeTest,
                         ::testing::Values(FormatCase{"DD/MM/YYYY - hh:mm:ss", "03/03/2026 - 10:20:30"},
                                           FormatCase{"DD/MM/YYYY - hh:mm:ss:zzz", "03/03/2026 - 10:20:30:045"},
                                           FormatCase{"dd/mm/yyyy hh:nn:ss", "03/03/2026 10:20:30"},
                                           FormatCase{"YYYYMMDDhhmmss", "20260303102030"},
                                           FormatCase{"yyyy-mm-dd\"T\"hh:nn:ss", "2026-03-03T10:20:30"},
                                           FormatCase{"hh:mm", "10:20"}, FormatCase{"mm/yyyy", "03/2026"},
                                           FormatCase{"d/m/yy", "3/3/26"}, FormatCase{"h:n:s.z", "10:20:30.45"},
                                           FormatCase{"dddd, d 'de' mmmm 'de' yyyy", "terça-feira, 3 de março de 2026"},
                                           FormatCase{"ddd mmm", "ter mar"}, FormatCase{"hh:nn am/pm", "10:20 am"},
                                           FormatCase{"c", "03/03/2026 10:20:30"}, FormatCase{"ddddd", "03/03/2026"},
                                           FormatCase{"t", "10:20"}, FormatCase{"tt", "10:20:30"}));

TEST(FormatDateTime, MillisecondsRoundWithoutReaching1000)
{
    TDateTime base = EncodeDate(2026, 3, 3);
    // 10:20:30.999 stays 999; 10:20:30.9996 becomes the next second
    TDateTime exact = base + EncodeTime(10, 20, 30, 999);
    EXPECT_EQ(FormatDateTime("hh:nn:ss:zzz", exact), "10:20:30:999");
    // 37230 seconds is 10:20:30. The remaining 999.6 ms round to 1000, which must carry into the
    // seconds.
    TDateTime almost = base + (37230.9996 / 86400.0);
    EXPECT_EQ(FormatDateTime("hh:nn:ss:zzz", almost), "10:20:31:000");
    // a hair before midnight carries into the next day
    TDateTime late = base + (86399.9999 / 86400.0);
    // The carry runs through seconds, minutes and hours into the date, so the value must be
    // rounded before it is split.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss:zzz", late), "04/03/2026 00:00:00:000");
    // times built from sums of doubles still read exactly
    TDateTime sum = base + EncodeTime(10, 0, 0, 0) + EncodeTime(0, 20, 30, 45);
    EXPECT_EQ(FormatDateTime("hh:nn:ss:zzz", sum), "10:20:30:045");
}

TEST(FormatDateTime, EmptyAndMidnightValues)
{
    // A time of exactly midnight is left out of the text; one second later it appears.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 3)), "03/03/2026");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2026, 3, 3, 0, 0, 1, 0)), "03/03/2026 00:00:01");
    // Zero is an ordinary date here, not an empty value.
    EXPECT_EQ(DateToStr(0), "30/12/1899");
    EXPECT_EQ(TimeToStr(EncodeTime(7, 5, 3, 0)), "07:05:03");
}

TEST(StrToDate, BrazilianDayMonthYear)
{
    ClockGuard guard;
    // "15/08" has no year and takes it from the clock, so the clock is fixed at 2026. Of the
    // two-digit years, 26 must become 2026 and 80 must become 1980.
    SetPlatformClock(EncodeDateTime(2026, 3, 3, 10, 0, 0, 0));
    EXPECT_EQ(StrToDate("03/03/2026"), EncodeDate(2026, 3, 3));
    EXPECT_EQ(StrToDate("3/3/2026"), EncodeDate(2026, 3, 3));
    EXPECT_EQ(StrToDate(" 31/12/1999 "), EncodeDate(1999, 12, 31));
    EXPECT_EQ(StrToDate("03/03/26"), EncodeDate(2026, 3, 3));
    EXPECT_EQ(StrToDate("03/03/80"), EncodeDate(1980, 3, 3));
    EXPECT_EQ(StrToDate("15/08"), EncodeDate(2026, 8, 15));
    // The ISO order and trailing characters are refused as well as impossible dates. The message
    // quotes the input just as it was given.
    for (const char* bad : {"31/02/2026", "2026-03-03", "abc", "", "03/03/2026x", "13/13/2026"}) {
        try {
            StrToDate(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid date");
        }
    }
    // The Def form returns the caller's fallback where StrToDate throws.
    EXPECT_EQ(StrToDateDef("x", -1), -1);
}

TEST(StrToDateTime, DateWithOrWithoutTime)
{
    EXPECT_EQ(StrToDateTime("03/03/2026 10:20:30"), EncodeDateTime(2026, 3, 3, 10, 20, 30, 0));
    EXPECT_EQ(StrToDateTime("03/03/2026 10:20"), EncodeDateTime(2026, 3, 3, 10, 20, 0, 0));
    EXPECT_EQ(StrToDateTime("03/03/2026"), EncodeDate(2026, 3, 3));
    // A time alone gives just the fraction, which is that time on day zero.
    EXPECT_EQ(StrToDateTime("10:20:30"), EncodeTime(10, 20, 30, 0));
    EXPECT_EQ(StrToTime("10:20"), EncodeTime(10, 20, 0, 0));
    // The decimal comma splits a second: ",5" is 500 ms.
    EXPECT_EQ(StrToTime("10:20:30,5"), EncodeTime(10, 20, 30, 500));
    EXPECT_EQ(StrToTime("02:15 PM"), EncodeTime(14, 15, 0, 0));
    EXPECT_THROW(StrToTime("25:00"), EConvertError);
    EXPECT_THROW(StrToDateTime("03/03/2026 10:61"), EConvertError);
    try {
        StrToDateTime("amanhã");
        FAIL();
    } catch (const EConvertError& e) {
        // The wording differs from StrToDate's message, so each parser has to report its own kind
        // of value.
        EXPECT_EQ(e.Message(), "'amanhã' is not a valid date and time");
    }
}

TEST(Clock, FixedForTestsAndRealOtherwise)
{
    ClockGuard guard;
    TDateTime fixed = EncodeDateTime(2026, 3, 3, 10, 20, 30, 0);
    SetPlatformClock(fixed);
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), EncodeDate(2026, 3, 3));
    EXPECT_DOUBLE_EQ(Time(), EncodeTime(10, 20, 30, 0));
    // Clearing the fixed time in mid-test puts the real clock back for the second half.
    SetPlatformClock(std::nullopt);
    // Read before Now(), so the second may turn in between; the limit of 2 seconds below allows
    // for that and for the dropped milliseconds.
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    TDateTime expected = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                        local.tm_min, local.tm_sec, 0);
    // The difference is in days; times 86400 it is in seconds.
    EXPECT_LE(std::fabs(Now() - expected) * 86400, 2.0);
}

TEST(ISO8601, WritesAndReadsTheWallClockTime)
{
    TDateTime dt = EncodeDateTime(2026, 3, 3, 10, 20, 30, 0);
    EXPECT_EQ(DateToISO8601(dt), "2026-03-03T10:20:30");
    EXPECT_EQ(DateToISO8601(dt, false), "2026-03-03");
    EXPECT_EQ(ISO8601ToDate("2026-03-03T10:20:30"), dt);
    // An offset or a "Z" is accepted but shifts nothing: both give 10:20:30, the time as written.
    EXPECT_EQ(ISO8601ToDate("2026-03-03T10:20:30-03:00"), dt);
    EXPECT_EQ(ISO8601ToDate("2026-03-03T10:20:30Z"), dt);
    EXPECT_EQ(ISO8601ToDate("2026-03-03T10:20:30.250"), EncodeDateTime(2026, 3, 3, 10, 20, 30, 250));
    EXPECT_EQ(ISO8601ToDate("2026-03-03"), EncodeDate(2026, 3, 3));
    // The fourth text starts with a complete valid time, so the parser must also check that
    // nothing follows it.
    for (const char* bad : {"2026-02-30", "x", "2026-03-03T25:00:00", "2026-03-03T10:20:30junk", ""})
        EXPECT_THROW(ISO8601ToDate(bad), EConvertError) << bad;
}

}  // namespace
