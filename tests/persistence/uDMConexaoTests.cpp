// The connection module on real embedded databases: the INI file with its scrambled credentials, the cached and fresh
// connections, the destination that falls back to the back office, and start-up failures.

#include "platform/db/uSqlConnection.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uCipherSettings.h"
#include "persistence/uDMConexao.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

const char* kConnectionError = "Erro ao criar Conexao com banco de dados: \r";
const char* kFirebirdError = "Não foi possível criar uma conexão com o Firebird. Abaixo segue erro:";

// The setting holds host, ":" and file joined together. With an empty host it is ":" plus the
// path, the form the tests compare with.
std::string DatabaseOf(TDBConnection* conn) { return conn->getConnection()->Settings().Database; }

// Combines real databases with a folder that holds the INI file. The paths are kept so that a test
// can write them into the INI and later compare them with what a connection opened.
class TDMConexaoTest : public testing::Test {
protected:
    void SetUp() override
    {
        FLocal = Db.Path(TTestDatabases::dbLocal);
        FCorp = Db.Path(TTestDatabases::dbBackOffice);
        FDestino = Db.Path(TTestDatabases::dbDestination);
    }

    // An INI with the three sections; destino "" leaves its DATABASE empty.
    void WriteIni(const std::string& local, const std::string& corp, const std::string& destino)
    {
        // The [ZIRADODU] section has no SERVIDOR key at all, while the other two have it empty, so
        // both forms of "no host" are used. No section has credentials, which leaves the defaults
        // in force.
        Folder.WriteIni("[LOCALDB]\nSERVIDOR=\nDATABASE=" + local +
                        "\n"
                        "[ZIRADODU]\nDATABASE=" +
                        corp +
                        "\n"
                        "[ZIRADODU_DESTINO]\nSERVIDOR=\nDATABASE=" +
                        destino + "\n");
    }

    TTestDatabases Db{true};
    TDMConexaoFixture Folder;  // goes first: frees the module before the drop
    std::string FLocal, FCorp, FDestino;
};

// -------------------------------------------------------------- scrambler

TEST(IniScramblerTest, KnownValuesOfTheDefaultConstants)
{
    // INI files prepared by the installation tools carry these values.
    ResetCipherSettings();
    // The expected digits hold only for the default constants and this start key. A change in the
    // algorithm that breaks them would make existing INI files unreadable, even if scrambling and
    // unscrambling still agreed with each other.
    const uint16_t key = CipherSettings().IniStartKey;
    EXPECT_EQ(EncryptIni("SYSDBA", key), "393DA6DEF6CB");
    EXPECT_EQ(EncryptIni("plumtrees", key), "1AFEEEE13AB4AA9226");
    EXPECT_EQ(EncryptIni("abc", key), "0B043C");
    EXPECT_EQ(EncryptIni("SYSDBA", 1000), "50C2A760CE35");
    EXPECT_EQ(DecryptIni("393DA6DEF6CB", key), "SYSDBA");
    // Lower-case digits must be accepted too, although EncryptIni writes upper case.
    EXPECT_EQ(DecryptIni("393da6def6cb", key), "SYSDBA");
}

TEST(IniScramblerTest, UnscramblingGivesTheTextBack)
{
    ResetCipherSettings();
    // Covers the empty text, accents, control characters and 127 characters, the longest text that
    // survives the reading limit: it gives 254 digits, and at most 255 are read.
    const std::string texts[] = {"",          "a",          "abc",      "SYSDBA",
                                 "masterkey", "Senha çã ü", "\x01\x7f", std::string(127, 'x')};
    // Includes both ends of the 16-bit range, where the key arithmetic could go wrong at the
    // edges.
    const uint16_t keys[] = {0, 1, 27183, 65535};
    const std::regex hex("^[0-9A-F]*$");
    for (const std::string& t : texts)
        for (uint16_t k : keys) {
            const std::string s = EncryptIni(t, k);
            EXPECT_TRUE(std::regex_match(s, hex)) << s;
            EXPECT_EQ(DecryptIni(s, k), t) << t << " key " << k;
        }
    EXPECT_EQ(EncryptIni("abc", 27183).size(), 6u);
    EXPECT_EQ(EncryptIni("Ação", 5).size(), 8u);  // two digits per character, not per byte
    // Other constants give other digits, and still read back.
    CipherSettings().IniMultiplier = 7;
    CipherSettings().IniAddend = 3;
    EXPECT_NE(EncryptIni("SYSDBA", 27183), "393DA6DEF6CB");
    EXPECT_EQ(DecryptIni(EncryptIni("SYSDBA", 27183), 27183), "SYSDBA");
    ResetCipherSettings();
}

