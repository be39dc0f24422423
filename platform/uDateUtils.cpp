/*
 * Converts between calendar fields, text and a date-time held as a double that counts days from
 * 1899-12-30, with the time of day as its fraction. Decoding goes through StampOf, which rounds to
 * whole milliseconds, and then CivilFromDays; encoding checks the fields and goes through
 * DaysFromCivil. Time arithmetic runs on a straight millisecond line, because before day 0 the
 * double itself does not grow steadily with time. Formatting and the StrTo functions follow the
 * process-wide FormatSettings, while the ISO 8601 pair ignores them. The one piece of state held
 * here is the optional fixed clock, which a mutex guards and Now() consults first.
 */
#include "platform/uDateUtils.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t UnixDateDelta = 25569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // The year is taken to start in March, so January and February count with the year before and
    // a leap day falls at the very end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
    // negative years too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The 153-based term gives the days before the month in a March-based year: 0 for March, 31
    // for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, which moves the origin to the
    // Unix epoch.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: it finds the 400-year era, the year within it, the day of the
// March-based year, and from that the month and day.
void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. The last day
    // of an era, 146096, becomes 145999 and gives year 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    // Months 0 to 9 are March to December; 10 and 11 are January and February, which belong to the
    // next calendar year, hence the extra 1 on the line below.
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A date-time split into its day and the milliseconds of that day. The time
// is rounded to the millisecond first, so 10:20:30.9996 reads 10:20:31.000
// and a time just before midnight carries into the next day. Before day 0
// the fraction counts forward from the day's midnight, whatever its sign.
struct TStamp {
    // Whole days from 1899-12-30, negative before it; msec beside it stays within 0 to 86399999.
    int64_t day;
    int64_t msec;
};

TStamp StampOf(TDateTime dt)
{
    // A value no calendar date can have (a damaged field, NaN) must not
    // overflow the millisecond count: it is held at a billion days.
    constexpr double Limit = 1e9;
    // NaN is the one value that differs from itself; it is read as day 0.
    if (!(dt == dt)) dt = 0;
    else if (dt > Limit)
        dt = Limit;
    else if (dt < -Limit)
        dt = -Limit;
    double total = std::round(dt * double(MSecsPerDay));
    int64_t t = int64_t(total);
    int64_t day = t / MSecsPerDay;  // truncates towards zero, as the day part does
    int64_t ms = t % MSecsPerDay;
    // The sign belongs to the day alone. -1.25 gives -108000000 ms, so day -1 and 21600000 ms:
    // 06:00 on 1899-12-29.
    if (ms < 0) ms = -ms;
    return {day, ms};
}

