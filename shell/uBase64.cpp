/*
 * Turns bytes into Base64 text, three bytes to four characters. The string versions size the
 * output with CalcEncodedSize first, because Base64Encode writes into the buffer without checking
 * its room.
 */
#include "shell/uBase64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
}  // namespace

// Integer division rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
std::size_t CalcEncodedSize(std::size_t InSize) { return (InSize + 2) / 3 * 4; }

void Base64Encode(const void* InBuffer, std::size_t InSize, void* OutBuffer)
{
    const auto* in = static_cast<const unsigned char*>(InBuffer);
    auto* out = static_cast<char*>(OutBuffer);
    std::size_t i = 0;
    for (; i + 3 <= InSize; i += 3) {
        // "Man" packs into 0x4D616E and comes out as "TWFu".
        const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    const std::size_t rest = InSize - i;
    if (rest == 0) return;
    // Missing bytes count as zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
    unsigned v = unsigned(in[i]) << 16;
    if (rest == 2) v |= unsigned(in[i + 1]) << 8;
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : kPad;
    *out++ = kPad;
}

void Base64EncodeStr(const std::string& InText, std::string& OutText)
{
    OutText.assign(CalcEncodedSize(InText.size()), '\0');
    if (!InText.empty()) Base64Encode(InText.data(), InText.size(), OutText.data());
}

std::string Base64EncodeString(const std::string& InText)
{
    std::string out;
    Base64EncodeStr(InText, out);
    return out;
}
