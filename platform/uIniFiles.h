#pragma once
// INI files with Delphi semantics: case-insensitive sections and keys, values
// trimmed, writes go to the file at once (TIniFile) or on UpdateFile (TMemIniFile).

#include <memory>
#include <string>
#include <vector>

class TMemIniFile {
public:
    explicit TMemIniFile(std::string fileName);  // missing file = empty
    virtual ~TMemIniFile() = default;
    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;  // "1"/"0"
    double ReadFloat(const std::string& section, const std::string& key, double def) const;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names
    virtual void EraseSection(const std::string& section);
    virtual void DeleteKey(const std::string& section, const std::string& key);
    void UpdateFile();  // raises EInOutError

protected:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::string FFileName;
    std::vector<Section> FSections;
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;
    // Reads the file into memory again (missing or unreadable = empty).
    void Reload();
};

// Every write goes to the file at once.
class TIniFile : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& key) override;
};
