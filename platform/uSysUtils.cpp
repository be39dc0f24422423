/*
 * Converts between numbers and text and handles UTF-8 strings, with the separators taken from one
 * shared settings object. Number formatting and rounding work on decimal digits: a double or
 * scaled integer becomes a digit string with an exponent, that string is rounded, and then it is
 * laid out in fixed, general or mask form. Reading a float runs the same path backwards, from text
 * to digits to double. Overloads without a settings argument use the process-wide object, so a
 * live separator scope changes their result. The text functions count characters by skipping UTF-8
 * continuation bytes, and the case-insensitive ones rely on case mapping that never changes byte
 * lengths.
 */
#include "platform/uSysUtils.h"

#include "platform/uFloatText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

[[noreturn]] void Abort() { throw EAbort(); }

// ------------------------------------------------------------ format settings

TFormatSettings& FormatSettings()
{
    // Created on the first call, so other static initializers can already use it. Callers get a
    // reference and may change it, and the change holds for the whole process.
    static TFormatSettings settings;
    return settings;
}

// Assigns into the existing object, so references obtained earlier stay valid. A separator scope
// still alive at this point will write its own saved separators back when it ends.
void ResetFormatSettings() { FormatSettings() = TFormatSettings(); }

// Both separators are saved before the body changes them, because the body may have to change
// both. Nested scopes must end in reverse order of creation, as local objects do, or an inner
// value would be left behind.
TDecimalSeparatorScope::TDecimalSeparatorScope(char separator)
    : FSavedDecimal(FormatSettings().DecimalSeparator), FSavedThousand(FormatSettings().ThousandSeparator)
{
    TFormatSettings& fs = FormatSettings();
    fs.DecimalSeparator = separator;
    // A thousands separator equal to the decimal one would make numbers
    // ambiguous: "1.234" under "." must read as one point two three four.
    if (fs.ThousandSeparator == separator) fs.ThousandSeparator = separator == '.' ? ',' : '.';
}

TDecimalSeparatorScope::~TDecimalSeparatorScope()
{
    FormatSettings().DecimalSeparator = FSavedDecimal;
    FormatSettings().ThousandSeparator = FSavedThousand;
}

// ------------------------------------------------------------ decimal digits

static void Normalize(TDecimalDigits& d)
{
    size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        d.negative = false;
        return;
    }
    if (first > 0) {
        d.digits.erase(0, first);
        // Each leading zero dropped moves the point one place, so the exponent falls with it.
        // Trailing zeros carry no weight in this form and go without any adjustment.
        d.exponent -= int(first);
    }
    size_t last = d.digits.find_last_not_of('0');
    d.digits.erase(last + 1);
}

// Takes the shortest decimal text that reads back as the same double, so 1.005 gives exactly the
// digits 1005 and not the long binary expansion. Infinities and NaN come back as zero, so callers
// must test for them first.
TDecimalDigits DecimalOfDouble(double value)
{
    TDecimalDigits d;
    if (value == 0 || !std::isfinite(value)) return d;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view text(buf, size_t(res.ptr - buf));
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    size_t e = text.find('e');
    for (size_t k = i; k < e; ++k)
        if (text[k] != '.') d.digits += text[k];
    int exp10 = 0;
    // from_chars accepts a minus sign but not a plus, so a '+' after the 'e' is stepped over.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
    // Scientific form has one digit before the point, while this form has none. 1234.5 is written
    // 1.2345e+03 and so becomes "12345" with exponent 4.
    d.exponent = exp10 + 1;
    Normalize(d);
    return d;
}

// Reads raw as an integer with scaleDigits implied decimals: 12345 with 2 gives the digits "12345"
// and exponent 3, that is 123.45.
TDecimalDigits DecimalOfScaled(int64_t raw, int scaleDigits)
{
    TDecimalDigits d;
    if (raw == 0) return d;
    d.negative = raw < 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value well defined, as its
    // magnitude does not fit in the signed type.
    uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    d.digits = std::to_string(mag);
    d.exponent = int(d.digits.size()) - scaleDigits;
    Normalize(d);
    return d;
}

