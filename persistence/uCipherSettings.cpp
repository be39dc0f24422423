#include "persistence/uCipherSettings.h"

#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

namespace {

// A key that is present must hold a 16-bit number: a mistyped constant would
// otherwise make every password and credential silently unreadable.
uint16_t Read(const TMemIniFile& ini, const char* key, uint16_t def)
{
    const std::string text = Trim(ini.ReadString("CIFRA", key, ""));
    if (text.empty()) return def;
    int64_t v = 0;
    if (!TryStrToInt64(text, v) || v < 0 || v > 65535)
        throw EConvertError("Valor inválido em [CIFRA] " + std::string(key) + " do KIVOSat.ini: " + text);
    return static_cast<uint16_t>(v);
}

}  // namespace

TCipherSettings& CipherSettings()
{
    static TCipherSettings settings;
    return settings;
}

void LoadCipherSettings(const TMemIniFile& ini)
{
    const TCipherSettings defaults;
    TCipherSettings s;
    s.IniStartKey = Read(ini, "INI_CHAVE", defaults.IniStartKey);
    s.IniMultiplier = Read(ini, "INI_MULT", defaults.IniMultiplier);
    s.IniAddend = Read(ini, "INI_SOMA", defaults.IniAddend);
    s.PasswordKey = Read(ini, "SENHA_CHAVE", defaults.PasswordKey);
    s.PasswordMultiplier = Read(ini, "SENHA_MULT", defaults.PasswordMultiplier);
    s.PasswordAddend = Read(ini, "SENHA_SOMA", defaults.PasswordAddend);
    // All or nothing: a bad value leaves the settings as they were.
    CipherSettings() = s;
}

void ResetCipherSettings() { CipherSettings() = TCipherSettings(); }
