/*
 * Converts between Windows-1252 and UTF-8 through code points. Utf8ToAnsi and IsValidUtf8 share
 * one strict decoder, so they agree on what a broken sequence is. Bytes 0x80 to 0x9F go through
 * the table in both directions, while the other bytes equal their code points.
 */
#include "uEncoding.h"

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252. The five bytes the code
// page leaves undefined map to the control code point of the same number.
const char32_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The leading byte carries the length and top bits, each following byte six more: U+00E7 becomes
// 0xC3 0xA7.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& cp)
{
    unsigned char c = (unsigned char)s[i];
    size_t len;
    char32_t min;
    if (c < 0x80) { cp = c; return 1; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text is invalid; testing here keeps the loop below
    // inside the string.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = (unsigned char)s[i + k];
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms (0xC0 0x80 would decode to 0, below min 0x80), surrogates and values
    // past the Unicode range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

char AnsiOf(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
    // The table index gives the byte: U+20AC sits at 0, so it becomes 0x80.
    for (int k = 0; k < 32; ++k)
        if (HighControls[k] == cp) return char(0x80 + k);
    return '?';
}

} // namespace

std::string Utf8ToAnsi(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            // a broken sequence costs one byte and shows as '?'
            out += '?';
            ++i;
            continue;
        }
        out += AnsiOf(cp);
        i += len;
    }
    return out;
}

std::string AnsiToUtf8(const std::string& ansi)
{
    std::string out;
    // Only a starting size; the string still grows when many characters need two or three bytes.
    out.reserve(ansi.size() + ansi.size() / 4);
    for (unsigned char c : ansi) {
        if (c < 0x80) out += char(c);
        else if (c < 0xA0) AppendUtf8(out, HighControls[c - 0x80]);
        else AppendUtf8(out, c);
    }
    return out;
}

// Empty and pure ASCII texts count as valid, so TextoUTF8 leaves them as they are.
bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        size_t len = DecodeUtf8(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}