// Puts a stamp back together with the same sign rule as StampOf: day -1 at 06:00 gives -1.25,
// since the fraction is subtracted before day 0.
TDateTime DateTimeOfStamp(int64_t day, int64_t msec)
{
    double frac = double(msec) / double(MSecsPerDay);
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

// Milliseconds on a straight time line (negative days included), for arithmetic.
int64_t LinearMs(TDateTime dt)
{
    TStamp s = StampOf(dt);
    // A negative value between -1 and 0 still belongs to day 0.
    return s.day * MSecsPerDay + s.msec;
}

// The inverse of LinearMs. C++ division truncates towards zero, so a negative remainder is moved
// into the day before: -64800000 ms becomes day -1 with 21600000 ms, which is -1.25 again.
TDateTime FromLinearMs(int64_t ms)
{
    int64_t day = ms / MSecsPerDay, rest = ms % MSecsPerDay;
    if (rest < 0) {
        rest += MSecsPerDay;
        --day;
    }
    return DateTimeOfStamp(day, rest);
}

std::mutex gClockMutex;
// Empty means that the system clock is used. Access it with gClockMutex held.
std::optional<TDateTime> gFixedClock;

// Indexed by month minus 1. The day names below start at Sunday and are indexed by DayOfWeek minus
// 1.
const char* const ShortMonthNames[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                         "jul", "ago", "set", "out", "nov", "dez"};
const char* const LongMonthNames[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const char* const ShortDayNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const LongDayNames[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                     "quinta-feira", "sexta-feira",   "sábado"};

}  // namespace

// ------------------------------------------------------------------ encoding

bool IsValidDate(int year, int month, int day)
{
    // DaysInMonth must know the year, as 29 February passes in leap years only.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A bad month has 0 days, and the array is not read outside its 12 entries.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (!IsValidDate(year, month, day)) return false;
    // The result is written on success only, so a caller's earlier value survives a refusal. The
    // delta moves the count from 1970 to 1899-12-30, making 1970-01-01 equal to 25569.
    result = double(DaysFromCivil(year, month, day) + UnixDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
    return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    // 24:00 and second 60 are refused, so an encoded time stays below one whole day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The fields are summed as whole milliseconds and divided once: 12:00 is 43200000 / 86400000,
    // or 0.5.
    result = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime r = 0;
    if (!TryEncodeTime(hour, minute, second, msec, r)) throw EConvertError("Invalid argument to time encode");
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime d = EncodeDate(year, month, day);
    TDateTime t = EncodeTime(hour, minute, second, msec);
    // Before day 0 the time is subtracted, because StampOf reads the fraction forward from
    // midnight whatever the sign.
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    TStamp s = StampOf(dt);
    // Goes from days since 1899-12-30 to days since 1970. The year may fall outside 1 to 9999, as
    // decoding checks no range.
    CivilFromDays(s.day - UnixDateDelta, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec)
{
    TStamp s = StampOf(dt);
    int64_t ms = s.msec;
    // 45296789 ms splits into 12 hours, 34 minutes, 56 seconds and 789 ms.
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec)
{
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, minute, second, msec);
}

int YearOf(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return y;
}
int MonthOf(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return m;
}
int DayOf(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return d;
}
int HourOf(TDateTime dt)
{
    int h, n, s, z;
    DecodeTime(dt, h, n, s, z);
    return h;
}
int MinuteOf(TDateTime dt)
{
    int h, n, s, z;
    DecodeTime(dt, h, n, s, z);
    return n;
}
int SecondOf(TDateTime dt)
{
    int h, n, s, z;
    DecodeTime(dt, h, n, s, z);
    return s;
}

int DayOfWeek(TDateTime dt)
{
    // Day 0 (1899-12-30) was a Saturday.
    int64_t day = StampOf(dt).day;
    // Returns 1 for Sunday to 7 for Saturday. Adding 7 lifts the negative remainder of days before
    // day 0: day 0 gives 7, and day -1 gives 6, a Friday.
    return int(((day % 7) + 7 + 6) % 7) + 1;
}

// Goes through StampOf rather than cutting off the fraction, so a time that rounds up to midnight
// gives the next day, in step with DecodeDate.
TDateTime DateOf(TDateTime dt) { return double(StampOf(dt).day); }

TDateTime TimeOf(TDateTime dt) { return double(StampOf(dt).msec) / double(MSecsPerDay); }

// Adding to the double directly would change the time of day when the result crosses day 0; the
// linear count avoids that.
TDateTime IncDay(TDateTime dt, int days) { return FromLinearMs(LinearMs(dt) + int64_t(days) * MSecsPerDay); }

TDateTime IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    TStamp s = StampOf(dt);
    // Months are counted from January of year 0, so adding months carries into the year by plain
    // division.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    int ny = int(total / 12), nm = int(total % 12) + 1;
    // A negative total leaves a remainder of 0 or less after the 1 is added; it is brought back to
    // 1 to 12 and the year lowered to match.
    if (nm <= 0) {
        nm += 12;
        --ny;
    }
    // The day is cut to the length of the new month: 31 January plus one month is 28 or 29
    // February. Going back a month therefore need not return the starting date.
    int nd = std::min(d, DaysInMonth(ny, nm));
    // Raises EConvertError when the new year lies outside 1 to 9999.
    TDateTime date = EncodeDate(ny, nm, nd);
    // The time of day is carried over unchanged, with the sign rule for days before day 0.
    return DateTimeOfStamp(int64_t(date), s.msec);
}

TDateTime IncHour(TDateTime dt, int64_t hours) { return FromLinearMs(LinearMs(dt) + hours * 3600000); }
TDateTime IncMinute(TDateTime dt, int64_t minutes) { return FromLinearMs(LinearMs(dt) + minutes * 60000); }
TDateTime IncSecond(TDateTime dt, int64_t seconds) { return FromLinearMs(LinearMs(dt) + seconds * 1000); }

static int64_t AbsMsBetween(TDateTime a, TDateTime b)
{
    // Both values are rounded to the millisecond before subtracting, so noise in the doubles
    // cannot cost a whole unit. The callers below then drop the incomplete unit: 23 h 59 min apart
    // is 0 days.
    int64_t d = LinearMs(a) - LinearMs(b);
    return d < 0 ? -d : d;
}

int64_t MinutesBetween(TDateTime a, TDateTime b) { return AbsMsBetween(a, b) / 60000; }
int64_t SecondsBetween(TDateTime a, TDateTime b) { return AbsMsBetween(a, b) / 1000; }
int DaysBetween(TDateTime a, TDateTime b) { return int(AbsMsBetween(a, b) / MSecsPerDay); }

TDateTime StartOfTheMonth(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    TDateTime last = EncodeDate(y, m, DaysInMonth(y, m));
    // The last moment of the month is 23:59:59.999, the finest step StampOf keeps.
    return DateTimeOfStamp(int64_t(last), MSecsPerDay - 1);
}

// --------------------------------------------------------------------- clock

TDateTime Now()
{
    {
        // The inner block releases the lock before the system clock is read, as the mutex protects
        // gFixedClock alone.
        std::lock_guard<std::mutex> lock(gClockMutex);
        if (gFixedClock) return *gFixedClock;
    }
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = std::time_t(ms / 1000);
    std::tm local{};
    // localtime_r fills the caller's own struct, so threads do not share the static buffer that
    // localtime uses.
    localtime_r(&secs, &local);
    // tm_sec may be 60 in a leap second, which EncodeTime would refuse with an exception, so it is
    // held at 59.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          std::min(local.tm_sec, 59), int(ms % 1000));
}

// Date() and Time() each read the clock anew, so a pair of calls can fall on either side of
// midnight. Take Now() once when both halves must agree.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

void SetPlatformClock(std::optional<TDateTime> fixed)
{
    // An empty value returns Now() to the system clock. A fixed value also sets the current year
    // that ScanDate uses.
    std::lock_guard<std::mutex> lock(gClockMutex);
    gFixedClock = fixed;
}

// --------------------------------------------------------------- formatting

namespace {

// Pads with zeros on the left up to width. Width 0 means no padding, and a longer number is not
// cut.
void AppendNumber(std::string& out, int value, int width)
{
    std::string s = std::to_string(value);
    if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), '0');
    out += s;
}