// Keeps the first `keep` digits, rounding the rest half away from zero.
static void RoundKeeping(TDecimalDigits& d, int keep)
{
    if (d.IsZero() || keep >= int(d.digits.size())) return;
    // A negative count means the first digit lies at least one place below the rounding position,
    // so the value is under half a unit there. 0.05 to no decimals has exponent -1, keeps -1
    // digits and becomes zero.
    if (keep < 0) {
        d = TDecimalDigits();
        return;
    }
    // With keep 0 this looks at the very first digit. 0.5 to no decimals drops the "5", finds no
    // digit to raise and gets a new "1" with exponent 1, which is 1.
    bool up = d.digits[size_t(keep)] >= '5';
    d.digits.erase(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') d.digits[size_t(i--)] = '0';
        // Every kept digit was a nine and is now a zero, so the carry needs a new leading digit.
        // 9.99 to one decimal goes from "99" to "00", then to "100" with exponent 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exponent += 1;
        } else {
            d.digits[size_t(i)]++;
        }
    }
    Normalize(d);
}

// The exponent is the number of digits before the point, so adding the decimals gives the number
// of digits to keep. Negative decimals round to tens, hundreds and so on.
void RoundDecimal(TDecimalDigits& d, int decimals) { RoundKeeping(d, d.exponent + decimals); }
void RoundSignificant(TDecimalDigits& d, int precision) { RoundKeeping(d, precision); }

double DoubleOfDecimal(const TDecimalDigits& d)
{
    if (d.IsZero()) return 0.0;
    std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars leaves v unchanged when out of range, so the exponent decides the case: a tiny
    // value becomes zero, a huge one becomes infinity with its sign. TryStrToFloat relies on that
    // infinity to detect overflow.
    if (res.ec == std::errc::result_out_of_range) v = d.exponent < 0 ? 0.0 : (d.negative ? -HUGE_VAL : HUGE_VAL);
    return v;
}

// Integer digits ("" for zero) and the fraction digits of a rounded decimal.
static std::string IntegerDigits(const TDecimalDigits& d)
{
    if (d.IsZero() || d.exponent <= 0) return "";
    std::string s = d.digits.substr(0, size_t(std::min<int>(d.exponent, int(d.digits.size()))));
    // Trailing zeros were stripped, so they are put back up to the point: 1200 is stored as "12"
    // with exponent 4 and needs two zeros.
    if (int(s.size()) < d.exponent) s.append(size_t(d.exponent) - s.size(), '0');
    return s;
}

static std::string FractionDigits(const TDecimalDigits& d, int count)
{
    std::string s;
    for (int k = 0; k < count; ++k) {
        // The index is negative for zeros between the point and the first stored digit, and past
        // the end after the last one. For 0.05, stored as "5" with exponent -1, the places map to
        // -1 and 0 and give "05".
        int idx = d.exponent + k;  // digit index of the k-th place after the point
        s += (idx >= 0 && idx < int(d.digits.size())) ? d.digits[size_t(idx)] : '0';
    }
    return s;
}

std::string FormatDecimalFixed(TDecimalDigits d, int decimals, const TFormatSettings& fs)
{
    if (decimals < 0) decimals = 0;
    // Rounding comes before the sign is read, because a value that rounds to zero loses its sign:
    // -0.004 with two decimals is written "0,00".
    RoundDecimal(d, decimals);
    std::string out = d.negative ? "-" : "";
    std::string ip = IntegerDigits(d);
    out += ip.empty() ? "0" : ip;
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        out += FractionDigits(d, decimals);
    }
    return out;
}

std::string FormatDecimalGeneral(TDecimalDigits d, int precision, const TFormatSettings& fs)
{
    RoundSignificant(d, precision);
    if (d.IsZero()) return "0";
    std::string out = d.negative ? "-" : "";
    // Plain notation is kept for exponents from -3 up to precision. 0.0001 has exponent -3 and
    // stays plain, while 0.00001 has -4 and is written "1E-5". With 15 digits, 1E15 has exponent
    // 16 and takes the E form.
    if (d.exponent > precision || d.exponent < -3) {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += fs.DecimalSeparator;
            out += d.digits.substr(1);
        }
        out += 'E';
        // One digit stands before the point here, so the shown exponent is one less than the
        // stored one.
        out += std::to_string(d.exponent - 1);
        return out;
    }
    std::string ip = IntegerDigits(d);
    out += ip.empty() ? "0" : ip;
    int fracCount = int(d.digits.size()) - d.exponent;  // places after the point
    if (fracCount > 0) {
        out += fs.DecimalSeparator;
        out += FractionDigits(d, fracCount);
    }
    return out;
}