TEST(IniScramblerTest, OddDigitsLongInputAndBadDigits)
{
    ResetCipherSettings();
    const uint16_t key = CipherSettings().IniStartKey;
    // Thirteen digits make six pairs and a lone 7, which is dropped without an error.
    EXPECT_EQ(DecryptIni("393DA6DEF6CB7", key), "SYSDBA");  // trailing odd digit ignored
    const std::string longText(200, 'k');
    // Only the first 255 digits are read: 127 characters.
    EXPECT_EQ(DecryptIni(EncryptIni(longText, key), key), std::string(127, 'k'));
    // A blank, a letter beyond F, a sign and a non-ASCII letter must each raise, in contrast to
    // the odd digit above.
    const char* bad[] = {"39 DA6", "3G3DA6", "393DA-", "ÁB"};
    for (const char* b : bad) EXPECT_THROW(DecryptIni(b, key), EConvertError) << b;
}

// ----------------------------------------------------------------- settings

TEST_F(TDMConexaoTest, MissingCredentialsTakeTheDefaultsAndEmptyKeysStayEmpty)
{
    // [LOCALDB] lacks the two credential keys and gets the defaults, while [ZIRADODU] has them
    // present but empty, and empty is kept. A missing key and an empty one are therefore not the
    // same thing.
    Folder.WriteIni("[LOCALDB]\nSERVIDOR=srv01\nDATABASE=/dados/local.fdb\n"
                    "[ZIRADODU]\nUSUARIO=\nSENHA=\n");
    auto local = TDMConexao::ReadParameters("LOCALDB");
    EXPECT_EQ(local->User(), "SYSDBA");
    EXPECT_EQ(local->Password(), "plumtrees");
    EXPECT_EQ(local->Host(), "srv01");
    EXPECT_EQ(local->DataBase(), "/dados/local.fdb");
    EXPECT_EQ(local->TypeBase(), tbFirebird);
    auto corp = TDMConexao::ReadParameters("ZIRADODU");
    EXPECT_EQ(corp->User(), "");
    EXPECT_EQ(corp->Password(), "");
    EXPECT_EQ(corp->Host(), "");

    // The built-in credentials are a setting.
    ConexaoSettings().DefaultUser = "PDV";
    ConexaoSettings().DefaultPassword = "outra";
    // The defaults are looked up at each reading, so the change takes effect on the next call.
    auto changed = TDMConexao::ReadParameters("LOCALDB");
    EXPECT_EQ(changed->User(), "PDV");
    EXPECT_EQ(changed->Password(), "outra");
}

TEST_F(TDMConexaoTest, ScrambledCredentialsAreReadWithTheSiteConstants)
{
    // A site with its own constants writes them into [CIFRA].
    TCipherSettings site;
    site.IniStartKey = 4242;
    site.IniMultiplier = 1103;
    site.IniAddend = 777;
    // EncryptIni receives the start key as an argument but takes the multiplier and the addend
    // from the shared settings, so these must be in place before the two values are made.
    CipherSettings() = site;
    const std::string user = EncryptIni("caixa01", 4242), pass = EncryptIni("s3nh@!", 4242);
    // Back to the defaults before reading, so that the right constants can come only from the
    // [CIFRA] section of the file.
    ResetCipherSettings();
    Folder.WriteIni("[CIFRA]\nINI_CHAVE=4242\nINI_MULT=1103\nINI_SOMA=777\n"
                    "[ZIRADODU_DESTINO]\nUSUARIO=" +
                    user + "\nSENHA=" + pass + "\n");
    auto p = TDMConexao::ReadParameters("ZIRADODU_DESTINO");
    EXPECT_EQ(p->User(), "caixa01");
    EXPECT_EQ(p->Password(), "s3nh@!");
}

