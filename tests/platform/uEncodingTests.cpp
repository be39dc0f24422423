/*
 * Checks the conversions between UTF-8 and two single-byte code pages, Windows-1252 behind the
 * Ansi functions and IBM860. Valid text must survive the round trip, and input that cannot be
 * converted must still give a result instead of an error. The two pages differ in what they do
 * with a missing letter: the Ansi side writes a question mark, the 860 side first tries the base
 * letter.
 */
#include "platform/uEncoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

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
    // Starts at byte 0, so the converters must go by the string's length and not stop at a zero.
    for (int b = 0; b < 256; ++b) all += char(b);
    std::string utf8 = AnsiToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToAnsi(utf8), all);
    // Windows-1252 has no character at 0x81; mapping it to the control code U+0081 keeps the round
    // trip exact.
    EXPECT_EQ(AnsiToUtf8("\x81"), "\xC2\x81");
}

TEST(Encoding, UnmappableAndBrokenInputBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToAnsi("日本"), "??");
    // A valid character gives one mark however many bytes it has, four here; broken input below
    // gives one mark per byte.
    EXPECT_EQ(Utf8ToAnsi("a😀b"), "a?b");
    EXPECT_EQ(Utf8ToAnsi("\xC3"), "?");
    EXPECT_EQ(Utf8ToAnsi("x\xFF\xFEy"), "x??y");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82"), "??");  // sequence cut short at the end
    EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"), "??");  // overlong form of '/'
}

TEST(Encoding, ValidatesUtf8)
{
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Ação 😀"));
    // In order: a cut sequence, an overlong form, a surrogate, a code above U+10FFFF, a lone
    // continuation byte and ANSI text.
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "a\xE7\xE3o"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

// The page's table checked against glibc's own converter, byte by byte.
TEST(Encoding, CodePage860MatchesTheSystemConverter)
{
    iconv_t cd = iconv_open("UTF-8", "IBM860");
    ASSERT_NE(cd, (iconv_t)-1);
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char out[8] = {};
        // iconv moves these pointers and lowers the counts, so they are set afresh for each byte;
        // afterwards pout - out is the length written.
        char* pin = &in;
        char* pout = out;
        size_t nin = 1, nout = sizeof out;
        ASSERT_NE(iconv(cd, &pin, &nin, &pout, &nout), (size_t)-1) << b;
        const std::string utf8(out, size_t(pout - out));
        EXPECT_EQ(CP860ToUtf8(std::string(1, char(b))), utf8) << b;
        EXPECT_EQ(Utf8ToCP860(utf8), std::string(1, char(b))) << b;
    }
    iconv_close(cd);
}

TEST(Encoding, LettersCodePage860LacksBecomeTheirBaseLetter)
{
    struct TCaso {
        const char* utf8;
        const char* cp860;
    };
    const TCaso casos[] = {
        {"Ação Ótima É ç", "A\x87\x84o \x9Ftima \x90 \x87"},
        {"äëïöÿ ÄËÏÖ ü", "aeioy AEIO \x81"},  // of the diaereses the page has only ü
        {"Å ŝ Ŝ ř", "A s S r"},
        {"Ǖ", "\x9A"},                                     // Ü with a macron: the Ü the page has
        {"e\xCC\x81 a\xCC\x83 o\xCC\x88", "\x82 \x84 o"},  // combining accents composed, or dropped
        {"\xCC\x81x", "x"},                                // a lone combining accent is dropped
        {"€ – “” 日 😀", "? ? ?? ? ?"},
        {"\xC3", "?"},
        {"", ""},
    };
    for (const TCaso& c : casos) EXPECT_EQ(Utf8ToCP860(c.utf8), c.cp860) << c.utf8;
}

}  // namespace
