#pragma once
// The operator-password cipher: a stream cipher with a 16-bit running key
// whose multiplier and addend are CipherSettings().PasswordMultiplier and
// PasswordAddend.
//
// It works on the 8-bit (Windows-1252) form of the text, one byte per
// character, as the stored passwords were made: Encrypt takes UTF-8 text and
// returns the enciphered bytes as an 8-bit byte string (not UTF-8; it may
// hold any byte, NUL included); Decrypt takes such bytes and returns UTF-8
// text. The output has one byte per input character, so
// Decrypt(Encrypt(x, k), k) == x for every text whose characters exist in
// Windows-1252 (the others become '?', as at every 8-bit boundary).

#include "platform/db/uComponent.h"

#include <cstdint>
#include <string>

std::string Encrypt(const std::string& sStr, uint16_t Key);
std::string Decrypt(const std::string& sStr, uint16_t Key);

// Keeps StrEncrypt == Encrypt(StrNormal, Key): setting Key or StrNormal
// enciphers again, setting StrEncrypt deciphers into StrNormal.
class TCriptograph : public TComponent {
public:
    explicit TCriptograph(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    uint16_t Key() const { return FKey; }
    void setKey(uint16_t value);
    // UTF-8 text.
    const std::string& StrNormal() const { return FStrNormal; }
    void setStrNormal(const std::string& value);
    // 8-bit enciphered bytes.
    const std::string& StrEncrypt() const { return FStrEncrypt; }
    void setStrEncrypt(const std::string& value);

private:
    uint16_t FKey = 0;
    std::string FStrNormal;
    std::string FStrEncrypt;
};
