#pragma once
// A value of any of the kinds the system moves between records, datasets and
// statements (Delphi's Variant, reduced to what is used). Null is its own kind.

#include "platform/uCurrency.h"
#include "platform/uDateUtils.h"

#include <cstdint>
#include <string>
#include <variant>

class Variant {
public:
    enum Kind { vkNull, vkBoolean, vkInteger, vkFloat, vkCurrency, vkDateTime, vkString };

    Variant() = default;
    Variant(bool v) : FKind(vkBoolean), FValue(v) {}
    Variant(int v) : FKind(vkInteger), FValue(int64_t(v)) {}
    Variant(int64_t v) : FKind(vkInteger), FValue(v) {}
    Variant(double v) : FKind(vkFloat), FValue(v) {}
    Variant(Currency v) : FKind(vkCurrency), FValue(v) {}
    Variant(const std::string& v) : FKind(vkString), FValue(v) {}
    Variant(std::string&& v) : FKind(vkString), FValue(std::move(v)) {}
    Variant(const char* v) : FKind(vkString), FValue(std::string(v)) {}
    static Variant FromDateTime(TDateTime d)
    {
        Variant v;
        v.FKind = vkDateTime;
        v.FValue = d;
        return v;
    }
    static Variant Null() { return Variant(); }

    Kind kind() const { return FKind; }
    bool IsNull() const { return FKind == vkNull; }

    // Conversions raise EConvertError when the value does not convert.
    // Texts convert with the process-wide format settings.
    std::string AsString() const;
    int64_t AsInt64() const;
    int AsInteger() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;  // texts "S"/"N", "True"/"False", "1"/"0", "-1"
    TDateTime AsDateTime() const;

    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
    Kind FKind = vkNull;
    std::variant<std::monostate, bool, int64_t, double, Currency, std::string> FValue;
};
