#pragma once
// Windows-1252 (the ANSI code page of device libraries and 8-bit database
// text) to and from UTF-8.

#include <string>

// Characters without a Windows-1252 form become '?'.
std::string Utf8ToAnsi(const std::string& utf8);
// Bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D map to the same code points (as Windows does).
std::string AnsiToUtf8(const std::string& ansi);
// True when the text is valid UTF-8.
bool IsValidUtf8(const std::string& s);