// Changes ASCII letters only, so the bytes of accented UTF-8 characters pass through as they are.
char Up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool StartsWithNoCase(const std::string& s, size_t at, const char* word)
{
    size_t n = std::char_traits<char>::length(word);
    // Checked before comparing, so the loop does not read past the end of s.
    if (at + n > s.size()) return false;
    for (size_t k = 0; k < n; ++k)
        if (Up(s[at + k]) != Up(word[k])) return false;
    return true;
}

// The hours usually come before the am/pm marker, so the whole format has to be searched before
// the first hour is written. Text in quotes is literal and is skipped.
bool UsesTwelveHours(const std::string& f)
{
    char quote = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") || StartsWithNoCase(f, i, "ampm"))
            return true;
    }
    return false;
}

void AppendFormat(std::string& out, const std::string& f, TDateTime dt, int depth)
{
    // The formats in the settings may themselves contain c, t or ddddd and so lead back here.
    // Nesting deeper than two levels adds nothing to the output, which ends such a loop.
    if (depth > 2) return;
    const TFormatSettings& fs = FormatSettings();
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(dt, year, month, day, hour, minute, second, msec);
    // Decided for this format string alone: a nested format with its own marker does not change
    // the hours written here.
    const bool twelve = UsesTwelveHours(f);
    char lastToken = 0;
    size_t i = 0;
    while (i < f.size()) {
        char starter = f[i];
        char token = Up(starter);
        if (token >= 'A' && token <= 'Z') {
            // An M whose previous letter token was H means minutes, so "hh:mm" works; the colon
            // does not reset lastToken. After that lastToken is N, and a further M is the month
            // again.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        size_t count = 1;
        // Extends count over repeats of the same letter in either case. It compares with starter
        // and not token, since token may have been changed from M to N.
        auto countRun = [&]() {
            while (i + count < f.size() && Up(f[i + count]) == Up(starter)) ++count;
        };
        switch (token) {
        case 'Y':
            countRun();
            // One or two letters give the last two digits of the year; three or more give four
            // digits.
            if (count <= 2) AppendNumber(out, year % 100, 2);
            else
                AppendNumber(out, year, 4);
            break;
        case 'M':
            countRun();
            if (count == 1) AppendNumber(out, month, 0);
            else if (count == 2)
                AppendNumber(out, month, 2);
            else if (count == 3)
                out += ShortMonthNames[month - 1];
            else
                out += LongMonthNames[month - 1];
            break;
        case 'D':
            // One to four letters go from the plain number to the full day name. Five insert the
            // short date format, and six or more the long one.
            countRun();
            if (count == 1) AppendNumber(out, day, 0);
            else if (count == 2)
                AppendNumber(out, day, 2);
            else if (count == 3)
                out += ShortDayNames[DayOfWeek(dt) - 1];
            else if (count == 4)
                out += LongDayNames[DayOfWeek(dt) - 1];
            else if (count == 5)
                AppendFormat(out, fs.ShortDateFormat, dt, depth + 1);
            else
                AppendFormat(out, fs.LongDateFormat, dt, depth + 1);
            break;
        case 'H': {
            countRun();
            int h = hour;
            if (twelve) {
                // On the 12-hour clock 0 becomes 12 and 13 becomes 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            AppendNumber(out, h, count >= 2 ? 2 : 0);
            break;
        }
        case 'N':
            countRun();
            AppendNumber(out, minute, count >= 2 ? 2 : 0);
            break;
        case 'S':
            countRun();
            AppendNumber(out, second, count >= 2 ? 2 : 0);
            break;
        case 'Z':
            countRun();
            // Two or more letters pad to three digits, so 5 ms reads 005; a single z writes 5.
            AppendNumber(out, msec, count >= 2 ? 3 : 0);
            break;
        case 'T':
            countRun();
            AppendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, depth + 1);
            break;
        case 'C':
            countRun();
            AppendFormat(out, fs.ShortDateFormat, dt, depth + 1);
            // At midnight the date stands alone. Milliseconds are not looked at, so 00:00:00.500
            // also counts as midnight here.
            if (hour != 0 || minute != 0 || second != 0) {
                out += ' ';
                AppendFormat(out, fs.LongTimeFormat, dt, depth + 1);
            }
            break;
        case 'A':
            // The marker is consumed by its own length instead of a letter run. A letter A that
            // begins none of the three markers is copied as it is.
            if (StartsWithNoCase(f, i, "am/pm")) {
                out += hour < 12 ? "am" : "pm";
                count = 5;
            } else if (StartsWithNoCase(f, i, "a/p")) {
                out += hour < 12 ? "a" : "p";
                count = 3;
            } else if (StartsWithNoCase(f, i, "ampm")) {
                out += hour < 12 ? "AM" : "PM";
                count = 4;
            } else {
                out += starter;
            }
            break;
        // The slash and the colon are placeholders for the separators in the settings. Put them in
        // quotes to get the characters themselves.
        case '/': out += fs.DateSeparator; break;
        case ':': out += fs.TimeSeparator; break;
        case '"':
        case '\'': {
            // Text up to the matching quote is copied unread. Without a closing quote it runs to
            // the end of the format, and i then moves past the end, which stops the loop.
            size_t close = f.find(starter, i + 1);
            if (close == std::string::npos) close = f.size();
            out.append(f, i + 1, close - i - 1);
            count = close - i + 1;
            break;
        }
        default: out += starter; break;
        }
        i += count;
    }
}

}  // namespace

