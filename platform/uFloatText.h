#pragma once
// Decimal digits of a number as the formatting routines work on them. Money
// and doubles share one mask engine: doubles enter through the shortest
// decimal text that reads back as the same double, so that 2.675 is rounded
// as the operator sees it and not as its binary neighbour 2.67499999...

#include "platform/uSysUtils.h"

#include <string>

struct TDecimalDigits {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; empty = zero
    int exponent = 0;    // value = 0.<digits> x 10^exponent
    bool IsZero() const { return digits.empty(); }
};

// Shortest round-trip decimal form of a finite double.
TDecimalDigits DecimalOfDouble(double value);
// Exact decimal form of a scaled integer (raw / 10^scaleDigits).
TDecimalDigits DecimalOfScaled(int64_t raw, int scaleDigits);
// Rounds to `decimals` places after the point, halves away from zero.
void RoundDecimal(TDecimalDigits& d, int decimals);
// Rounds to `precision` significant digits, halves away from zero.
void RoundSignificant(TDecimalDigits& d, int precision);
// Reads the decimal back as a double (exact text conversion).
double DoubleOfDecimal(const TDecimalDigits& d);

// The mask engine behind FormatFloat and FormatCurr.
std::string FormatDecimalMask(const std::string& mask, TDecimalDigits d, const TFormatSettings& fs);
// General format with the given significant digits ("2,5", "1E20").
std::string FormatDecimalGeneral(TDecimalDigits d, int precision, const TFormatSettings& fs);
// Fixed number of decimals, no thousands separator.
std::string FormatDecimalFixed(TDecimalDigits d, int decimals, const TFormatSettings& fs);

// Parses "[+-]digits[sep digits][E[+-]digits]" after trimming blanks; false
// when the text is not such a number. Thousands separators are refused.
bool ParseDecimal(const std::string& s, char decimalSeparator, TDecimalDigits& d);
