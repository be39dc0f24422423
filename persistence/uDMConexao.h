#pragma once
// The connection data module: the three process-wide connections (local
// terminal database, back office, back-office destination) made from
// "KIVOSat.ini" in the program's folder, and fresh connections from the same
// settings for callers that need one of their own.
//
// "KIVOSat.ini" has the sections LOCALDB, ZIRADODU and ZIRADODU_DESTINO with
// the keys USUARIO and SENHA (scrambled, see EncryptIni), SERVIDOR and
// DATABASE. The Firebird database string is SERVIDOR + ":" + DATABASE.

#include "platform/db/uComponent.h"

#include "persistence/uDBConnection.h"

#include <cstdint>
#include <memory>
#include <string>

// Credentials used when a section has no USUARIO or SENHA key. A site whose
// server uses other ones writes them into the INI file, or the program entry
// changes these before the module is created.
struct TConexaoSettings {
    std::string DefaultUser = "SYSDBA";
    std::string DefaultPassword = "plumtrees";
};
TConexaoSettings& ConexaoSettings();
void ResetConexaoSettings();

// The credential scrambler of the INI file: a byte-wise stream cipher whose
// running 16-bit key advances from each scrambled byte by
// (key + byte) * IniMultiplier + IniAddend (CipherSettings()). Each character
// is taken by its code modulo 256 and written as two upper-case hexadecimal
// digits; the character count is taken modulo 256.
std::string EncryptIni(const std::string& S, uint16_t Key);
// Reads at most the first 255 digits; a trailing odd digit is ignored.
// Characters come back by their codes (0..255, Latin-1 in UTF-8). A pair
// that is not hexadecimal raises EConvertError.
std::string DecryptIni(const std::string& S, uint16_t Key);

class TDMConexao : public TDataModule {
public:
    explicit TDMConexao(TComponent* AOwner = nullptr);
    ~TDMConexao() override;

    // Opens the local connection, then the back-office one; a failure is
    // shown under "ERRO", the program is asked to end and the next one is
    // still tried.
    void DataModuleCreate();

    // Cached connections, made on first request and kept for the whole run.
    // A failure raises and leaves nothing cached, so a later call tries again.
    TDBConnection* GetLocalSatConnection();
    TDBConnection* GetZIRADoduConnection();
    // The back-office connection itself when ZIRADODU_DESTINO names no
    // database.
    TDBConnection* GetZIRADoduDestinoConnection();

    // New opened connections on every call; the caller owns them. The
    // destination variant has no fallback to the back office.
    std::unique_ptr<TDBConnection> CreateNewConnectionLocalSat();
    std::unique_ptr<TDBConnection> CreateNewConnectionZiraDodu();
    std::unique_ptr<TDBConnection> CreateNewConnectionZiraDoduDestino();

    // Program folder + "KIVOSat.ini".
    static std::string IniFileName();
    // The connection settings of a section as read from the INI file.
    static std::shared_ptr<TDBConnectionParameter> ReadParameters(const std::string& section);

private:
    static std::unique_ptr<TDBConnection> CreateConnection(const std::string& section);

    std::unique_ptr<TDBConnection> FConnCorp;
    // Either FOwnCorpDestino or the object held in FConnCorp.
    TDBConnection* FConnCorpDestino = nullptr;
    std::unique_ptr<TDBConnection> FOwnCorpDestino;
    std::unique_ptr<TDBConnection> FConnLocal;
};

// The process-wide module (nullptr until created).
extern TDMConexao* DMConexao;
// Creates the process-wide module, replacing one made before, and runs its
// creation handler when openConnections (start-up) is set.
TDMConexao& CreateDMConexao(bool openConnections = true);
// Frees the process-wide module with its connections (end of the run, tests).
void FreeDMConexao();
