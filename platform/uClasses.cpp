/*
 * Keeps a list of strings in one vector and converts it to and from line text, delimited text and
 * files. Lookups by text or by name compare upper-cased copies from the start of the list and
 * return the first match. Callers' positions are bounds-checked and raise Exception, while a
 * failed lookup reports -1 or an empty string. Loading a file settles the encoding first and then
 * hands the text to SetText.
 */
#include "platform/uClasses.h"

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <algorithm>

static void CheckIndex(int i, int count)
{
    if (i < 0 || i >= count) throw Exception("List index out of bounds (" + IntToStr(i) + ")");
}

const std::string& TStringList::operator[](int i) const
{
    CheckIndex(i, Count());
    return FItems[size_t(i)];
}

std::string& TStringList::operator[](int i)
{
    CheckIndex(i, Count());
    return FItems[size_t(i)];
}

int TStringList::Add(const std::string& s)
{
    FItems.push_back(s);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s)
{
    // An index equal to Count() is allowed here, unlike in CheckIndex: it appends after the last
    // item.
    if (index < 0 || index > Count()) throw Exception("List index out of bounds (" + IntToStr(index) + ")");
    FItems.insert(FItems.begin() + index, s);
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(const std::string& s) const
{
    // The key is upper-cased once, outside the loop; the items are converted again on each call.
    const std::string key = AnsiUpperCase(s);
    for (int i = 0; i < Count(); ++i)
        if (AnsiUpperCase(FItems[size_t(i)]) == key) return i;
    return -1;
}

void TStringList::Sort()
{
    // Items that differ only in case compare equal, and the stable sort leaves them in their
    // earlier order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const std::string& a, const std::string& b) { return AnsiUpperCase(a) < AnsiUpperCase(b); });
}

std::string TStringList::Text() const
{
    std::string out;
    for (const std::string& s : FItems) {
        out += s;
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(const std::string& text)
{
    FItems.clear();
    size_t i = 0, start = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            FItems.push_back(text.substr(start, i - start));
            // The line feed of a "\r\n" pair is skipped so that the pair ends one line, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text after the last break is an item of its own, but a final break adds no empty one:
    // "a\r\nb\r\n" gives two items, which matches what Text() writes.
    if (start < text.size()) FItems.push_back(text.substr(start));
}

static std::string QuoteItem(const std::string& s, char quote)
{
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

std::string TStringList::DelimitedText() const
{
    // A lone empty item is written as two quotes, because empty text reads back as a list with no
    // items.
    if (Count() == 1 && FItems[0].empty()) return std::string(2, QuoteChar);
    std::string out;
    for (size_t k = 0; k < FItems.size(); ++k) {
        const std::string& s = FItems[k];
        bool quote = false;
        for (unsigned char c : s) {
            if (c == (unsigned char)QuoteChar || c == (unsigned char)Delimiter || c == 0 ||
                (!StrictDelimiter && c <= ' ')) {
                quote = true;
                break;
            }
        }
        if (k > 0) out += Delimiter;
        out += quote ? QuoteItem(s, QuoteChar) : s;
    }
    return out;
}

void TStringList::SetDelimitedText(const std::string& text)
{
    FItems.clear();
    const size_t n = text.size();
    auto blank = [&](size_t i) { return i < n && (unsigned char)text[i] >= 1 && (unsigned char)text[i] <= ' '; };
    size_t p = 0;
    if (!StrictDelimiter)
        while (blank(p)) ++p;
    // One item per pass. Without StrictDelimiter a run of blanks ends an item just as the
    // delimiter does, so "a b,c" gives a, b and c.
    while (p < n) {
        std::string s;
        if (text[p] == QuoteChar) {
            // quoted item: a doubled quote stands for one quote
            ++p;
            while (p < n) {
                if (text[p] == QuoteChar) {
                    if (p + 1 < n && text[p + 1] == QuoteChar) {
                        s += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            size_t start = p;
            while (p < n && text[p] != Delimiter && (StrictDelimiter || (unsigned char)text[p] > ' ')) ++p;
            s = text.substr(start, p - start);
        }
        FItems.push_back(s);
        if (!StrictDelimiter)
            while (blank(p)) ++p;
        if (p < n && text[p] == Delimiter) {
            // A delimiter at the very end stands before one more, empty item: "a," gives "a" and
            // "".
            if (p + 1 == n) FItems.emplace_back();
            ++p;
            if (!StrictDelimiter)
                while (blank(p)) ++p;
        }
    }
}

int TStringList::IndexOfName(const std::string& name) const
{
    const std::string key = AnsiUpperCase(name);
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = FItems[size_t(i)];
        // Lines without the separator have no name and are passed over.
        size_t at = s.find(NameValueSeparator);
        if (at != std::string::npos && AnsiUpperCase(s.substr(0, at)) == key) return i;
    }
    return -1;
}

std::string TStringList::Values(const std::string& name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value)
{
    int i = IndexOfName(name);
    if (value.empty()) {
        // an empty value removes the line
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = name + NameValueSeparator + value;
    // The whole line is replaced, so the name takes the spelling given in this call.
    if (i >= 0) FItems[size_t(i)] = line;
    else
        FItems.push_back(line);
}

std::string TStringList::Names(int index) const
{
    // operator[] raises on a bad index; a line without the separator gives an empty name.
    const std::string& s = (*this)[index];
    size_t at = s.find(NameValueSeparator);
    return at == std::string::npos ? std::string() : s.substr(0, at);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& s = (*this)[index];
    size_t at = s.find(NameValueSeparator);
    // The split is at the first separator, so "a=b=c" has the value "b=c".
    return at == std::string::npos ? std::string() : s.substr(at + 1);
}

void TStringList::LoadFromFile(const std::string& path)
{
    std::string bytes = ReadFileBytes(path);
    // The mark is removed before splitting, or it would become part of the first item and spoil
    // lookups of it.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    // Files written by the Windows programs around us are in the ANSI code page.
    else if (!IsValidUtf8(bytes))
        bytes = AnsiToUtf8(bytes);
    SetText(bytes);
}

void TStringList::SaveToFile(const std::string& path) const { WriteFileBytes(path, Text()); }
