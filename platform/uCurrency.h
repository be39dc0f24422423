#pragma once
// Fixed-point money with four decimals in a 64-bit integer (Delphi Currency).

#include <cmath>
#include <cstdint>
#include <string>

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    // Implicit from numbers, as the system mixes amounts and numbers freely.
    // Doubles are rounded to four decimals, halves away from zero, on their
    // decimal form (1.00005 becomes 1.0001, not the binary 1.0000499...).
    Currency(double v) : FRaw(RawOfDouble(v)) {}
    constexpr Currency(int v) : FRaw(int64_t(v) * Scale) {}
    constexpr Currency(int64_t v) : FRaw(v * Scale) {}
    // long long is a type of its own beside int64_t (long) on this platform;
    // database client headers use it for 64-bit integers.
    constexpr Currency(long long v) : FRaw(int64_t(v) * Scale) {}

    static constexpr Currency FromRaw(int64_t raw)
    {
        Currency c;
        c.FRaw = raw;
        return c;
    }
    constexpr int64_t Raw() const { return FRaw; }
    double ToDouble() const { return double(FRaw) / Scale; }
    explicit operator double() const { return ToDouble(); }

    Currency& operator+=(Currency o)
    {
        FRaw += o.FRaw;
        return *this;
    }
    Currency& operator-=(Currency o)
    {
        FRaw -= o.FRaw;
        return *this;
    }
    Currency& operator*=(Currency o)
    {
        *this = *this * o;
        return *this;
    }
    Currency& operator/=(Currency o)
    {
        *this = *this / o;
        return *this;
    }

    friend Currency operator+(Currency a, Currency b) { return FromRaw(a.FRaw + b.FRaw); }
    friend Currency operator-(Currency a, Currency b) { return FromRaw(a.FRaw - b.FRaw); }
    friend Currency operator-(Currency a) { return FromRaw(-a.FRaw); }
    // Products and quotients are rounded to four decimals, halves away from zero.
    friend Currency operator*(Currency a, Currency b)
    {
        __int128 p = (__int128)a.FRaw * b.FRaw;
        __int128 q = p / Scale, r = p % Scale;
        if (2 * (r < 0 ? -r : r) >= Scale) q += (p < 0 ? -1 : 1);
        return FromRaw((int64_t)q);
    }
    // Division by zero raises EMathError.
    friend Currency operator/(Currency a, Currency b)
    {
        if (b.FRaw == 0) DivideByZero();
        __int128 n = (__int128)a.FRaw * Scale;
        __int128 q = n / b.FRaw, r = n % b.FRaw;
        __int128 ar = r < 0 ? -r : r, ab = b.FRaw < 0 ? -(__int128)b.FRaw : b.FRaw;
        if (2 * ar >= ab) q += ((n < 0) != (b.FRaw < 0)) ? -1 : 1;
        return FromRaw((int64_t)q);
    }

    friend constexpr bool operator==(Currency a, Currency b) { return a.FRaw == b.FRaw; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.FRaw <=> b.FRaw; }

    // Raw value of a double; raises EMathError when it does not fit.
    static int64_t RawOfDouble(double v);

private:
    [[noreturn]] static void DivideByZero();
    int64_t FRaw = 0;
};

// Text with "." or the process-wide decimal separator, as the caller chooses.
std::string CurrToStr(Currency c);  // general form, process settings
std::string FormatCurr(const std::string& mask, Currency c);
Currency StrToCurr(const std::string& s);  // raises EConvertError
