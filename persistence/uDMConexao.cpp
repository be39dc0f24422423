/*
 * Builds database connections from sections of the program's INI file and keeps the shared ones in
 * a single process-wide module. Each connection starts in ReadParameters, which loads the cipher
 * constants, unscrambles the credentials and fills a parameter object for TDBConnection. The
 * getters keep what they open, while the CreateNew methods hand a fresh object to the caller.
 * ConexaoSettings() and CipherSettings() are shared state read at that moment, so a change to them
 * reaches only connections made afterwards.
 */
#include "persistence/uDMConexao.h"

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uCipherSettings.h"

// ----------------------------------------------------------------- settings

TConexaoSettings& ConexaoSettings()
{
    static TConexaoSettings settings;
    return settings;
}

// Assigns over the one static object, so references already taken from ConexaoSettings() stay
// valid and see the defaults again.
void ResetConexaoSettings() { ConexaoSettings() = TConexaoSettings(); }

// ---------------------------------------------------------------- scrambler

namespace {

// Code points of a UTF-8 text; a byte that does not start a valid sequence
// counts as the character of that code.
std::vector<uint32_t> CodePoints(const std::string& s)
{
    std::vector<uint32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = p[i];
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, hence 2 bytes. A
        // stray continuation byte (0x80 to 0xBF) gives 0 and is taken as a single character.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + size_t(len) <= n;
        for (int k = 1; ok && k < len; ++k) ok = (p[i + size_t(k)] & 0xC0) == 0x80;
        if (!ok) {
            out.push_back(c);
            // Only the bad byte is consumed, so the bytes after it are tried again as possible
            // sequence starts.
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // Each continuation byte adds six bits: C3 A7 gives (0x03 << 6) | 0x27 = 0xE7.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (p[i + size_t(k)] & 0x3F);
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

// Expects a code below 256, for which two UTF-8 bytes are enough: 0xE7 becomes C3 A7.
void AppendLatin1(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The cast keeps the low 16 bits, so the key wraps modulo 65536. Both directions must pass the
// scrambled byte, never the plain one, or their key sequences diverge after the first character.
uint16_t NextKey(uint16_t key, unsigned byte)
{
    const TCipherSettings& cs = CipherSettings();
    return uint16_t((uint32_t(key) + byte) * cs.IniMultiplier + cs.IniAddend);
}

}  // namespace

std::string EncryptIni(const std::string& S, uint16_t Key)
{
    static const char* digits = "0123456789ABCDEF";
    const std::vector<uint32_t> chars = CodePoints(S);
    const size_t count = chars.size() % 256;
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const unsigned b = chars[i] % 256;
        // Only the key's high byte masks the character: with key 0x1234, 'A' (0x41) becomes 0x41 ^
        // 0x12 = 0x53, written "53". The same XOR in DecryptIni restores 0x41.
        const unsigned c = (b ^ (Key >> 8)) & 0xFF;
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
        Key = NextKey(Key, c);
    }
    return out;
}

std::string DecryptIni(const std::string& S, uint16_t Key)
{
    // 255 digits hold 127 whole pairs, so at most 127 characters come back.
    const std::string s = S.substr(0, 255);
    std::string out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) throw EConvertError("'$" + s.substr(i, 2) + "' is not a valid integer value");
        const unsigned a = unsigned(hi * 16 + lo);
        AppendLatin1(out, (a ^ (Key >> 8)) & 0xFF);
        Key = NextKey(Key, a);
    }
    return out;
}

// ------------------------------------------------------------------ module

TDMConexao* DMConexao = nullptr;

namespace {
std::unique_ptr<TDMConexao>& OwnedModule()
{
    static std::unique_ptr<TDMConexao> module;
    return module;
}
}  // namespace

TDMConexao& CreateDMConexao(bool openConnections)
{
    // The old module goes first, so its connections are released before the new one opens any.
    FreeDMConexao();
    OwnedModule() = std::make_unique<TDMConexao>();
    // Published before the connections open, so code reached from DataModuleCreate can already use
    // DMConexao.
    DMConexao = OwnedModule().get();
    if (openConnections) DMConexao->DataModuleCreate();
    return *DMConexao;
}

