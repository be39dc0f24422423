#include <gtest/gtest.h>

#include "uEncoding.h"

namespace {

TEST(Encoding, RoundTripOfPortugueseAndPunctuation)
{
    const std::string text = "Ação ç € “” – ™ Œ";
    const std::string ansi = Utf8ToAnsi(text);
    EXPECT_EQ(ansi, "A\xE7\xE3o \xE7 \x80 \x93\x94 \x96 \x99 \x8C");
    EXPECT_EQ(AnsiToUtf8(ansi), text);
}

TEST(Encoding, EveryAnsiByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    std::string utf8 = AnsiToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToAnsi(utf8), all);
    EXPECT_EQ(AnsiToUtf8("\x81"), "\xC2\x81");
}

TEST(Encoding, UnmappableAndBrokenInputBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToAnsi("日本"), "??");
    EXPECT_EQ(Utf8ToAnsi("a😀b"), "a?b");
    EXPECT_EQ(Utf8ToAnsi("\xC3"), "?");
    EXPECT_EQ(Utf8ToAnsi("x\xFF\xFEy"), "x??y");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82"), "??");    // sequence cut short at the end
    EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"), "??");    // overlong form of '/'
}

TEST(Encoding, ValidatesUtf8)
{
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Ação 😀"));
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "a\xE7\xE3o"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

} // namespace