TEST_F(TDMConexaoTest, MalformedScrambledValueRaisesBeforeAnyDatabaseIsTouched)
{
    // The first pair, 39, is valid and XX is not. The database file doesn't exist either, so the
    // type of the error tells which step came first: a conversion error means the value was
    // decoded before any attempt to open.
    Folder.WriteIni("[LOCALDB]\nUSUARIO=39XX\nDATABASE=" + Folder.File("nao-existe.fdb") + "\n");
    TDMConexao dm;
    EXPECT_THROW(dm.GetLocalSatConnection(), EConvertError);
    EXPECT_THROW(dm.CreateNewConnectionLocalSat(), EConvertError);
}

// -------------------------------------------------------------- connections

TEST_F(TDMConexaoTest, CachedConnectionsAreTheSameObjectFreshOnesAreNew)
{
    Folder.WriteIniFor(Db);
    TDMConexao dm;
    // The module keeps and returns plain pointers to its cached connections. The fresh ones below
    // come as unique_ptr and belong to the caller.
    TDBConnection* local = dm.GetLocalSatConnection();
    TDBConnection* corp = dm.GetZIRADoduConnection();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(corp, nullptr);
    EXPECT_NE(local, corp);
    EXPECT_EQ(dm.GetLocalSatConnection(), local);
    EXPECT_EQ(dm.GetZIRADoduConnection(), corp);
    // An empty SERVIDOR: the embedded engine opens the file.
    EXPECT_EQ(DatabaseOf(local), ":" + FLocal);
    EXPECT_EQ(DatabaseOf(corp), ":" + FCorp);

    std::unique_ptr<TDBConnection> a = dm.CreateNewConnectionLocalSat();
    std::unique_ptr<TDBConnection> b = dm.CreateNewConnectionLocalSat();
    std::unique_ptr<TDBConnection> c = dm.CreateNewConnectionZiraDodu();
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a.get(), local);
    EXPECT_NE(c.get(), corp);
    EXPECT_EQ(DatabaseOf(c.get()), ":" + FCorp);
    // A fresh connection is a second attachment working on its own.
    a->StarTransaction();
    // A transaction opened on the fresh connection must not show up in the cached one's table.
    EXPECT_EQ(local->TransactionCount(), 0);
}

TEST_F(TDMConexaoTest, DestinationWithoutDatabaseIsTheBackOfficeConnectionItself)
{
    const char* inis[] = {"destino vazio", "sem secao"};
    // The texts both choose the INI and label the failures: one has an empty DATABASE for the
    // destination, the other no such section at all.
    for (const char* which : inis) {
        if (std::string(which) == "sem secao")
            Folder.WriteIni("[LOCALDB]\nDATABASE=" + FLocal + "\n[ZIRADODU]\nDATABASE=" + FCorp + "\n");
        else
            WriteIni(FLocal, FCorp, "");
        // A new module for each round, so that the destination is asked for while nothing is
        // cached yet.
        TDMConexao dm;
        // Asked first: the back-office connection is made through it.
        TDBConnection* destino = dm.GetZIRADoduDestinoConnection();
        EXPECT_EQ(destino, dm.GetZIRADoduConnection()) << which;
        EXPECT_EQ(dm.GetZIRADoduDestinoConnection(), destino) << which;
        // A transaction started through one pointer is known through the other, so work for the
        // destination and for the back office can share a single commit.
        int id = destino->StarTransaction();
        EXPECT_TRUE(dm.GetZIRADoduConnection()->HasTransaction(id)) << which;
        destino->Rollback(id);
        // The fresh destination connection has no such fallback.
        EXPECT_THROW(dm.CreateNewConnectionZiraDoduDestino(), Exception) << which;
    }
}

TEST_F(TDMConexaoTest, DestinationWithItsOwnDatabase)
{
    Folder.WriteIniFor(Db, true);
    TDMConexao dm;
    TDBConnection* destino = dm.GetZIRADoduDestinoConnection();
    EXPECT_NE(destino, dm.GetZIRADoduConnection());
    EXPECT_EQ(DatabaseOf(destino), ":" + FDestino);
    EXPECT_EQ(dm.GetZIRADoduDestinoConnection(), destino);
    std::unique_ptr<TDBConnection> fresh = dm.CreateNewConnectionZiraDoduDestino();
    EXPECT_NE(fresh.get(), destino);
    EXPECT_EQ(DatabaseOf(fresh.get()), ":" + FDestino);
}