// ---------------------------------------------------------------- mask engine

namespace {

struct TMaskSection {
    std::string text;
    int intCount = 0;   // placeholders before the point
    int minInt = 0;     // integer digits always shown (from the first '0')
    int fracCount = 0;  // placeholders after the point
    int minFrac = 0;    // decimals always shown (up to the last '0')
    bool thousands = false;
    bool scientific = false;
};

// Splits the mask at semicolons outside quotes. The quotes stay in the text because the later
// passes must still recognise literals. At least one section is returned, even if empty, so index
// 0 is always valid.
std::vector<std::string> SplitSections(const std::string& mask)
{
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : mask) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// Measures a section before anything is written, since the digits are aligned from the right and
// need the placeholder count first. "#,##0.00" gives intCount 4, minInt 1, fracCount 2, minFrac 2
// and thousands set.
TMaskSection ScanSection(const std::string& text)
{
    TMaskSection s;
    s.text = text;
    bool afterPoint = false;
    int firstIntZero = -1, lastFracZero = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            size_t close = text.find(c, i + 1);
            // Jumps to the closing quote so that digits and points inside a literal are not
            // counted. An unclosed quote takes the rest of the section.
            i = close == std::string::npos ? text.size() : close;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++s.fracCount;
                if (c == '0') lastFracZero = s.fracCount;
            } else {
                if (c == '0' && firstIntZero < 0) firstIntZero = s.intCount;
                ++s.intCount;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            s.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
            s.scientific = true;
            break;  // exponent digits are handled when the section is written
        }
    }
    // All places from the first '0' to the point are mandatory, even those marked '#': "0##"
    // always shows three digits.
    s.minInt = firstIntZero < 0 ? 0 : s.intCount - firstIntZero;
    s.minFrac = lastFracZero;
    return s;
}

