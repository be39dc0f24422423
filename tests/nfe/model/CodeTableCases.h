#pragma once
// Table-driven checks of the code conversions. A case describes one table
// as the tax layout lists it (codes and members in list order) together
// with the functions under test; the checks walk every member and every code.

#include "nfe/model/ZUZuException.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The ordinal that means "no value set" for modBCST, motDesICMS and tBand.
constexpr int NO_VALUE = 255;

struct TCodePair {
    std::string code;
    int member;
};

// A tolerant (open-array) table. readPairs, when given, is the list the
// reading function searches (the ICMS situation reads other codes than it
// writes).
struct TOpenCase {
    std::string name;
    int memberCount = 0;
    std::vector<TCodePair> pairs;
    std::vector<TCodePair> readPairs;
    std::function<std::string(int)> toStr;
    std::function<int(bool&, std::string_view)> strTo;
};

// A strict (constant-table) table: codes by ordinal; inCodes, when given,
// is the table the reading functions search.
struct TStrictCase {
    std::string name;
    std::string typeName;
    std::vector<std::string> codes;
    std::vector<std::string> inCodes;
    std::function<std::string(int)> toStr;
    std::function<bool(std::string_view, int&)> tryStrTo;
    std::function<int(std::string_view)> strTo;
};

inline void PrintTo(const TOpenCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const TStrictCase& c, std::ostream* os) { *os << c.name; }

template <typename E>
TOpenCase OpenCase(std::string name, E last, std::string (*toStr)(E), E (*strTo)(bool&, std::string_view),
                   std::vector<TCodePair> pairs, std::vector<TCodePair> readPairs = {})
{
    TOpenCase c;
    c.name = std::move(name);
    c.memberCount = static_cast<int>(last) + 1;
    c.pairs = std::move(pairs);
    c.readPairs = std::move(readPairs);
    if (toStr) c.toStr = [toStr](int k) { return toStr(static_cast<E>(k)); };
    if (strTo) c.strTo = [strTo](bool& ok, std::string_view s) { return static_cast<int>(strTo(ok, s)); };
    return c;
}

template <typename E>
TStrictCase StrictCase(std::string name, E last, std::string (*toStr)(E), bool (*tryStrTo)(std::string_view, E&),
                       E (*strTo)(std::string_view), std::string typeName, std::vector<std::string> codes,
                       std::vector<std::string> inCodes = {})
{
    TStrictCase c;
    c.name = std::move(name);
    c.typeName = std::move(typeName);
    c.codes = std::move(codes);
    c.inCodes = std::move(inCodes);
    EXPECT_EQ(static_cast<std::size_t>(last) + 1, c.codes.size()) << c.name;
    c.toStr = [toStr](int k) { return toStr(static_cast<E>(k)); };
    if (tryStrTo)
        c.tryStrTo = [tryStrTo](std::string_view s, int& v) {
            E e{};
            const bool r = tryStrTo(s, e);
            if (r) v = static_cast<int>(e);
            return r;
        };
    if (strTo) c.strTo = [strTo](std::string_view s) { return static_cast<int>(strTo(s)); };
    return c;
}

inline std::string SwapCase(std::string s)
{
    for (auto& ch : s) {
        const auto u = static_cast<unsigned char>(ch);
        ch = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
    return s;
}

inline bool SameAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A text that is no code of any table.
inline const std::string kUnknownCode = "#7?";

inline void CheckOpenCase(const TOpenCase& c)
{
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.pairs.empty());
    bool hasNoValue = false;
    for (const auto& p : c.pairs) {
        EXPECT_TRUE(p.member == NO_VALUE || (p.member >= 0 && p.member < c.memberCount))
            << "member " << p.member << " of code '" << p.code << "'";
        hasNoValue |= p.member == NO_VALUE;
    }

    if (c.toStr) {
        // Writing: the code of the last pair naming the member; none, empty.
        std::vector<int> members;
        for (int m = 0; m < c.memberCount; ++m) members.push_back(m);
        if (hasNoValue) members.push_back(NO_VALUE);
        for (int m : members) {
            std::string expected;
            for (const auto& p : c.pairs)
                if (p.member == m) expected = p.code;
            EXPECT_EQ(c.toStr(m), expected) << "member " << m;
        }
    }

    if (c.strTo) {
        const auto& read = c.readPairs.empty() ? c.pairs : c.readPairs;
        // Reading: the last pair whose code matches, letter case ignored.
        auto expectedFor = [&](std::string_view s, bool& found) {
            int r = read.front().member;
            found = false;
            for (const auto& p : read)
                if (SameAscii(p.code, s)) {
                    r = p.member;
                    found = true;
                }
            return r;
        };
        for (const auto& p : read) {
            for (const std::string& s : {p.code, SwapCase(p.code)}) {
                bool found = false;
                const int expected = expectedFor(s, found);
                bool ok = !found;
                EXPECT_EQ(c.strTo(ok, s), expected) << "code '" << s << "'";
                EXPECT_TRUE(ok) << "code '" << s << "'";
            }
        }
        // A miss answers the first pair of the list, without raising.
        for (const std::string& s : {kUnknownCode, std::string("")}) {
            bool found = false;
            const int expected = expectedFor(s, found);
            bool ok = !found;
            EXPECT_EQ(c.strTo(ok, s), expected) << "code '" << s << "'";
            EXPECT_EQ(ok, found) << "code '" << s << "'";
        }
    }
}

inline void CheckStrictCase(const TStrictCase& c)
{
    SCOPED_TRACE(c.name);
    for (std::size_t k = 0; k < c.codes.size(); ++k)
        EXPECT_EQ(c.toStr(static_cast<int>(k)), c.codes[k]) << "member " << k;

    if (!c.tryStrTo && !c.strTo) return;
    const auto& in = c.inCodes.empty() ? c.codes : c.inCodes;
    ASSERT_EQ(in.size(), c.codes.size());
    const std::string prefix = "Valor string inválido para " + c.typeName + ": ";

    // Exact search from the first member: the first member with the code wins.
    auto firstWith = [&](std::string_view s) {
        for (std::size_t k = 0; k < in.size(); ++k)
            if (in[k] == s) return static_cast<int>(k);
        return -1;
    };
    std::vector<std::string> probes = {kUnknownCode, ""};
    for (const auto& code : in) {
        probes.push_back(code);
        if (!code.empty()) {
            probes.push_back(code + " ");
            probes.push_back(" " + code);
            probes.push_back(SwapCase(code));
        }
    }
    for (const auto& s : probes) {
        const int expected = firstWith(s);
        if (c.tryStrTo) {
            int value = 77;
            EXPECT_EQ(c.tryStrTo(s, value), expected >= 0) << "code '" << s << "'";
            EXPECT_EQ(value, expected >= 0 ? expected : 77) << "code '" << s << "'";
        }
        if (c.strTo) {
            if (expected >= 0) {
                EXPECT_EQ(c.strTo(s), expected) << "code '" << s << "'";
            } else {
                try {
                    c.strTo(s);
                    ADD_FAILURE() << "no error for code '" << s << "'";
                } catch (const EZUZuException& e) {
                    EXPECT_EQ(e.Message(), prefix + s);
                }
            }
        }
    }
}