std::string FormatDateTime(const std::string& format, TDateTime dt)
{
    std::string out;
    // An empty format is read as "c", the short date with the time after it.
    AppendFormat(out, format.empty() ? "c" : format, dt, 0);
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings().ShortDateFormat, dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime(FormatSettings().LongTimeFormat, dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

// ------------------------------------------------------------------ parsing

namespace {

struct TScanner {
    // A reference, so the string has to outlive the scanner.
    const std::string& s;
    size_t pos = 0;
    void Blanks()
    {
        while (pos < s.size() && s[pos] == ' ') ++pos;
    }
    // Reads at most nine digits, which keeps the value within an int; further digits stay unread
    // and make the next step fail. The digit count is returned as well, because two-digit years
    // and fractions of a second depend on it.
    bool Number(int& value, int& digits)
    {
        Blanks();
        size_t start = pos;
        int64_t v = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 9) v = v * 10 + (s[pos++] - '0');
        digits = int(pos - start);
        if (digits == 0) return false;
        value = int(v);
        return true;
    }
    bool Char(char c)
    {
        // Blanks are skipped first, so they may stand around separators: "1 / 2 / 2020" scans when
        // the separator is a slash.
        Blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        Blanks();
        return pos >= s.size();
    }
};

// Order of day, month and year in the short date format.
enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder DateOrder()
{
    // The first d, m or y in the format decides. A format with none of them is read as day first.
    for (char c : FormatSettings().ShortDateFormat) {
        char u = Up(c);
        if (u == 'D') return doDMY;
        if (u == 'M') return doMDY;
        if (u == 'Y') return doYMD;
    }
    return doDMY;
}

bool ScanDate(TScanner& sc, TDateTime& result)
{
    const char sep = FormatSettings().DateSeparator;
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!sc.Number(n1, l1) || !sc.Char(sep) || !sc.Number(n2, l2)) return false;
    bool hasThird = false;
    // The year is optional. When no second separator follows, the position goes back to just after
    // the second number, so that the rest can be read as a time.
    size_t save = sc.pos;
    if (sc.Char(sep)) {
        if (!sc.Number(n3, l3)) return false;
        hasThird = true;
    } else {
        sc.pos = save;
    }
    int y, m, d, yLen;
    // Comes from Now(), so a fixed clock also decides the missing year and the century of a
    // two-digit one.
    int currentYear = YearOf(Now());
    TDateOrder order = DateOrder();
    // With two numbers the current year is filled in. In year-first order they are read as month
    // and day.
    if (!hasThird) {
        y = currentYear;
        yLen = 4;
        if (order == doMDY) {
            m = n1;
            d = n2;
        } else if (order == doDMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    } else if (order == doMDY) {
        m = n1;
        d = n2;
        y = n3;
        yLen = l3;
    } else if (order == doDMY) {
        d = n1;
        m = n2;
        y = n3;
        yLen = l3;
    } else {
        y = n1;
        yLen = l1;
        m = n2;
        d = n3;
    }
    if (yLen <= 2 && y <= 99) {
        // Two-digit years fall within the 50 years either side of today.
        int base = currentYear - 50;
        // With 2024 as the current year, base is 1974: 75 becomes 1975, while 30 gives 1930, which
        // is below base, and so becomes 2030.
        y += base / 100 * 100;
        if (y < base) y += 100;
    }
    // The numbers have not been checked until here; a day or month out of range makes the scan
    // fail.
    return TryEncodeDate(y, m, d, result);
}

bool ScanTime(TScanner& sc, TDateTime& result)
{
    const TFormatSettings& fs = FormatSettings();
    int h = 0, n = 0, s = 0, z = 0, len = 0;
    // Hours and minutes are required; seconds and their fraction may be left out.
    if (!sc.Number(h, len)) return false;
    if (!sc.Char(fs.TimeSeparator)) return false;
    if (!sc.Number(n, len)) return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(s, len)) return false;
        // A point is accepted beside the decimal separator of the settings.
        if (sc.Char(fs.DecimalSeparator) || sc.Char('.')) {
            int zl = 0;
            if (!sc.Number(z, zl)) return false;
            // ".5" is half a second
            while (zl < 3) {
                z *= 10;
                ++zl;
            }
            // Digits beyond the third are cut off, not rounded: ".1239" is 123 ms.
            while (zl > 3) {
                z /= 10;
                --zl;
            }
        }
    }
    sc.Blanks();
    if (StartsWithNoCase(sc.s, sc.pos, "AM") || StartsWithNoCase(sc.s, sc.pos, "PM")) {
        bool pm = Up(sc.s[sc.pos]) == 'P';
        sc.pos += 2;
        // With a marker the hour must be on the 12-hour clock, so "13:00 PM" is refused.
        if (h < 1 || h > 12) return false;
        // The remainder turns 12 into 0 first: 12 AM is hour 0 and 12 PM is hour 12.
        h = h % 12 + (pm ? 12 : 0);
    }
    return TryEncodeTime(h, n, s, z, result);
}

}  // namespace