std::string WriteSection(const TMaskSection& sec, TDecimalDigits d, const TFormatSettings& fs)
{
    // Scientific sections show the mantissa with as many integer digits as
    // the mask has placeholders before the point.
    int exp10 = 0;
    if (sec.scientific) {
        int lead = std::max(sec.intCount, 1);
        // Rounding must come before the exponent is taken, since a carry can add a digit. 9.999
        // under "0.00E+00" rounds to "1" with exponent 2, so exp10 becomes 1 and the result is
        // "1,00E+01".
        RoundSignificant(d, lead + sec.fracCount);
        if (!d.IsZero()) {
            exp10 = d.exponent - lead;
            d.exponent = lead;
        }
    } else {
        RoundDecimal(d, sec.fracCount);
    }

    // A scientific mantissa always shows its leading digit ("0E0").
    const int minInt = sec.scientific ? std::max(sec.minInt, 1) : sec.minInt;
    std::string intStr = IntegerDigits(d);
    // Pads with zeros on the left to the mandatory width; an integer part of zero is the empty
    // string until this point, so "#.00" writes 0.5 as ",50".
    if (int(intStr.size()) < minInt) intStr.insert(0, size_t(minInt - int(intStr.size())), '0');
    std::string frac = FractionDigits(d, sec.fracCount);
    int showFrac = sec.fracCount;
    while (showFrac > sec.minFrac && frac[size_t(showFrac - 1)] == '0') --showFrac;

    const int L = int(intStr.size());
    // Number of integer digits the mask has no placeholder for. They are never cut but written
    // ahead of the first placeholder: 1234 under "0.00" has an excess of 3, and the lone '0' then
    // shows the "4".
    const int excess = std::max(0, L - sec.intCount);
    std::string out;
    auto emitIntDigit = [&](int j) {
        out += intStr[size_t(j)];
        int fromRight = L - 1 - j;
        // The separator follows a digit when a multiple of three digits is still to come, so the
        // position of the comma in the mask does not matter. 1234567 gives "1.234.567".
        if (sec.thousands && fromRight > 0 && fromRight % 3 == 0) out += fs.ThousandSeparator;
    };
    bool intDone = false;  // the digits beyond the placeholders went out
    auto flushExcess = [&]() {
        if (intDone) return;
        intDone = true;
        for (int j = 0; j < excess; ++j) emitIntDigit(j);
    };

    const std::string& t = sec.text;
    int intIdx = 0, fracIdx = 0;
    bool afterPoint = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"' || c == '\'') {
            size_t close = t.find(c, i + 1);
            if (close == std::string::npos) close = t.size();
            out.append(t, i + 1, close - i - 1);
            i = close;
        } else if (c == '0' || c == '#') {
            if (!afterPoint) {
                flushExcess();
                // Placeholder k shows digit k counted from the right end.
                int j = L - sec.intCount + intIdx;
                if (j >= 0 && j >= excess) emitIntDigit(j);
                ++intIdx;
            } else {
                if (fracIdx < showFrac) out += frac[size_t(fracIdx)];
                ++fracIdx;
            }
        } else if (c == '.') {
            if (!afterPoint) {
                // A mask such as ".00" has no integer placeholder, so the integer digits must go
                // out here, before the separator: 12.5 gives "12,50".
                flushExcess();
                afterPoint = true;
                // The separator is left out when no decimals remain to be shown, so 5 under "0.##"
                // is just "5".
                if (showFrac > 0) out += fs.DecimalSeparator;
            }
        } else if (c == ',') {
            // grouping only, placed by the digits
        } else if ((c == 'E' || c == 'e') && sec.scientific && i + 1 < t.size() &&
                   (t[i + 1] == '+' || t[i + 1] == '-')) {
            flushExcess();
            char sign = t[i + 1];
            i += 2;
            int expDigits = 0;
            while (i < t.size() && t[i] == '0') {
                ++expDigits;
                ++i;
            }
            // Steps back onto the last character of the exponent mask, so that the literal copy
            // below starts at i + 1.
            --i;
            out += c;
            // A negative exponent always shows its sign; a positive one shows '+' only when the
            // mask says "E+" and not "E-".
            if (exp10 < 0) out += '-';
            else if (sign == '+')
                out += '+';
            std::string e = std::to_string(exp10 < 0 ? -exp10 : exp10);
            if (int(e.size()) < expDigits) e.insert(0, size_t(expDigits - int(e.size())), '0');
            out += e;
            // the rest of the mask after the exponent is literal
            for (size_t k = i + 1; k < t.size(); ++k) {
                if (t[k] == '"' || t[k] == '\'') {
                    size_t close = t.find(t[k], k + 1);
                    if (close == std::string::npos) close = t.size();
                    out.append(t, k + 1, close - k - 1);
                    k = close;
                } else {
                    out += t[k];
                }
            }
            break;
        } else {
            out += c;
        }
    }
    // Digits are still pending here only if the section had no integer placeholder, point or
    // exponent before its end.
    flushExcess();
    return out;
}

}  // namespace

// Chooses the section by sign and zero, then lets WriteSection lay out the absolute value. An
// empty second or third section counts as absent, and the first one is used instead.
std::string FormatDecimalMask(const std::string& mask, TDecimalDigits d, const TFormatSettings& fs)
{
    if (mask.empty()) return FormatDecimalGeneral(d, 15, fs);
    std::vector<std::string> parts = SplitSections(mask);
    std::vector<TMaskSection> sections;
    for (const std::string& p : parts) sections.push_back(ScanSection(p));

    auto usable = [&](size_t i) { return i < sections.size() && !sections[i].text.empty(); };
    size_t idx = 0;
    if (d.IsZero() && usable(2)) idx = 2;
    else if (d.negative && usable(1))
        idx = 1;

    // A value that rounds to zero in its section is written as zero, without
    // a minus sign, and with the zero section when there is one.
    TDecimalDigits rounded = d;
    // The test must round exactly as WriteSection will, or the chosen section and the digits shown
    // could disagree. Under "0.00;(0.00)", -0.004 starts in the second section, rounds to zero and
    // returns to the first, giving "0,00".
    if (sections[idx].scientific)
        RoundSignificant(rounded, std::max(sections[idx].intCount, 1) + sections[idx].fracCount);
    else
        RoundDecimal(rounded, sections[idx].fracCount);
    if (rounded.IsZero()) {
        d = TDecimalDigits();
        if (usable(2)) idx = 2;
        else if (idx == 1)
            idx = 0;
    }
    const TMaskSection& sec = sections[idx];
    // Only the first section gets an automatic minus. A section for negatives brings its own
    // marking, so -1.5 under "0.00;(0.00)" is "(1,50)".
    bool minus = d.negative && idx == 0;
    d.negative = false;
    std::string body = WriteSection(sec, d, fs);
    return minus ? "-" + body : body;
}

