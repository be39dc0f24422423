#pragma once
// Base64 (RFC 4648, '=' padding, no line breaks) and zlib/gzip streams.

#include <cstddef>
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
// Compressed data told by its first bytes: a ZIP archive (its first file,
// stored or deflated), a gzip member, a zlib stream or raw deflate. Raises
// EConvertError on corrupt data and, with a maxSize other than 0, as soon as
// the inflated data passes maxSize bytes, so that data from outside cannot
// make it grow without bound.
std::string DecompressData(const std::string& bytes, size_t maxSize = 0);
