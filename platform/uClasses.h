#pragma once
// TStringList with the Delphi behaviour the system relies on.

#include <string>
#include <vector>

class TStringList {
public:
    int Count() const { return int(FItems.size()); }
    const std::string& operator[](int i) const;  // raises on a bad index
    std::string& operator[](int i);
    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int IndexOf(const std::string& s) const;  // case-insensitive, -1 when absent
    void Sort();                              // by the upper-cased text, stable

    // Lines joined with "\r\n" (a trailing break after the last); setting splits
    // at "\r\n", "\n" or "\r".
    std::string Text() const;
    void SetText(const std::string& text);

    // Delimited text: Delimiter (default ','), QuoteChar '"', StrictDelimiter
    // (default false: blanks also delimit unless quoted).
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = false;
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& text);

    // name=value lines.
    char NameValueSeparator = '=';
    std::string Values(const std::string& name) const;
    void SetValue(const std::string& name, const std::string& value);
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    int IndexOfName(const std::string& name) const;

    void LoadFromFile(const std::string& path);  // raises EInOutError
    void SaveToFile(const std::string& path) const;

    const std::vector<std::string>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::string> FItems;
};
