// Operator-password cipher, its settings, and the Base64 encoder.

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uCipherSettings.h"

#include "shell/Criptograph.h"
#include "shell/uBase64.h"

#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>

namespace {

// Gives two lowercase digits per byte, so 0xb0 becomes "b0"; enciphered bytes need not form valid
// text and are easier to compare this way. The loop variable must stay unsigned: where char is
// signed, a byte above 127 would shift to a negative index into digits.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The cipher settings are shared by the whole process, so they are reset before and after each
// test; otherwise values loaded by one test would change the bytes expected by the next.
class CipherTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCipherSettings(); }
    void TearDown() override { ResetCipherSettings(); }
};

TEST_F(CipherTest, KnownEncipheredForms)
{
    // Worked out by hand from the rule with the default constants; stored
    // passwords depend on these bytes.
    const uint16_t key = CipherSettings().PasswordKey;
    EXPECT_EQ(Hex(Encrypt("ABC", key)), "463a3e");
    EXPECT_EQ(Hex(Encrypt("senha123", key)), "74acb0540d35f4ea");
    // The text is five bytes in UTF-8 (two each for ç and ã, one for o) but gives three enciphered
    // bytes, because it is converted to Windows-1252 first.
    EXPECT_EQ(Hex(Encrypt("ção", key)), "e0b000");  // one byte per character
}

TEST_F(CipherTest, DecryptGivesTheTextBackForEveryKey)
{
    std::string all;  // every Windows-1252 character
    // Starts at 1, leaving the zero byte to the "a\0b" text below. That one is built with an
    // explicit length of 3, since a plain literal would end at the zero.
    for (int b = 1; b < 256; ++b) all += char(b);
    const std::vector<std::string> texts = {
        "", "a", "senha", "1234", "ÁÉÍÓÚ çãõ ñ", "€‰ŒŸ", AnsiToUtf8(all), std::string("a\0b", 3)};
    // Takes both ends of the 16-bit range, the value with just the top bit set, and two ordinary
    // keys.
    for (uint16_t key : {uint16_t(0), uint16_t(1), uint16_t(1907), uint16_t(0x8000), uint16_t(65535)}) {
        for (const std::string& text : texts) {
            const std::string enc = Encrypt(text, key);
            // Compared with the Windows-1252 length, not text.size(), which counts UTF-8 bytes and
            // is larger for accented text.
            EXPECT_EQ(enc.size(), Utf8ToAnsi(text).size());
            EXPECT_EQ(Decrypt(enc, key), text) << "key " << key;
        }
    }
    // The enciphered forms do carry bytes above 127 (and the round trip above
    // went through them).
    const std::string enc = Encrypt(AnsiToUtf8(all), 1907);
    EXPECT_TRUE(std::any_of(enc.begin(), enc.end(), [](char c) { return (unsigned char)c > 127; }));
    EXPECT_NE(Encrypt("senha", 1907), Encrypt("senha", 1908));
}

TEST_F(CipherTest, ComponentKeepsBothFormsInStep)
{
    TCriptograph c;
    c.setKey(1907);
    c.setStrNormal("Senha");
    EXPECT_EQ(c.StrEncrypt(), Encrypt("Senha", 1907));
    // Changing the key keeps the plain text and enciphers it again, so StrEncrypt follows without
    // another setStrNormal. In the other direction, setStrEncrypt deciphers with the key in force,
    // here 42.
    c.setKey(42);
    EXPECT_EQ(c.StrEncrypt(), Encrypt("Senha", 42));
    c.setStrEncrypt(Encrypt("outra ção", 42));
    EXPECT_EQ(c.StrNormal(), "outra ção");
    EXPECT_EQ(c.Key(), 42);
}

