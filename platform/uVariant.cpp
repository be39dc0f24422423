/*
 * Converts a Variant to the type a caller asks for by switching on its kind and reading the
 * matching alternative of the stored value. The two must agree, because std::get throws on a
 * mismatch. Floats and date-times both hold a double, so only the kind tells them apart. Null
 * converts to an empty text, zero or false.
 */
#include "platform/uVariant.h"

#include "platform/uSysUtils.h"

#include <cmath>

std::string Variant::AsString() const
{
    switch (FKind) {
    case vkNull: return "";
    case vkBoolean: return std::get<bool>(FValue) ? "True" : "False";
    case vkInteger: return IntToStr(std::get<int64_t>(FValue));
    case vkFloat: return FloatToStr(std::get<double>(FValue));
    case vkCurrency: return CurrToStr(std::get<Currency>(FValue));
    case vkDateTime: {
        double d = std::get<double>(FValue);
        // A whole number is shown as a date alone and a value within one day of zero as a time
        // alone: 45000.0 is a date, 0.5 a time, 45000.5 both. Zero itself counts as a date.
        if (d == std::floor(d)) return DateToStr(d);
        if (d > -1 && d < 1) return TimeToStr(d);
        return DateTimeToStr(d);
    }
    case vkString: return std::get<std::string>(FValue);
    }
    return "";
}

int64_t Variant::AsInt64() const
{
    switch (FKind) {
    case vkNull: return 0;
    // True is -1 as a number, which is why AsBoolean also accepts the text "-1".
    case vkBoolean: return std::get<bool>(FValue) ? -1 : 0;
    case vkInteger: return std::get<int64_t>(FValue);
    case vkFloat:
    case vkDateTime: {
        double d = std::get<double>(FValue);
        // The limit lies just below the int64_t maximum of about 9.22e18; converting a double
        // beyond that range is undefined.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) throw EConvertError("Valor fora do intervalo inteiro");
        return RoundHalfAway(d);
    }
    case vkCurrency: return RoundHalfAway(std::get<Currency>(FValue).ToDouble());
    case vkString: return StrToInt64(Trim(std::get<std::string>(FValue)));
    }
    return 0;
}

int Variant::AsInteger() const
{
    // The range is checked before narrowing, so 3000000000 raises instead of wrapping.
    int64_t v = AsInt64();
    if (v > INT32_MAX || v < INT32_MIN) throw EConvertError("'" + AsString() + "' is not a valid integer value");
    return int(v);
}

double Variant::AsDouble() const
{
    switch (FKind) {
    case vkNull: return 0;
    case vkBoolean: return std::get<bool>(FValue) ? -1 : 0;
    case vkInteger: return double(std::get<int64_t>(FValue));
    case vkFloat:
    case vkDateTime: return std::get<double>(FValue);
    case vkCurrency: return std::get<Currency>(FValue).ToDouble();
    case vkString: return StrToFloat(Trim(std::get<std::string>(FValue)));
    }
    return 0;
}

Currency Variant::AsCurrency() const
{
    if (FKind == vkCurrency) return std::get<Currency>(FValue);
    // Integers and texts are converted without passing through a double, which cannot hold every
    // large or decimal value exactly.
    if (FKind == vkInteger) return Currency(std::get<int64_t>(FValue));
    if (FKind == vkString) return StrToCurr(Trim(std::get<std::string>(FValue)));
    return Currency(AsDouble());
}

bool Variant::AsBoolean() const
{
    switch (FKind) {
    case vkNull: return false;
    case vkBoolean: return std::get<bool>(FValue);
    case vkInteger: return std::get<int64_t>(FValue) != 0;
    case vkFloat:
    case vkDateTime: return std::get<double>(FValue) != 0;
    case vkCurrency: return std::get<Currency>(FValue).Raw() != 0;
    case vkString: {
        std::string s = Trim(std::get<std::string>(FValue));
        if (SameText(s, "S") || SameText(s, "True") || s == "1" || s == "-1" || SameText(s, "T")) return true;
        if (SameText(s, "N") || SameText(s, "False") || s == "0" || SameText(s, "F") || s.empty()) return false;
        // Unlisted texts raise: the text "2" is an error, though the integer 2 is true.
        throw EConvertError("'" + s + "' is not a valid boolean value");
    }
    }
    return false;
}

TDateTime Variant::AsDateTime() const
{
    switch (FKind) {
    case vkNull: return 0;
    case vkString: return StrToDateTime(Trim(std::get<std::string>(FValue)));
    default: return AsDouble();
    }
}

// The kinds must match as well, so integer 1 differs from float 1.0. Two nulls are equal.
bool operator==(const Variant& a, const Variant& b) { return a.FKind == b.FKind && a.FValue == b.FValue; }
