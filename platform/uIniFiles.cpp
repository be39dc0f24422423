/*
 * Keeps an INI file in memory as an ordered list of sections, each with an ordered list of key and
 * value pairs. Reload fills the list from disk, the read methods search it linearly, the write
 * methods change it, and UpdateFile turns the whole list back into text. Comment lines and lines
 * that are neither a header nor a pair are not held in memory, so a saved file no longer has them.
 * TIniFile wraps each change in a Reload before and an UpdateFile after, while TMemIniFile leaves
 * saving to its caller.
 */
#include "platform/uIniFiles.h"

#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <cstdio>
#include <unistd.h>

static bool SameName(const std::string& a, const std::string& b)
{
    // The length test comes first and spares the two upper-case copies; names of different byte
    // length never match.
    return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

TMemIniFile::TMemIniFile(std::string fileName) : FFileName(std::move(fileName)) { Reload(); }

void TMemIniFile::Reload()
{
    // Clearing comes before the early returns, so a missing file leaves no old sections behind.
    // Pointers obtained from FindSection are invalid afterwards.
    FSections.clear();
    if (FFileName.empty() || !FileExists(FFileName)) return;
    std::string bytes;
    try {
        bytes = ReadFileBytes(FFileName);
    } catch (const EInOutError&) {
        return;  // an unreadable file reads as empty, like a missing one
    }
    // Values are held as UTF-8: a byte order mark is cut off, and text without one that is not
    // valid UTF-8 is converted from ANSI.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    else if (!IsValidUtf8(bytes))
        bytes = AnsiToUtf8(bytes);
    Section* current = nullptr;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = Trim(std::string_view(bytes).substr(start, end - start));
        start = end + 1;
        // CR LF counts as one line break, and a lone CR or LF also ends a line.
        if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
        if (line.empty() || line[0] == ';') continue;
        size_t close = line.find(']');
        if (line.front() == '[' && close != std::string::npos) {
            // whatever follows the closing bracket (a comment) is not part of the name
            std::string name = Trim(line.substr(1, close - 1));
            // A header seen again continues the section already stored: [A] x=1, then [a] x=2 y=3,
            // gives one section A with x=1 and y=3.
            current = FindSection(name);
            if (!current) {
                FSections.push_back({name, {}});
                // Taken after the push_back, which may move the sections and invalidate earlier
                // pointers.
                current = &FSections.back();
            }
            continue;
        }
        size_t eq = line.find('=');
        // Pairs above the first header belong to no section and are dropped.
        if (eq == std::string::npos || !current) continue;
        std::string key = Trim(line.substr(0, eq));
        // Only the first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c".
        std::string value = Trim(line.substr(eq + 1));
        bool found = false;
        for (Entry& e : current->entries)
            if (SameName(e.key, key)) {
                found = true;  // the first occurrence wins
                break;
            }
        if (!found) current->entries.push_back({key, value});
    }
}

TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name)
{
    for (Section& s : FSections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

const TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) const
{
    for (const Section& s : FSections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            if (SameName(e.key, key)) return e.value;
    return def;
}

int TMemIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    std::string v = ReadString(section, key, "");
    // A missing key and an empty value both give the default.
    return v.empty() ? def : StrToIntDef(v, def);
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    // The default travels as 1 or 0, and any nonzero number reads as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const
{
    std::string v = ReadString(section, key, "");
    return v.empty() ? def : StrToFloatDef(v, def);
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Section* s = FindSection(section);
    if (!s) {
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    for (Entry& e : s->entries)
        if (SameName(e.key, key)) {
            // Only the value changes; the key keeps its stored spelling and position.
            e.value = value;
            return;
        }
    s->entries.push_back({key, value});
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    // WriteString is virtual, so on a TIniFile this call also reloads and saves the file.
    WriteString(section, key, IntToStr(value));
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TMemIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            if (SameName(e.key, key)) return true;
    return false;
}

std::vector<std::string> TMemIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const Section& s : FSections) names.push_back(s.name);
    return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries) keys.push_back(e.key);
    return keys;
}

void TMemIniFile::EraseSection(const std::string& section)
{
    for (size_t i = 0; i < FSections.size(); ++i)
        if (SameName(FSections[i].name, section)) {
            FSections.erase(FSections.begin() + long(i));
            // Reload and WriteString keep section names unique, so one removal is enough; the
            // indexes have also shifted by now.
            return;
        }
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    if (Section* s = FindSection(section))
        for (size_t i = 0; i < s->entries.size(); ++i)
            if (SameName(s->entries[i].key, key)) {
                s->entries.erase(s->entries.begin() + long(i));
                return;
            }
}

void TMemIniFile::UpdateFile()
{
    std::string text;
    for (const Section& s : FSections) {
        // Section A with x=1 becomes "[A]", "x=1" and a blank line, each ended by CR LF.
        text += "[" + s.name + "]\r\n";
        for (const Entry& e : s.entries) text += e.key + "=" + e.value + "\r\n";
        text += "\r\n";
    }
    // Written beside and renamed over, so that a power cut never leaves a
    // half-written configuration behind. A new file is its owner's only: the
    // program's INI files carry database credentials.
    try {
        WriteFileBytes(FFileName, text, 0600);
    } catch (const std::exception&) {
        // Callers see one exception type, whichever standard exception the write raised.
        throw EInOutError("Não foi possível gravar o arquivo \"" + FFileName + "\"");
    }
}

// TIniFile reads the file again before each write, so that changes another
// object made to the same file in the meantime are kept.
void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // The order matters: a Reload after the change would discard it. The qualified call reaches
    // the in-memory version instead of recursing into this override.
    Reload();
    TMemIniFile::WriteString(section, key, value);
    UpdateFile();
}

void TIniFile::EraseSection(const std::string& section)
{
    Reload();
    TMemIniFile::EraseSection(section);
    UpdateFile();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    // The file is read and written even when the key does not exist.
    Reload();
    TMemIniFile::DeleteKey(section, key);
    UpdateFile();
}