// ------------------------------------------------------------------- numbers

static std::string NonFinite(double value)
{
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string FormatFloat(const std::string& mask, double value) { return FormatFloat(mask, value, FormatSettings()); }

std::string FormatFloat(const std::string& mask, double value, const TFormatSettings& fs)
{
    // DecimalOfDouble turns these values into zero, so without this test an infinity would be
    // printed as an ordinary 0.
    if (!std::isfinite(value)) return NonFinite(value);
    return FormatDecimalMask(mask, DecimalOfDouble(value), fs);
}

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

std::string FloatToStr(double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value)) return NonFinite(value);
    return FormatDecimalGeneral(DecimalOfDouble(value), 15, fs);
}

std::string FloatToStrFixed(double value, int decimals) { return FloatToStrFixed(value, decimals, FormatSettings()); }

std::string FloatToStrFixed(double value, int decimals, const TFormatSettings& fs)
{
    if (!std::isfinite(value)) return NonFinite(value);
    return FormatDecimalFixed(DecimalOfDouble(value), decimals, fs);
}

// Excludes the zero byte, so a NUL at either end makes a number text invalid and is not skipped as
// a blank.
static bool IsBlank(unsigned char c) { return c <= ' ' && c != 0; }

// Collects the digits on both sides of the separator and sets the exponent from the length of the
// integer part: " -1,50 " gives "150" with exponent 1, normalized to "15". One side may be empty,
// as in ",5" or "5,", but not both. The content of d is meaningful only when true is returned.
bool ParseDecimal(const std::string& s, char decimalSeparator, TDecimalDigits& d)
{
    d = TDecimalDigits();
    size_t i = 0, n = s.size();
    while (i < n && IsBlank((unsigned char)s[i])) ++i;
    while (n > i && IsBlank((unsigned char)s[n - 1])) --n;
    if (i < n && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
    std::string intPart, fracPart;
    while (i < n && s[i] >= '0' && s[i] <= '9') intPart += s[i++];
    if (i < n && s[i] == decimalSeparator) {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') fracPart += s[i++];
    }
    if (intPart.empty() && fracPart.empty()) return false;
    long long exp10 = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        if (i >= n || s[i] < '0' || s[i] > '9') return false;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            // Stops growing once it reaches 100000, which prevents overflow on long exponents and
            // is still far beyond the range of a double.
            if (exp10 < 100000) exp10 = exp10 * 10 + (s[i] - '0');
            ++i;
        }
        if (neg) exp10 = -exp10;
    }
    // Whatever remains makes the text invalid, a thousands separator included: "1.234,5" stops at
    // the '.' when the decimal separator is ','.
    if (i != n) return false;
    d.digits = intPart + fracPart;
    d.exponent = int(intPart.size() + exp10);
    bool neg = d.negative;
    Normalize(d);
    if (!d.IsZero()) d.negative = neg;
    return true;
}

static std::string InvalidFloat(const std::string& s) { return "'" + s + "' is not a valid floating point value"; }

// Writes value only on success. Overflow such as "1E999" is refused, whereas a number too small
// for a double, such as "1E-400", is accepted as zero.
bool TryStrToFloat(const std::string& s, double& value, const TFormatSettings& fs)
{
    TDecimalDigits d;
    if (!ParseDecimal(s, fs.DecimalSeparator, d)) return false;
    double v = DoubleOfDecimal(d);
    if (!std::isfinite(v)) return false;  // overflow
    value = v;
    return true;
}

