/*
 * Moves amounts between Currency's raw integer (the value times 10,000) and doubles or text, with
 * decimal digits as the step in between. Both ways into Currency round to four decimals first and
 * then build the integer digit by digit; a value that does not fit raises an exception.
 */
#include "platform/uCurrency.h"

#include "platform/uFloatText.h"
#include "platform/uSysUtils.h"

int64_t Currency::RawOfDouble(double v)
{
    if (v == 0) return 0;
    if (!std::isfinite(v) || std::fabs(v) >= 922337203685477.5807) throw EMathError("Floating point overflow");
    TDecimalDigits d = DecimalOfDouble(v);
    RoundDecimal(d, 4);
    if (d.IsZero()) return 0;
    // digits x 10^(exponent - len) scaled by 10^4
    int shift = d.exponent - int(d.digits.size()) + 4;
    // 12.5 has digits "125" and exponent 2, so shift is 3 and raw becomes 125000.
    int64_t raw = 0;
    for (char c : d.digits) raw = raw * 10 + (c - '0');
    for (int k = 0; k < shift; ++k) raw *= 10;
    return d.negative ? -raw : raw;
}

void Currency::DivideByZero() { throw EMathError("Floating point division by zero"); }

std::string CurrToStr(Currency c) { return FormatDecimalGeneral(DecimalOfScaled(c.Raw(), 4), 19, FormatSettings()); }

std::string FormatCurr(const std::string& mask, Currency c)
{
    return FormatDecimalMask(mask, DecimalOfScaled(c.Raw(), 4), FormatSettings());
}

Currency StrToCurr(const std::string& s)
{
    TDecimalDigits d;
    if (!ParseDecimal(s, FormatSettings().DecimalSeparator, d))
        throw EConvertError("'" + s + "' is not a valid floating point value");
    RoundDecimal(d, 4);
    if (d.IsZero()) return Currency();
    int shift = d.exponent - int(d.digits.size()) + 4;
    // More than 19 digits cannot fit in 64 bits; refusing them here also keeps the 128-bit loops
    // below from overflowing.
    if (int(d.digits.size()) + shift > 19) throw EConvertError("'" + s + "' is not a valid floating point value");
    __int128 raw = 0;
    for (char c : d.digits) raw = raw * 10 + (c - '0');
    for (int k = 0; k < shift; ++k) raw *= 10;
    if (raw > (__int128)INT64_MAX) throw EConvertError("'" + s + "' is not a valid floating point value");
    return Currency::FromRaw(d.negative ? -(int64_t)raw : (int64_t)raw);
}
