#pragma once
// Base64 (RFC 4648, '=' padding, no line breaks) and zlib/gzip streams.

#include <string>

std::string EncodeBase64(const std::string& bytes);
// Ignores line breaks and blanks; raises EConvertError on any other character
// outside the alphabet or a bad length.
std::string DecodeBase64(const std::string& text);

// zlib streams (raises EConvertError on corrupt input).
std::string ZlibDeflate(const std::string& bytes);
std::string ZlibInflate(const std::string& bytes);
// gzip members: decompresses gzip, zlib or raw deflate data (auto-detected).
std::string GzipDecompress(const std::string& bytes);
std::string GzipCompress(const std::string& bytes);