TEST_F(TDMConexaoTest, AFailedConnectionRaisesThePartMessageAndIsTriedAgainLater)
{
    const std::string missing = Folder.File("ainda-nao.fdb");
    WriteIni(missing, FCorp, "");
    TDMConexao dm;
    try {
        dm.GetLocalSatConnection();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind(kConnectionError, 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(kFirebirdError), std::string::npos) << e.Message();
    }
    // The same module is asked again after the file appears. It succeeds only because the failed
    // attempt left nothing behind in the cache.
    TTestDatabases::CreateDatabaseFile(missing, "");
    TDBConnection* local = dm.GetLocalSatConnection();
    EXPECT_EQ(DatabaseOf(local), ":" + missing);
}

// ---------------------------------------------------------------- start-up

TEST_F(TDMConexaoTest, StartUpOpensLocalAndBackOfficeButNotTheDestination)
{
    // A destination that cannot be opened is not noticed at start-up.
    WriteIni(FLocal, FCorp, Folder.File("destino-inexistente.fdb"));
    // Creates the module, publishes it in the global DMConexao and opens the two databases.
    // FreeDMConexao sets the global back to null.
    TDMConexao& dm = CreateDMConexao();
    EXPECT_EQ(DMConexao, &dm);
    EXPECT_TRUE(Folder.Dialogs().Boxes.empty());
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_EQ(DatabaseOf(DMConexao->GetLocalSatConnection()), ":" + FLocal);
    // The bad path surfaces only when the destination is first asked for.
    EXPECT_THROW(DMConexao->GetZIRADoduDestinoConnection(), Exception);
    FreeDMConexao();
    EXPECT_EQ(DMConexao, nullptr);
}

TEST_F(TDMConexaoTest, StartUpShowsEachFailureAndAsksTheProgramToEnd)
{
    struct Case {
        bool localOk, corpOk, badUser;
        size_t boxes;
    };
    // One box is expected for each database that fails, so two when both do. In the last case both
    // files are fine but the local user can't be unscrambled, which counts as one failure of the
    // local connection.
    const Case cases[] = {
        {true, true, false, 0},   {false, true, false, 1}, {true, false, false, 1},
        {false, false, false, 2}, {true, true, true, 1},
    };
    for (const Case& k : cases) {
        // Boxes, termination flag and handler outlive a round, so they are set afresh to count
        // only what this start-up does.
        Folder.Dialogs().Boxes.clear();
        ResetApplicationTerminated();
        int handlerCalls = 0;
        SetApplicationTerminateHandler([&] { ++handlerCalls; });
        Folder.WriteIni("[LOCALDB]\nDATABASE=" + (k.localOk ? FLocal : Folder.File("x.fdb")) + "\n" +
                        (k.badUser ? "USUARIO=ZZ\n" : "") +
                        "[ZIRADODU]\nDATABASE=" + (k.corpOk ? FCorp : Folder.File("y.fdb")) + "\n");
        CreateDMConexao();
        // Names the case by its three flags: "010" is a failing local database with a good back
        // office.
        const std::string label = std::to_string(k.localOk) + std::to_string(k.corpOk) + std::to_string(k.badUser);
        ASSERT_EQ(Folder.Dialogs().Boxes.size(), k.boxes) << label;
        EXPECT_EQ(ApplicationTerminated(), k.boxes > 0) << label;
        // The handler runs once for each failure, not once for each start-up: with both databases
        // failing it is called twice.
        EXPECT_EQ(handlerCalls, int(k.boxes)) << label;
        for (const TDMConexaoFixture::TShownBox& b : Folder.Dialogs().Boxes) {
            EXPECT_EQ(b.caption, "ERRO");
            EXPECT_EQ(b.type, mtError);
            EXPECT_EQ(b.buttons, TMsgDlgButtons(mbOK));
            // A malformed user fails in the conversion and not in the connection, so the
            // connection prefix is not required of that message.
            if (!k.badUser) {
                EXPECT_EQ(b.text.rfind(kConnectionError, 0), 0u) << b.text;
            }
        }
        // The back office was still opened after a failing local database.
        if (k.corpOk && !k.localOk) {
            EXPECT_NO_THROW(DMConexao->GetZIRADoduConnection());
        }
        FreeDMConexao();
    }
    // The handler holds a reference to a counter local to the loop body, so it must not stay
    // registered once the rounds are over.
    SetApplicationTerminateHandler(nullptr);
}

}  // namespace