bool TryStrToDate(const std::string& s, TDateTime& value)
{
    TScanner sc{s};
    TDateTime d = 0;
    // Anything but blanks after the date is an error. The value is set only once the whole text
    // has been accepted.
    if (!ScanDate(sc, d) || !sc.AtEnd()) return false;
    value = d;
    return true;
}

bool TryStrToTime(const std::string& s, TDateTime& value)
{
    TScanner sc{s};
    TDateTime t = 0;
    if (!ScanTime(sc, t) || !sc.AtEnd()) return false;
    value = t;
    return true;
}

bool TryStrToDateTime(const std::string& s, TDateTime& value)
{
    TScanner sc{s};
    TDateTime d = 0, t = 0;
    // Text that does not start with a valid date is tried again from the beginning as a time
    // alone. Once a date has been read, a bad remainder fails the call without that second try.
    if (ScanDate(sc, d)) {
        if (sc.AtEnd()) {
            value = d;
            return true;
        }
        if (ScanTime(sc, t) && sc.AtEnd()) {
            // Joins the two halves as EncodeDateTime does, subtracting the time before day 0.
            value = d >= 0 ? d + t : d - t;
            return true;
        }
        return false;
    }
    return TryStrToTime(s, value);
}

TDateTime StrToDate(const std::string& s)
{
    TDateTime v = 0;
    if (!TryStrToDate(s, v)) throw EConvertError("'" + s + "' is not a valid date");
    return v;
}

