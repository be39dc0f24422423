#pragma once
// Basic run-time services the rest of the system is written against:
// exceptions carrying the operator's message, the process-wide Brazilian
// format settings, number and text conversions with Delphi semantics.
//
// Text is UTF-8 everywhere. Length/Copy/Pos count characters (code points),
// as the system's own strings did; std::string members count bytes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- exceptions

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string m) { FMessage = std::move(m); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Silent abort: unwinds without a message box.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    explicit EAbort(std::string m) : Exception(std::move(m)) {}
};
// A text that is not a valid number or date.
class EConvertError : public Exception {
    using Exception::Exception;
};
// Floating-point error (division by zero, invalid operation).
class EMathError : public Exception {
    using Exception::Exception;
};
// Database layer errors carry the driver's message and, when the engine
// raised them, the engine's error codes in the order it gave them.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    EDatabaseError(std::string message, std::vector<std::intptr_t> codes)
        : Exception(std::move(message)), FCodes(std::move(codes))
    {
    }
    const std::vector<std::intptr_t>& EngineCodes() const noexcept { return FCodes; }

private:
    std::vector<std::intptr_t> FCodes;
};
// File and I/O errors.
class EInOutError : public Exception {
    using Exception::Exception;
};

[[noreturn]] void Abort();

// ------------------------------------------------------------ format settings

struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dd/mm/yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string CurrencyString = "R$";
    int CurrencyDecimals = 2;
};

// The one process-wide format setting (Brazilian by default).
TFormatSettings& FormatSettings();
// Restores the Brazilian defaults (tests).
void ResetFormatSettings();

// Switches the process-wide decimal separator (to "." for XML) for the
// lifetime of the object and restores the previous one, also on unwinding.
class TDecimalSeparatorScope {
public:
    explicit TDecimalSeparatorScope(char separator = '.');
    ~TDecimalSeparatorScope();
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    char FSavedDecimal;
    char FSavedThousand;
};

// ------------------------------------------------------------------- numbers

// Delphi FormatFloat: masks such as "0.00", "###,###,##0.00", "0.000",
// "#,##0.00;-#,##0.00", "00000". The decimal form of the value is rounded
// half away from zero (not the binary value printf would round). Sections:
// positive;negative;zero. A value that rounds to zero is written as zero,
// with the zero section when there is one and never with a minus sign.
// An empty mask gives the general format.
std::string FormatFloat(const std::string& mask, double value);
std::string FormatFloat(const std::string& mask, double value, const TFormatSettings& fs);
// General format, 15 significant digits ("2,5", "10", "1E20").
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& fs);
// Fixed decimals, no thousands separator.
std::string FloatToStrFixed(double value, int decimals);
std::string FloatToStrFixed(double value, int decimals, const TFormatSettings& fs);

// Raise EConvertError "'<text>' is not a valid floating point value".
// Blanks around the number are ignored; only the settings' decimal separator
// is accepted and no thousands separator; an exponent ("1,5E3") is allowed.
double StrToFloat(const std::string& s);
double StrToFloat(const std::string& s, const TFormatSettings& fs);
double StrToFloatDef(const std::string& s, double def);
bool TryStrToFloat(const std::string& s, double& value);
bool TryStrToFloat(const std::string& s, double& value, const TFormatSettings& fs);

// Raise EConvertError "'<text>' is not a valid integer value". Leading blanks
// are skipped, nothing may follow the digits; "$FF" and "0xFF" are hexadecimal.
int StrToInt(const std::string& s);
int StrToIntDef(const std::string& s, int def);
bool TryStrToInt(const std::string& s, int& value);
int64_t StrToInt64(const std::string& s);
int64_t StrToInt64Def(const std::string& s, int64_t def);
bool TryStrToInt64(const std::string& s, int64_t& value);
std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);

// Round half away from zero to a whole number (Delphi's Round rounds halves to
// even; the system's own code never relies on that). Raises EMathError when
// the value has no 64-bit integer form.
int64_t RoundHalfAway(double value);
// Rounds the decimal form of value to the given decimals, halves away from zero.
double RoundTo(double value, int decimals);

// ---------------------------------------------------------------------- text

// Characters (code points) of a UTF-8 text.
int Length(std::string_view s);
// 1-based, in characters, Delphi Copy semantics (index < 1 counts as 1).
std::string Copy(std::string_view s, int index, int count);
// 1-based character index of sub in s, 0 when absent.
int Pos(std::string_view sub, std::string_view s);
std::string LeftStr(std::string_view s, int count);
std::string RightStr(std::string_view s, int count);
std::string StringOfChar(char c, int count);

std::string Trim(std::string_view s);  // blanks and control chars (<= ' ')
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);      // ASCII letters only
std::string LowerCase(std::string_view s);      // ASCII letters only
std::string AnsiUpperCase(std::string_view s);  // also accented Latin-1 letters
std::string AnsiLowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view sub, std::string_view s);
bool EndsText(std::string_view sub, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);
bool StartsStr(std::string_view sub, std::string_view s);
bool ContainsStr(std::string_view s, std::string_view sub);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          int flags = rfReplaceAll);
std::string QuotedStr(std::string_view s);
std::vector<std::string> SplitString(std::string_view s, char delimiter);

// Line break used in texts shown to the operator (Delphi's sLineBreak).
inline constexpr const char* sLineBreak = "\r\n";
