/*
 * Enciphers and deciphers text by XOR with the high byte of a 16-bit running key. Encrypt converts
 * to the 8-bit form before the cipher and Decrypt converts back after it; the setters call them to
 * keep both texts in step.
 */
#include "shell/Criptograph.h"

#include "platform/uEncoding.h"

#include "persistence/uCipherSettings.h"

namespace {

// Both directions advance the running key with the plain byte, which is what
// makes deciphering give the text back.
std::string Cipher(const std::string& bytes, uint16_t key, bool decipher)
{
    const TCipherSettings& cs = CipherSettings();
    std::string out(bytes.size(), '\0');
    uint16_t running = key;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto in = static_cast<unsigned char>(bytes[i]);
        // With a running key of 0x1234, 'A' (0x41) becomes 0x41 ^ 0x12 = 0x53.
        const auto o = static_cast<unsigned char>(in ^ (running >> 8));
        out[i] = static_cast<char>(o);
        const unsigned plain = decipher ? o : in;
        // The cast keeps the low 16 bits, so the key wraps alike in both directions.
        running = static_cast<uint16_t>((running + plain) * unsigned(cs.PasswordMultiplier) + cs.PasswordAddend);
    }
    return out;
}

}  // namespace

std::string Encrypt(const std::string& sStr, uint16_t Key) { return Cipher(Utf8ToAnsi(sStr), Key, false); }

std::string Decrypt(const std::string& sStr, uint16_t Key) { return AnsiToUtf8(Cipher(sStr, Key, true)); }

void TCriptograph::setKey(uint16_t value)
{
    FKey = value;
    FStrEncrypt = Encrypt(FStrNormal, FKey);
}

void TCriptograph::setStrNormal(const std::string& value)
{
    FStrNormal = value;
    FStrEncrypt = Encrypt(FStrNormal, FKey);
}

void TCriptograph::setStrEncrypt(const std::string& value)
{
    FStrEncrypt = value;
    FStrNormal = Decrypt(FStrEncrypt, FKey);
}