void FreeDMConexao()
{
    // Cleared before the module is destroyed, so nothing run by its destructor finds a dying
    // object through the global.
    DMConexao = nullptr;
    OwnedModule().reset();
}

TDMConexao::TDMConexao(TComponent* AOwner) : TDataModule(AOwner) { SetName("DMConexao"); }

// FConnCorpDestino owns nothing; the unique_ptr members release the connections.
TDMConexao::~TDMConexao() { FConnCorpDestino = nullptr; }

void TDMConexao::DataModuleCreate()
{
    // Each database is tried on its own: a terminal whose local database is
    // missing still reports the state of the back office.
    auto attempt = [](auto&& open) {
        try {
            open();
        } catch (const Exception& e) {
            ShowMessageBox(e.Message(), "ERRO", mtError, mbOK, mbOK);
            ApplicationTerminate();
        } catch (const std::exception& e) {
            ShowMessageBox(e.what(), "ERRO", mtError, mbOK, mbOK);
            ApplicationTerminate();
        }
    };
    attempt([this] { GetLocalSatConnection(); });
    attempt([this] { GetZIRADoduConnection(); });
}

std::string TDMConexao::IniFileName() { return ProgramFolder() + "KIVOSat.ini"; }

std::shared_ptr<TDBConnectionParameter> TDMConexao::ReadParameters(const std::string& section)
{
    TMemIniFile ini(IniFileName());
    // A site whose tools scramble with other constants names them in [CIFRA].
    LoadCipherSettings(ini);
    const uint16_t key = CipherSettings().IniStartKey;
    const TConexaoSettings& defaults = ConexaoSettings();

    auto par = std::make_shared<TDBConnectionParameter>();
    par->SetTypeBase(tbFirebird);
    // The default is scrambled with the same key first, so a missing entry passes through
    // DecryptIni like a stored one and comes out as plain text.
    par->SetUser(DecryptIni(ini.ReadString(section, "USUARIO", EncryptIni(defaults.DefaultUser, key)), key));
    par->SetPassword(DecryptIni(ini.ReadString(section, "SENHA", EncryptIni(defaults.DefaultPassword, key)), key));
    par->SetHost(ini.ReadString(section, "SERVIDOR", ""));
    par->SetDataBase(ini.ReadString(section, "DATABASE", ""));
    return par;
}

std::unique_ptr<TDBConnection> TDMConexao::CreateConnection(const std::string& section)
{
    // The INI file is read anew for each connection, so an edit affects new connections but not
    // those already cached.
    return std::make_unique<TDBConnection>(DbExpress, ReadParameters(section));
}

TDBConnection* TDMConexao::GetLocalSatConnection()
{
    if (!FConnLocal) FConnLocal = CreateConnection("LOCALDB");
    return FConnLocal.get();
}

TDBConnection* TDMConexao::GetZIRADoduConnection()
{
    if (!FConnCorp) FConnCorp = CreateConnection("ZIRADODU");
    return FConnCorp.get();
}

TDBConnection* TDMConexao::GetZIRADoduDestinoConnection()
{
    if (!FConnCorpDestino) {
        auto par = ReadParameters("ZIRADODU_DESTINO");
        if (par->DataBase().empty()) {
            // Borrowed from FConnCorp, opening it if needed; FOwnCorpDestino stays empty.
            FConnCorpDestino = GetZIRADoduConnection();
        } else {
            // The owner is filled before the plain pointer, so a failed construction leaves both
            // null.
            FOwnCorpDestino = std::make_unique<TDBConnection>(DbExpress, par);
            FConnCorpDestino = FOwnCorpDestino.get();
        }
    }
    return FConnCorpDestino;
}

std::unique_ptr<TDBConnection> TDMConexao::CreateNewConnectionLocalSat() { return CreateConnection("LOCALDB"); }

std::unique_ptr<TDBConnection> TDMConexao::CreateNewConnectionZiraDodu() { return CreateConnection("ZIRADODU"); }

std::unique_ptr<TDBConnection> TDMConexao::CreateNewConnectionZiraDoduDestino()
{
    return CreateConnection("ZIRADODU_DESTINO");
}