TDateTime StrToTime(const std::string& s)
{
    TDateTime v = 0;
    if (!TryStrToTime(s, v)) throw EConvertError("'" + s + "' is not a valid time");
    return v;
}

TDateTime StrToDateTime(const std::string& s)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(s, v)) throw EConvertError("'" + s + "' is not a valid date and time");
    return v;
}

TDateTime StrToDateDef(const std::string& s, TDateTime def)
{
    TDateTime v = 0;
    // The default stands in for text that is malformed and for dates that do not exist, such as 31
    // February.
    return TryStrToDate(s, v) ? v : def;
}

// -------------------------------------------------------------------- ISO 8601

std::string DateToISO8601(TDateTime dt, bool withTime)
{
    int y, m, d, h, n, s, z;
    // The milliseconds are decoded but not written, so a value read back from this text has lost
    // them. No zone is written either.
    DecodeDateTime(dt, y, m, d, h, n, s, z);
    std::string out;
    AppendNumber(out, y, 4);
    out += '-';
    AppendNumber(out, m, 2);
    out += '-';
    AppendNumber(out, d, 2);
    if (withTime) {
        out += 'T';
        AppendNumber(out, h, 2);
        out += ':';
        AppendNumber(out, n, 2);
        out += ':';
        AppendNumber(out, s, 2);
    }
    return out;
}