bool TryStrToFloat(const std::string& s, double& value) { return TryStrToFloat(s, value, FormatSettings()); }

double StrToFloat(const std::string& s, const TFormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(s, v, fs)) throw EConvertError(InvalidFloat(s));
    return v;
}

double StrToFloat(const std::string& s) { return StrToFloat(s, FormatSettings()); }

double StrToFloatDef(const std::string& s, double def)
{
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

// Integer texts as the system has always read them: leading blanks, a sign, decimal digits or
// hexadecimal after "$" or "0x"; nothing may follow.
static bool ParseInt64(const std::string& s, int64_t& value)
{
    size_t i = 0, n = s.size();
    while (i < n && IsBlank((unsigned char)s[i])) ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int base = 10;
    if (i < n && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects an empty text as well as a sign or hexadecimal prefix with no digit after it.
    if (i >= n) return false;
    // The wider type holds the product before the check below, since the previous magnitude is at
    // most UINT64_MAX and is multiplied by 16 at most.
    unsigned __int128 mag = 0;
    for (; i < n; ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        mag = mag * unsigned(base) + unsigned(digit);
        if (mag > (unsigned __int128)UINT64_MAX) return false;
    }
    if (base == 16 && !neg && mag <= UINT64_MAX) {
        // hexadecimal texts may carry the sign bit ("$FFFFFFFFFFFFFFFF" = -1)
        value = int64_t(uint64_t(mag));
        return true;
    }
    if (neg) {
        // The negative range reaches one further than the positive, so "-9223372036854775808" is
        // valid while the same digits without the sign are not.
        if (mag > (unsigned __int128)INT64_MAX + 1) return false;
        value = int64_t(-(__int128)mag);
    } else {
        if (mag > (unsigned __int128)INT64_MAX) return false;
        value = int64_t(mag);
    }
    return true;
}

static std::string InvalidInteger(const std::string& s) { return "'" + s + "' is not a valid integer value"; }

bool TryStrToInt64(const std::string& s, int64_t& value) { return ParseInt64(s, value); }

bool TryStrToInt(const std::string& s, int& value)
{
    int64_t v = 0;
    if (!ParseInt64(s, v)) return false;
    bool hex =
        s.find('$') != std::string::npos || s.find("0x") != std::string::npos || s.find("0X") != std::string::npos;
    // Hexadecimal texts of 32 bits may carry the sign bit: "$FFFFFFFF" reads as 4294967295 and
    // becomes -1. The same number in decimal stays out of range and is refused.
    if (hex && v >= 0 && v <= int64_t(UINT32_MAX) && v > INT_MAX) v = int64_t(int32_t(uint32_t(v)));
    if (v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}

int StrToInt(const std::string& s)
{
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError(InvalidInteger(s));
    return v;
}

int StrToIntDef(const std::string& s, int def)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(const std::string& s)
{
    int64_t v = 0;
    if (!ParseInt64(s, v)) throw EConvertError(InvalidInteger(s));
    return v;
}

int64_t StrToInt64Def(const std::string& s, int64_t def)
{
    int64_t v = 0;
    return ParseInt64(s, v) ? v : def;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToHex(uint64_t value, int digits)
{
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    // The loop runs at least once, so zero gives "0". digits is a minimum width and never cuts:
    // 255 with 4 gives "00FF".
    do {
        s.insert(s.begin(), hex[value & 15]);
        value >>= 4;
    } while (value);
    if (int(s.size()) < digits) s.insert(0, size_t(digits - int(s.size())), '0');
    return s;
}

int64_t RoundHalfAway(double value)
{
    // The bound is 2 to the 63rd, one above the largest int64_t; from there upward llround has no
    // defined result.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e18)
        throw EMathError("Invalid floating point operation");
    return std::llround(value);
}

// Rounds the digits a reader sees rather than the binary value: 1.005 to 2 decimals keeps three of
// the digits "1005", the dropped 5 rounds up, and the result is 1.01. Negative decimals work too:
// 1250 with -2 gives 1300.
double RoundTo(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    TDecimalDigits d = DecimalOfDouble(value);
    RoundDecimal(d, decimals);
    return DoubleOfDecimal(d);
}

// ---------------------------------------------------------------------- text

static bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of the character with the given 0-based index (or size()).
static size_t ByteOffsetOfChar(std::string_view s, int index)
{
    size_t i = 0;
    int chars = 0;
    while (i < s.size()) {
        if (!IsContinuation((unsigned char)s[i])) {
            if (chars == index) return i;
            ++chars;
        }
        ++i;
    }
    return s.size();
}

int Length(std::string_view s)
{
    int n = 0;
    // Each character has exactly one byte that is not a continuation byte, so "ação" has 6 bytes
    // and length 4.
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

std::string Copy(std::string_view s, int index, int count)
{
    // The index is raised without shortening count, so a start of -3 with count 2 still returns
    // the first two characters.
    if (index < 1) index = 1;
    if (count <= 0) return "";
    size_t from = ByteOffsetOfChar(s, index - 1);
    if (from >= s.size()) return "";
    // The second search starts at a character boundary, so its result is a byte length. For "ação"
    // from 2 with count 2, from is 1 and to is 4, which gives "çã". A count past the end takes the
    // rest.
    size_t to = ByteOffsetOfChar(s.substr(from), count);
    return std::string(s.substr(from, to));
}

int Pos(std::string_view sub, std::string_view s)
{
    if (sub.empty()) return 0;
    size_t at = s.find(sub);
    if (at == std::string_view::npos) return 0;
    // The byte position is turned into a character position by counting the characters before the
    // match.
    return Length(s.substr(0, at)) + 1;
}

std::string LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }

std::string RightStr(std::string_view s, int count)
{
    int len = Length(s);
    // Handled before the subtraction below, which therefore always gives Copy an index of at least
    // 2.
    if (count >= len) return std::string(s);
    if (count <= 0) return "";
    return Copy(s, len - count + 1, count);
}

std::string StringOfChar(char c, int count) { return count > 0 ? std::string(size_t(count), c) : std::string(); }

std::string TrimLeft(std::string_view s)
{
    // The unsigned cast matters: where char is signed, the bytes of accented letters would be
    // negative and be trimmed as blanks.
    size_t i = 0;
    while (i < s.size() && (unsigned char)s[i] <= ' ') ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && (unsigned char)s[n - 1] <= ' ') --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string UpperCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return r;
}

std::string LowerCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return r;
}

// Case mapping of the letters of the Windows-1252 repertoire. Every mapping
// keeps the byte length of the UTF-8 sequence, so offsets found in an
// upper-cased copy hold in the original text.
static char32_t UpperOf(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    // 0xF7 is the division sign, which sits among the letters but has no case; LowerOf leaves out
    // the multiplication sign 0xD7 for the same reason.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    switch (c) {
    case 0xFF: return 0x178;
    case 0x161: return 0x160;
    case 0x153: return 0x152;
    case 0x17E: return 0x17D;
    default: return c;
    }
}

static char32_t LowerOf(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    switch (c) {
    case 0x178: return 0xFF;
    case 0x160: return 0x161;
    case 0x152: return 0x153;
    case 0x17D: return 0x17E;
    default: return c;
    }
}

template <class F>
static std::string MapLetters(std::string_view s, F map)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        if (c < 0x80) {
            out += char(map(c));
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size() && IsContinuation((unsigned char)s[i + 1])) {
            char32_t cp = char32_t((c & 0x1F) << 6) | char32_t((unsigned char)s[i + 1] & 0x3F);
            char32_t m = cp >= 0x80 ? map(cp) : cp;
            if (m >= 0x80 && m < 0x800) {
                out += char(0xC0 | (m >> 6));
                out += char(0x80 | (m & 0x3F));
            } else {
                out.append(s.substr(i, 2));
            }
            i += 2;
        } else {
            out += char(c);
            ++i;
        }
    }
    return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapLetters(s, UpperOf); }
