#pragma once
// Constants of the program's two ciphers: the scrambler of the credentials in
// "KIVOSat.ini" and the operator-password cipher. They are settings whose
// defaults are this project's constants, shared by the program, the
// demo-installation tool and the tests; a site whose back office enciphers
// with other values sets them in the "[CIFRA]" section of "KIVOSat.ini".

#include <cstdint>

class TMemIniFile;

struct TCipherSettings {
    // INI scrambler: running key starts at IniStartKey and advances by
    // (key + scrambled byte) * IniMultiplier + IniAddend, modulo 65536.
    uint16_t IniStartKey = 27183;
    uint16_t IniMultiplier = 31337;
    uint16_t IniAddend = 12345;
    // Operator-password cipher (same-length output).
    uint16_t PasswordMultiplier = 52845;
    uint16_t PasswordAddend = 22719;
    uint16_t PasswordKey = 1907;
};

// The process-wide settings.
TCipherSettings& CipherSettings();
// Reads the optional "[CIFRA]" section (keys "INI_CHAVE", "INI_MULT",
// "INI_SOMA", "SENHA_CHAVE", "SENHA_MULT", "SENHA_SOMA"); missing keys keep
// the defaults.
void LoadCipherSettings(const TMemIniFile& ini);
// Back to the defaults (tests).
void ResetCipherSettings();
