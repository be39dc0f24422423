/*
 * Checks string helpers on UTF-8 text: counting and slicing by character, trimming, case mapping,
 * comparison, search, replacement, quoting and splitting, then how exceptions carry their message.
 * The tests share no state, so they can run in any order. Replacement is table-driven, with one
 * run of the parameterised test per ReplaceCase, while the other tests keep their cases inline or
 * in a local array.
 */
#include "platform/uSysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, CountsCharactersNotBytes)
{
    // In UTF-8 ç and ã take two bytes each, so a byte count would give 6 here.
    EXPECT_EQ(Length("Ação"), 4);
    EXPECT_EQ(Length(""), 0);
    EXPECT_EQ(Length("€“”"), 3);
    EXPECT_EQ(Copy("Ação", 2, 2), "çã");
    // A start below 1 is read as 1 and the count is not shortened for it: start 0 with count 2
    // gives two characters, not one.
    EXPECT_EQ(Copy("Ação", 0, 2), "Aç");
    EXPECT_EQ(Copy("Ação", -5, 1), "A");
    EXPECT_EQ(Copy("Ação", 2, 100), "ção");
    EXPECT_EQ(Copy("Ação", 5, 1), "");
    EXPECT_EQ(Copy("Ação", 1, 0), "");
    EXPECT_EQ(Copy("Ação", 1, -1), "");
    // Pos takes the pattern first and counts characters from 1, which leaves 0 free to mean not
    // found; an empty pattern gives 0 too.
    EXPECT_EQ(Pos("ã", "Ação"), 3);
    EXPECT_EQ(Pos("o", "Ação"), 4);
    EXPECT_EQ(Pos("x", "Ação"), 0);
    EXPECT_EQ(Pos("", "Ação"), 0);
    EXPECT_EQ(LeftStr("Ação", 2), "Aç");
    EXPECT_EQ(RightStr("Ação", 2), "ão");
    EXPECT_EQ(RightStr("Ação", 9), "Ação");
    EXPECT_EQ(RightStr("Ação", 0), "");
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
}

TEST(Text, TrimRemovesBlanksAndControlCharacters)
{
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  ação  "), "ação  ");
    EXPECT_EQ(TrimRight("  ação  "), "  ação");
    EXPECT_EQ(Trim(" \x01 "), "");
    EXPECT_EQ(Trim("ã"), "ã");  // bytes of accented letters are not blanks
}

TEST(Text, CaseMapping)
{
    // The plain pair maps ASCII letters and leaves ç and ã as they are; the Ansi pair below maps
    // the accented letters as well.
    EXPECT_EQ(UpperCase("ação abc"), "AçãO ABC");
    EXPECT_EQ(LowerCase("AÇÃO ABC"), "aÇÃo abc");
    // One fixed distance between small and capital letters is not enough: ç to Ç is 32 code
    // points, œ to Œ is 1, and ÿ (U+00FF) goes up to Ÿ (U+0178). ß stays as it is.
    EXPECT_EQ(AnsiUpperCase("ação é ü ñ ÿ œ š ž ß"), "AÇÃO É Ü Ñ Ÿ Œ Š Ž ß");
    EXPECT_EQ(AnsiLowerCase("AÇÃO É Ü Ñ Ÿ Œ Š Ž"), "ação é ü ñ ÿ œ š ž");
    // ÷ (U+00F7) and × (U+00D7) sit among the accented letters exactly 32 apart, so a mapping by
    // range alone would turn one into the other.
    EXPECT_EQ(AnsiUpperCase("÷ × €"), "÷ × €");
    EXPECT_EQ(AnsiUpperCase("\xC3"), "\xC3");  // broken sequence passes unchanged
    EXPECT_TRUE(SameText("Caixa", "CAIXA"));
    EXPECT_FALSE(SameText("Caixa", "Caixas"));
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_TRUE(StartsText("AÇ", "ação"));
    EXPECT_TRUE(EndsText(".XML", "nota.xml"));
    EXPECT_TRUE(ContainsText("Cupom Fiscal", "FISC"));
    // ASCII letters fold alone; letters beyond ASCII fold with the code page.
    const struct {
        const char* texto;
        const char* parte;
        bool contem;
    } contem[] = {
        {"<NFe><Signature xmlns=\"x\">", "<signature", true},
        {"<NFe><SIGNATURE>", "<signature", true},
        {"<NFe><Signatur", "<signature", false},
        {"a<b<c<signature", "<SIGNATURE", true},
        {"signature", "<signature", false},
        {"", "", true},
        {"abc", "", true},
        {"", "a", false},
        {"ação", "AÇÃO", true},
        {"CAÇÃO", "ção", true},
        {"\xC3\xA9x", "\xC3\x89X", true},
        {"ſignature", "signature", false},
        {"sSs", "SS", true},
        {"xyz", "xyzw", false},
        {"xyzw", "YZW", true},
    };
    // The row with ſ rules out full Unicode folding, which would equate it with s. An empty part
    // counts as contained, even in an empty text, although Pos gives 0 for an empty pattern.
    for (const auto& c : contem) EXPECT_EQ(ContainsText(c.texto, c.parte), c.contem) << c.texto << " / " << c.parte;
    EXPECT_FALSE(StartsStr("ab", "Abc"));
    EXPECT_TRUE(ContainsStr("Abc", "bc"));
}

struct ReplaceCase {
    const char* text;
    const char* oldPattern;
    const char* newPattern;
    // A bit mask: with 0 the first match alone is replaced and case matters.
    int flags;
    const char* expected;
};

class StringReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceTest, Replaces)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(StringReplace(c.text, c.oldPattern, c.newPattern, c.flags), c.expected);
}

// In "aaa" the first two letters become "a" and the scan goes on at the third, which gives "aa";
// scanning the result again would shrink it to "a".
INSTANTIATE_TEST_SUITE_P(
    Flags, StringReplaceTest,
    ::testing::Values(ReplaceCase{"a-b-c", "-", "+", rfReplaceAll, "a+b+c"}, ReplaceCase{"a-b-c", "-", "+", 0, "a+b-c"},
                      ReplaceCase{"a-B-b", "b", "x", rfReplaceAll, "a-B-x"},
                      ReplaceCase{"a-B-b", "b", "x", rfReplaceAll | rfIgnoreCase, "a-x-x"},
                      ReplaceCase{"Ação AÇÃO", "ação", "x", rfReplaceAll | rfIgnoreCase, "x x"},
                      ReplaceCase{"aaa", "aa", "a", rfReplaceAll, "aa"},  // no re-scan of the replacement
                      ReplaceCase{"abc", "", "x", rfReplaceAll, "abc"}, ReplaceCase{"abc", "b", "", rfReplaceAll, "ac"},
                      ReplaceCase{"", "b", "x", rfReplaceAll, ""}));

TEST(Text, QuotedStrAndSplit)
{
    EXPECT_EQ(QuotedStr("d'água"), "'d''água'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(SplitString("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // A separator at the end yields a last empty item, yet an empty text yields no items at all
    // rather than one empty item.
    EXPECT_EQ(SplitString("a,", ','), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(SplitString("", ',').empty());
}

TEST(Exceptions, AbortIsSilentAndCarriesNoOperatorMessage)
{
    EXPECT_THROW(Abort(), EAbort);
    try {
        throw EConvertError("valor inválido");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "valor inválido");
        // what() returns a C string, so its characters are compared; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(e.what(), "valor inválido");
    }
}

}  // namespace