std::string AnsiLowerCase(std::string_view s) { return MapLetters(s, LowerOf); }

static char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Folds ASCII letters alone, so "Ç" and "ç" count as different here, unlike in StartsText.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

int CompareText(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compares as unsigned bytes, so accented letters sort after all ASCII ones. When one text
        // is the beginning of the other, the shorter comes first.
        int d = int((unsigned char)AsciiUpper(a[i])) - int((unsigned char)AsciiUpper(b[i]));
        if (d != 0) return d;
    }
    return int(a.size()) - int(b.size());
}

bool StartsText(std::string_view sub, std::string_view s)
{
    return sub.size() <= s.size() && AnsiUpperCase(s.substr(0, sub.size())) == AnsiUpperCase(sub);
}

bool EndsText(std::string_view sub, std::string_view s)
{
    return sub.size() <= s.size() && AnsiUpperCase(s.substr(s.size() - sub.size())) == AnsiUpperCase(sub);
}

bool ContainsText(std::string_view s, std::string_view sub)
{
    // The case mapping turns ASCII into ASCII and everything else into
    // bytes of 0x80 and over: an ASCII text is found comparing ASCII letters
    // alone, without mapping a copy of the whole text.
    bool ascii = true;
    for (char c : sub) ascii = ascii && (unsigned char)c < 0x80;
    if (!ascii) return AnsiUpperCase(s).find(AnsiUpperCase(sub)) != std::string::npos;
    if (sub.empty()) return true;
    // Also keeps the unsigned subtraction for fim from wrapping round.
    if (sub.size() > s.size()) return false;
    const char primeira = AsciiUpper(sub[0]);
    const char outra = (primeira >= 'A' && primeira <= 'Z') ? char(primeira + 32) : primeira;
    const std::string_view resto = sub.substr(1);
    for (size_t i = 0, fim = s.size() - sub.size(); i <= fim; ++i) {
        // Both forms are equal when the first character is not a letter, so find can jump straight
        // to the next candidate. It may land beyond fim, where the rest of sub would no longer
        // fit.
        if (primeira == outra) {
            i = s.find(primeira, i);
            if (i == std::string_view::npos || i > fim) return false;
        } else if (s[i] != primeira && s[i] != outra) {
            continue;
        }
        if (SameText(s.substr(i + 1, resto.size()), resto)) return true;
    }
    return false;
}