TDateTime ISO8601ToDate(const std::string& s)
{
    // Throws in each case; the return type lets the checks below end with "return fail()".
    auto fail = [&]() -> TDateTime { throw EConvertError("'" + s + "' is not a valid date and time"); };
    auto digits = [&](size_t at, size_t n, int& v) {
        // The length is checked before any character is read, so the callers may ask for positions
        // beyond the end.
        if (at + n > s.size()) return false;
        v = 0;
        for (size_t k = at; k < at + n; ++k) {
            if (s[k] < '0' || s[k] > '9') return false;
            v = v * 10 + (s[k] - '0');
        }
        return true;
    };
    int y, m, d, h = 0, n = 0, sec = 0, ms = 0;
    // The order matters: the length test has to come before s[4] and s[7] are read.
    if (!digits(0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(5, 2, m) || s[7] != '-' || !digits(8, 2, d))
        return fail();
    size_t i = 10;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        // The hour needs its minutes: "T10" alone is refused. The test on i + 3 protects the read
        // of the colon.
        if (!digits(i + 1, 2, h) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(i + 4, 2, n)) return fail();
        // Steps over the separator and "hh:mm", six characters, to where optional seconds or a
        // zone may start.
        i += 6;
        if (i < s.size() && s[i] == ':') {
            if (!digits(i + 1, 2, sec)) return fail();
            i += 3;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                size_t start = ++i;
                int frac = 0, len = 0;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    // Only the first three digits count; the rest are stepped over, so longer
                    // fractions are cut to milliseconds.
                    if (len < 3) {
                        frac = frac * 10 + (s[i] - '0');
                        ++len;
                    }
                    ++i;
                }
                if (i == start) return fail();
                // Short fractions are filled with zeros: ".5" becomes 500 ms.
                while (len < 3) {
                    frac *= 10;
                    ++len;
                }
                ms = frac;
            }
        }
        // A zone ("Z", "-03:00") is accepted and not applied: the value is the
        // wall-clock time as written, which is how documents show it.
        if (i < s.size() && s[i] == 'Z') {
            ++i;
        } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            int oh, om;
            // The offset is read for its form alone. The colon and the minutes are optional, so
            // "-03", "-0300" and "-03:00" pass.
            if (!digits(i + 1, 2, oh)) return fail();
            i += 3;
            if (i < s.size() && s[i] == ':') ++i;
            if (i < s.size()) {
                if (!digits(i, 2, om)) return fail();
                i += 2;
            }
        }
    }
    // Text left over is an error. A zone straight after a date without a time ends up here too,
    // because zones are read inside the time branch.
    if (i != s.size()) return fail();
    TDateTime date = 0, time = 0;
    // The scan above checks digits and punctuation; the ranges, such as month 13 or hour 24, are
    // refused here.
    if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, n, sec, ms, time)) return fail();
    return date >= 0 ? date + time : date - time;
}
