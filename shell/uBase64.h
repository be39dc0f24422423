#pragma once
// Base64 encoder of the fiscal drivers (the CF-e they hand back travels in
// Base64): standard alphabet, '=' as the fill character, no line breaks.
// There is no decoder here; the platform's DecodeBase64 reads Base64.

#include <cstddef>
#include <string>

// Base64 of the bytes of an 8-bit text.
std::string Base64EncodeString(const std::string& InText);
void Base64EncodeStr(const std::string& InText, std::string& OutText);
// Encodes InSize bytes of InBuffer into OutBuffer, which must hold
// CalcEncodedSize(InSize) bytes (no terminating NUL is written).
void Base64Encode(const void* InBuffer, std::size_t InSize, void* OutBuffer);
// 4 × ⌈InSize / 3⌉.
std::size_t CalcEncodedSize(std::size_t InSize);