// substr clips at the end of s, so a text shorter than sub simply compares unequal.
bool StartsStr(std::string_view sub, std::string_view s) { return s.substr(0, sub.size()) == sub; }
bool ContainsStr(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern, int flags)
{
    if (oldPattern.empty()) return std::string(s);
    // Case mapping keeps byte lengths, so positions in the folded copies are
    // positions in the original.
    std::string foldedS, foldedP;
    std::string_view hay = s, needle = oldPattern;
    if (flags & rfIgnoreCase) {
        foldedS = AnsiUpperCase(s);
        foldedP = AnsiUpperCase(oldPattern);
        hay = foldedS;
        needle = foldedP;
    }
    std::string out;
    size_t from = 0;
    while (true) {
        size_t at = hay.find(needle, from);
        if (at == std::string_view::npos) break;
        // Matches are located in the folded copy, but the text kept is cut from the original, so
        // its letter case survives.
        out.append(s.substr(from, at - from));
        out.append(newPattern);
        // Continues after the match in the source, so inserted text is never searched again and
        // matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
        from = at + needle.size();
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s.substr(from));
    return out;
}

// Doubles each single quote inside the text, so d'água becomes 'd''água'.
std::string QuotedStr(std::string_view s)
{
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    out += '\'';
    return out;
}

std::vector<std::string> SplitString(std::string_view s, char delimiter)
{
    std::vector<std::string> parts;
    // An empty text gives no parts at all, while a delimiter always separates two, even empty
    // ones: "a;;b" gives three parts and "a;" gives "a" and an empty one.
    if (s.empty()) return parts;
    size_t from = 0;
    while (true) {
        size_t at = s.find(delimiter, from);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(from));
            break;
        }
        parts.emplace_back(s.substr(from, at - from));
        from = at + 1;
    }
    return parts;
}
