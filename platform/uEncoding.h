#pragma once
// Windows-1252 (the ANSI code page of device libraries and 8-bit database
// text) and code page 860 (the Portuguese DOS page some receipt printers
// print in) to and from UTF-8.

#include <string>

// Characters without a Windows-1252 form become '?'.
std::string Utf8ToAnsi(const std::string& utf8);
// Bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D map to the same code points (as Windows does).
std::string AnsiToUtf8(const std::string& ansi);
// True when the text is valid UTF-8.
bool IsValidUtf8(const std::string& s);
// A device's or the database's text as UTF-8: kept when it already is
// UTF-8, else read as Windows-1252 (never converted twice).
inline std::string TextoUTF8(const std::string& s) { return IsValidUtf8(s) ? s : AnsiToUtf8(s); }

// Code page 860, as Windows converts into it with composite check, default
// character and discarded non-spacing marks: a letter the page lacks is
// written as its base letter ("ä" as "a", "Ŝ" as "S"), a letter followed by
// a combining accent as the page's accented letter when it has one (else
// the letter alone), a lone combining accent is dropped, and any other
// character the page lacks becomes '?'.
std::string Utf8ToCP860(const std::string& utf8);
std::string CP860ToUtf8(const std::string& cp860);