TEST_F(CipherTest, SettingsComeFromTheCifraSection)
{
    TTempFolder temp;
    const std::string path = temp.File("KIVOSat.ini");
    // Taken while the defaults are in force, as the reference for the comparison after loading and
    // the one after the reset.
    const std::string before = Encrypt("senha", 1907);
    WriteFileBytes(path, "[CIFRA]\nSENHA_MULT=1234\nSENHA_SOMA=77\nSENHA_CHAVE=99\nINI_CHAVE=5\n");
    LoadCipherSettings(TMemIniFile(path));
    EXPECT_EQ(CipherSettings().PasswordMultiplier, 1234);
    EXPECT_EQ(CipherSettings().PasswordAddend, 77);
    EXPECT_EQ(CipherSettings().PasswordKey, 99);
    EXPECT_EQ(CipherSettings().IniStartKey, 5);
    EXPECT_EQ(CipherSettings().IniMultiplier, TCipherSettings().IniMultiplier);  // missing: default
    EXPECT_NE(Encrypt("senha", 1907), before);
    EXPECT_EQ(Decrypt(Encrypt("senha", 1907), 1907), "senha");
    ResetCipherSettings();
    EXPECT_EQ(Encrypt("senha", 1907), before);
}

TEST_F(CipherTest, BadSettingRaisesAndChangesNothing)
{
    TTempFolder temp;
    // One number beyond 65535, one negative and one that is not a number; each must end in
    // EConvertError.
    for (const char* bad : {"SENHA_MULT=70000", "SENHA_MULT=-1", "SENHA_MULT=abc"}) {
        const std::string path = temp.File("KIVOSat.ini");
        // The valid addend 77 accompanies each bad multiplier. Finding the default addend
        // afterwards shows that a failed load leaves no part of the section applied.
        WriteFileBytes(path, std::string("[CIFRA]\nSENHA_SOMA=77\n") + bad + "\n");
        EXPECT_THROW(LoadCipherSettings(TMemIniFile(path)), EConvertError) << bad;
        EXPECT_EQ(CipherSettings().PasswordAddend, TCipherSettings().PasswordAddend) << bad;
    }
}

// ------------------------------------------------------------------ Base64

TEST(Base64Test, StandardVectors)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\x80", 4), "//4AgA=="},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Base64EncodeString(in), out);
        // Starts with leftover text so that an encoder that appended, instead of replacing the
        // contents, would fail even on the empty input.
        std::string s = "lixo";
        Base64EncodeStr(in, s);
        EXPECT_EQ(s, out);
    }
}

TEST(Base64Test, MatchesOpenSslOnLongBinaryBuffers)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. The sizes
    // below leave remainders 0, 1 and 2 when divided by three, which covers each kind of padding.
    std::mt19937 rnd(7);
    for (size_t size : {1u, 2u, 3u, 57u, 1000u, 4099u}) {
        std::string in(size, '\0');
        for (char& c : in) c = char(rnd());
        // Four characters for each started group of three bytes, plus one for the terminating zero
        // that EVP_EncodeBlock writes: 1000 bytes need 4 * 334 + 1 = 1337. The returned length
        // leaves the zero out, so the resize below drops it.
        std::string ref(4 * ((size + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(ref.data()),
                                      reinterpret_cast<const unsigned char*>(in.data()), int(size));
        ref.resize(size_t(n));
        EXPECT_EQ(Base64EncodeString(in), ref) << size;
    }
}

TEST(Base64Test, BufferFormWritesExactlyTheEncodedSize)
{
    const std::vector<std::pair<size_t, size_t>> sizes = {{0, 0}, {1, 4}, {2, 4}, {3, 4},
                                                          {4, 8}, {5, 8}, {6, 8}, {7, 12}};
    for (const auto& [in, out] : sizes) EXPECT_EQ(CalcEncodedSize(in), out) << in;

    const char input[] = "fooba";
    // Eight characters for the encoded text plus four markers. The markers must survive, which
    // shows that Base64Encode writes no terminating zero and that callers must not expect one.
    std::string buffer(CalcEncodedSize(5) + 4, '#');
    Base64Encode(input, 5, buffer.data());
    EXPECT_EQ(buffer, "Zm9vYmE=####");
}

}  // namespace
