// The technician's terminal set-up on a back office served by the test's
// Firebird server. Bad input of every kind (numbers, the password on the
// command line, an unreachable server, a wrong password, a back-office file
// or archive folder that is not there, the port or the server's address
// where they do not go, a folder without an installation, a program running
// on it, a lock folder this user's engine cannot use, the sales the number
// already posted that cannot be read) is refused with its
// message before anything is written. A set-up that goes through prepares an old back office, makes
// the terminal row, and leaves a terminal that is ready. A set-up stopped
// (SIGKILL) at each of its points leaves the installation as it was or set
// up (the next start finishing it), and running it again finishes it
// without any question.

#include "platform/uFiles.h"
#include "platform/uIniFiles.h"

#include "persistence/uCipherSettings.h"
#include "persistence/uDMConexao.h"

#include "shell/uTravaInstancia.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/crash/uTerminalNoServidor.h"
#include "tests/support/uTestSupport.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fixture for the set-up tests: one served back office is shared by the whole suite through a
// static pointer, and each test makes its own installation folder on it. The set-up runs as a
// separate program, so the tests judge it by exit code, output and what is left on disk and in the
// databases. Folder paths passed to the helpers must end in a slash, since file names are appended
// directly.
class ConfiguracaoTerminal : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // With SIGPIPE ignored, a write to a pipe or socket whose other end has died fails with an
        // error instead of killing the test program.
        std::signal(SIGPIPE, SIG_IGN);
        std::string motivo;
        // Leaves the pointer null when no server can be run. SetUp repeats the check and skips
        // each test, so no test body reaches the null pointer.
        if (!TRetaguardaNoServidor::Disponivel(motivo)) return;
        retaguarda = new TRetaguardaNoServidor();
        // A back office from before the terminals told installations apart.
        TBanco ret(retaguarda->Conexao());
        // Without these two columns the first set-up that succeeds has to add them, which
        // ASetUpPreparesTheBackOffice... expects to see announced. It therefore needs the suite to
        // have had no successful set-up before it.
        ret.c->Execute("alter table CAIXAPDV drop H4_INSTALACAO");
        ret.c->Execute("alter table VEND drop C2_INSTALACAO");
    }
    static void TearDownTestSuite()
    {
        // Deleting a null pointer does nothing, so this also holds when the suite was skipped.
        delete retaguarda;
        retaguarda = nullptr;
    }
    void SetUp() override
    {
        std::string motivo;
        // A skip in SetUp keeps the test body from running, which is why the bodies use the back
        // office without checking it.
        if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    }

    // Everything a set-up may change, to compare before and after.
    static std::string Estado(const std::string& pasta)
    {
        // Joins both INI files, the local terminal number, the terminal rows and the identity
        // columns into one string, so a single comparison covers them all. While the columns are
        // dropped the last part is empty; a back office prepared too early would add
        // "CAIXAPDV.H4_INSTALACAO;" and show up as a difference.
        TBanco ret(retaguarda->Conexao());
        std::string s = ReadFileBytes(pasta + "KIVOSat.ini") + "#" + ReadFileBytes(pasta + "satsim.ini") + "#" +
                        std::to_string(NumeroDoCaixaLocal(pasta)) + "#";
        // The fixed row order keeps two snapshots of the same rows equal.
        for (const auto& r : ret.Linhas("select NRCAIXA, IDENTIFICACAO from CAIXAPDV order by 1").Rows)
            s += r[0].AsString() + "=" + r[1].AsString() + ";";
        // Firebird pads the names in its system tables with blanks, hence the trim before joining
        // them.
        for (const auto& r :
             ret.Linhas("select trim(RDB$RELATION_NAME) || '.' || trim(RDB$FIELD_NAME) from"
                        " RDB$RELATION_FIELDS where RDB$FIELD_NAME in ('H4_INSTALACAO', 'C2_INSTALACAO')")
                 .Rows)
            s += r[0].AsString() + ";";
        return s;
    }
    static std::string Valor(const std::string& pasta, const std::string& secao, const std::string& chave)
    {
        // Opens the file anew on each call, so it sees what the set-up program has just written. A
        // missing key gives an empty string.
        return TMemIniFile(pasta + "KIVOSat.ini").ReadString(secao, chave, "");
    }
    static std::string Decifrado(const std::string& pasta, const std::string& secao, const std::string& chave)
    {
        // Uses the same start key with which the sales case below encrypts its account.
        return DecryptIni(Valor(pasta, secao, chave), CipherSettings().IniStartKey);
    }

    // Static because the suite's set-up and tear-down are static; ConfiguracaoInterrompida uses it
    // too.
    static TRetaguardaNoServidor* retaguarda;
};
TRetaguardaNoServidor* ConfiguracaoTerminal::retaguarda = nullptr;

// Replaces the value of an option (or adds the option).
std::vector<std::string> Com(std::vector<std::string> a, const std::string& opcao, const std::string& valor)
{
    // The list comes by value, so the caller's arguments stay as they were. Only the first match
    // is changed: {"--caixa", "3"} with "--caixa" and "0" becomes {"--caixa", "0"}. Writing the
    // bound as i + 1 keeps a[i + 1] inside the list and avoids unsigned wrap-around on an empty
    // one.
    for (size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == opcao) {
            a[i + 1] = valor;
            return a;
        }
    a.push_back(opcao);
    a.push_back(valor);
    return a;
}

// Runs a table of cases against one installation and compares each with the same snapshot. A case
// that disturbs the installation or the server must therefore undo it in its "depois", or the
// cases after it would fail too.
TEST_F(ConfiguracaoTerminal, BadInputIsRefusedWithItsMessageBeforeAnythingIsWritten)
{
    const std::string pasta = retaguarda->NovaInstalacao("recusas");
    const std::vector<std::string> certos = retaguarda->Argumentos(pasta, 3);
    // The server lives only inside the lambda. Its port is read before it is destroyed, which
    // leaves a port number where nothing is expected to answer.
    const int fechada = [] {
        TServidorFirebird s;
        return s.Porta();
    }();
    TTempFolder outros;
    // Serves two cases: as a password file with the wrong password, and as the parent of the lock
    // folder "errada/trava". No folder can exist under a regular file, so that path fails whatever
    // the user's permissions.
    WriteFileBytes(outros.File("errada"), "errada\n");
    ForceDirectories(outros.File("vazia"));
    // Has no trailing slash, so that adding ".fora" names a sibling to rename it to.
    const std::string arquivos = retaguarda->Servidor().Pasta() + "DBArquivos";
    struct TCaso {
        const char* nome;
        std::vector<std::string> argumentos;
        // In this table 2 goes with arguments refused for what they say, and 1 with trouble found
        // in the files, the server or the back office.
        int saida;
        std::string mensagem;
        // Steps around the run, both optional: an empty function is tested for and not called.
        std::function<void()> antes = {}, depois = {};
        // Extra environment entries for the set-up program, as NAME=value.
        std::vector<std::string> ambiente = {};
    };
    // Declared before the table because its lambdas hold references to this lock and to iniAntes,
    // which must outlive them.
    TTravaInstancia trava;
    std::string iniAntes;
    const std::vector<TCaso> casos = {
        {"caixa 0", Com(certos, "--caixa", "0"), 2,
         "kivo-terminal-setup: Número do caixa inválido: \"0\" (informe um número inteiro de 1 a 99999)"},
        {"caixa que não é número", Com(certos, "--caixa", "abc"), 2,
         "kivo-terminal-setup: Número do caixa inválido: \"abc\" (informe um número inteiro de 1 a 99999)"},
        {"porta que não é número", Com(certos, "--porta", "3050x"), 2, "Número da porta inválido: \"3050x\""},
        {"senha na linha de comando", Com(certos, "--senha", "masterkey"), 2,
         "kivo-terminal-setup: A senha não é aceita na linha de comando, onde outros usuários da máquina a veriam"},
        {"identificação longa", Com(certos, "--identificacao", "CAIXA DA ENTRADA NORTE"), 2,
         "A identificação do caixa tem no máximo 20 caracteres"},
        {"servidor que não atende", Com(certos, "--porta", std::to_string(fechada)), 1,
         "kivo-terminal-setup: Não foi possível conectar à retaguarda (127.0.0.1/" + std::to_string(fechada) + ":" +
             retaguarda->Banco() + "):\nO servidor do banco de dados não respondeu em 127.0.0.1/" +
             std::to_string(fechada) + ": confira o endereço e a porta do servidor e se o Firebird está no ar.\n"},
        {"senha errada", Com(certos, "--senha-arquivo", outros.File("errada")), 1,
         "à retaguarda (" + retaguarda->Conexao() +
             "):\nO servidor do banco de dados recusou o usuário \"SYSDBA\" ou a senha: confira a conta do banco de"
             " dados (usuário e senha).\nYour user name and password are not defined"},
        {"retaguarda que não existe", Com(certos, "--banco", retaguarda->Servidor().Pasta() + "NAO_HA.FDB"), 1,
         "\nO arquivo do banco de dados " + retaguarda->Servidor().Pasta() +
             "NAO_HA.FDB não foi encontrado ou não"
             " pôde ser aberto"},
        {"pasta sem instalação", Com(certos, "--pasta", outros.File("vazia")), 1,
         "kivo-terminal-setup: Não há uma instalação do KIVOSat em " + outros.File("vazia") +
             "/: KIVOSat.ini não"
             " encontrado"},
        {"programa aberto na pasta", certos, 1,
         "kivo-terminal-setup: O KIVOSat está aberto em " + pasta + ": feche-o antes de configurar o caixa.",
         [&] { ASSERT_TRUE(trava.Adquirir(pasta)); }, [&] { trava.Liberar(); }},
        {"sem a pasta dos arquivos mensais", certos, 1,
         "confira se a pasta DBArquivos existe ao lado do banco da retaguarda e se o servidor pode gravar nela.",
         [&] { fs::rename(arquivos, arquivos + ".fora"); }, [&] { fs::rename(arquivos + ".fora", arquivos); }},
        // The sales the terminal number already posted cannot be read (the
        // sales' destination holds no sales table): the set-up cannot tell
        // where this terminal's numbering starts.
        {"vendas já enviadas que não se podem ler", certos, 1,
         "kivo-terminal-setup: Não foi possível ler as vendas já enviadas pelo caixa 3 (" +
             retaguarda->ArquivoMensal() + "), que dizem a partir de que número este caixa numera as suas:\n",
         [&] {
             // Kept byte for byte, so "depois" can put the file back exactly before the snapshots
             // are compared.
             iniAntes = ReadFileBytes(pasta + "KIVOSat.ini");
             const uint16_t chave = CipherSettings().IniStartKey;
             const std::string arquivo = retaguarda->ArquivoMensal();
             TMemIniFile ini(pasta + "KIVOSat.ini");
             ini.WriteString("ZIRADODU_DESTINO", "SERVIDOR", retaguarda->Servidor().Host());
             // Keeps what follows the first colon: "host/3050:/dir/file.fdb" gives
             // "/dir/file.fdb", the server part having gone into SERVIDOR.
             ini.WriteString("ZIRADODU_DESTINO", "DATABASE", arquivo.substr(arquivo.find(':') + 1));
             ini.WriteString("ZIRADODU_DESTINO", "USUARIO", EncryptIni("SYSDBA", chave));
             std::string senha = ReadFileBytes(retaguarda->ArquivoDeSenha());
             // Drops the line ending, which would otherwise be encrypted as part of the password.
             // Without a line ending the whole text is kept.
             senha = senha.substr(0, senha.find('\n'));
             ini.WriteString("ZIRADODU_DESTINO", "SENHA", EncryptIni(senha, chave));
             // The set-up is another process and reads the file, so the changes must be on disk
             // before it starts.
             ini.UpdateFile();
         },
         [&] { WriteFileBytes(pasta + "KIVOSat.ini", iniAntes); }},
        {"caixa modelo que não existe", Com(Com(certos, "--caixa", "50"), "--modelo", "42"), 1,
         "kivo-terminal-setup: O caixa modelo 42 não está cadastrado na retaguarda."},
        {"porta no endereço do servidor", Com(certos, "--servidor", "127.0.0.1:3050"), 2,
         "kivo-terminal-setup: Informe em --servidor só o endereço do servidor, sem a porta (a porta vai em"
         " --porta): \"127.0.0.1:3050\""},
        {"porta em --servidor e em --porta", Com(certos, "--servidor", retaguarda->Servidor().Host()), 2,
         "kivo-terminal-setup: A porta foi informada duas vezes: em --servidor (\"" + retaguarda->Servidor().Host() +
             "\") e em --porta"},
        {"endereço do servidor no arquivo da retaguarda", Com(certos, "--banco", retaguarda->Conexao()), 2,
         "kivo-terminal-setup: Informe em --banco só o arquivo da retaguarda como o servidor o vê, sem o endereço do"
         " servidor (que vai em --servidor): \"" +
             retaguarda->Conexao() + "\""},
        // As on a machine with Debian's server, whose folder the user may
        // not write in.
        {"pasta de travas do Firebird que este usuário não usa",
         certos,
         1,
         "kivo-terminal-setup: Não foi possível conectar ao banco local deste caixa (se o KIVOSat deste caixa estiver"
         " aberto, feche-o) (" +
             pasta +
             "LOCAL.FDB):\nO Firebird deste programa não pôde usar os arquivos de trava"
             " da pasta " +
             outros.File("errada") + "/trava: confira se o usuário que roda o programa pode gravar nela",
         {},
         {},
         {"FIREBIRD_LOCK=" + outros.File("errada") + "/trava"}},
    };
    // Taken before any "antes" has run; building the table only stores the lambdas.
    const std::string antes = Estado(pasta);
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.antes) caso.antes();
        const TProcessResult r = retaguarda->Configurar(caso.argumentos, caso.ambiente);
        // Undone before the checks, so the snapshot is not compared with the disturbance the case
        // itself made.
        if (caso.depois) caso.depois();
        EXPECT_EQ(r.exitCode, caso.saida) << r.output;
        EXPECT_NE(r.output.find(caso.mensagem), std::string::npos) << r.output;
        EXPECT_EQ(Estado(pasta), antes);
    }
}

TEST_F(ConfiguracaoTerminal, ASetUpPreparesTheBackOfficeMakesTheRowAndLeavesATerminalReady)
{
    const std::string pasta = retaguarda->NovaInstalacao("terceiro");
    const std::vector<std::string> argumentos = Com(retaguarda->Argumentos(pasta, 3), "--identificacao", "CAIXA TRES");
    const TProcessResult r = retaguarda->Configurar(argumentos);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("A retaguarda passou a identificar a instalação de cada caixa."), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Caixa 3 cadastrado na retaguarda a partir do caixa 1."), std::string::npos) << r.output;

    const std::string identidade = Valor(pasta, "INSTALACAO", "IDENTIDADE");
    // The identity must hold the folder, without its final slash, right after its first colon and
    // closed by "#". In "m:/t/terceiro#7" both searches give position 1.
    EXPECT_EQ(identidade.rfind(":" + pasta.substr(0, pasta.size() - 1) + "#"), identidade.find(':')) << identidade;
    const std::string host = retaguarda->Servidor().Host();
    // Host() carries the port as well, though the arguments give it apart in --porta: the set-up
    // joins the two in SERVIDOR.
    EXPECT_EQ(Valor(pasta, "ZIRADODU", "SERVIDOR"), host);
    EXPECT_EQ(Valor(pasta, "ZIRADODU", "DATABASE"), retaguarda->Banco());
    EXPECT_EQ(Decifrado(pasta, "ZIRADODU", "USUARIO"), "SYSDBA");
    EXPECT_EQ(Decifrado(pasta, "ZIRADODU", "SENHA"), "masterkey");
    EXPECT_EQ(Decifrado(pasta, "DBARQUIVOS", "USUARIO"), "SYSDBA");
    EXPECT_EQ(Decifrado(pasta, "DBARQUIVOS", "SENHA"), "masterkey");
    EXPECT_EQ(ReadFileBytes(pasta + "KIVOSat.ini").find("masterkey"), std::string::npos) << "scrambled";
    // Masks the bits of group and others: 0600 leaves nothing, while 0640 would leave 040 and
    // fail.
    EXPECT_EQ(fs::status(pasta + "KIVOSat.ini").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_EQ(NumeroDoCaixaLocal(pasta), 3);
    // The simulator's serial follows the terminal number: 3 gives 900000003.
    EXPECT_EQ(TMemIniFile(pasta + "satsim.ini").ReadString("SAT", "NumeroSerie", ""), "900000003");
    {
        TBanco ret(retaguarda->Conexao());
        const TDataPacket linha = ret.Linhas("select IDENTIFICACAO, H4_INSTALACAO, SITREG, MODELO_SAT from CAIXAPDV"
                                             " where NRCAIXA = 3");
        // Must stop the test here, as the lines below index the first row.
        ASSERT_EQ(linha.Rows.size(), 1u);
        EXPECT_EQ(linha.Rows[0][0].AsString(), "CAIXA TRES");
        EXPECT_EQ(linha.Rows[0][1].AsString(), identidade);
        // The row is made from terminal 1's, but not everything is carried over: SITREG must start
        // null while MODELO_SAT is taken from the model.
        EXPECT_TRUE(linha.Rows[0][2].IsNull()) << "the cash state is its own";
        EXPECT_EQ(linha.Rows[0][3].AsInteger(), 2) << "the model's fiscal device";
    }
    const TProcessResult v =
        RunProcess({TestPath("KIVO_TERMINAL_SETUP"), "--verificar", "--pasta", pasta}, "", std::chrono::minutes(1));
    EXPECT_EQ(v.exitCode, 0) << v.output;
    // The loop needs a single element type for the braced list, so the plain literals are wrapped
    // in std::string.
    for (const std::string& linha :
         {"Instalação: " + identidade, std::string("Caixa número 3 (CAIXA TRES)"),
          "Retaguarda: " + retaguarda->Conexao() + " (conexão em ordem)", std::string("Vendas pendentes de envio: 0"),
          std::string("Caixa pronto para vender e enviar as vendas.")})
        EXPECT_NE(v.output.find(linha), std::string::npos) << linha << "\n" << v.output;

    // Again: the installation keeps its identity and the row its name.
    const TProcessResult de_novo = retaguarda->Configurar(retaguarda->Argumentos(pasta, 3));
    EXPECT_EQ(de_novo.exitCode, 0) << de_novo.output;
    EXPECT_EQ(Valor(pasta, "INSTALACAO", "IDENTIDADE"), identidade);
    TBanco ret(retaguarda->Conexao());
    EXPECT_EQ(ret.Linhas("select IDENTIFICACAO from CAIXAPDV where NRCAIXA = 3").Rows.at(0).at(0).AsString(),
              "CAIXA TRES");
}

// More than the set-up announces; the cases past its end are skipped.
constexpr int kMaxPassos = 6;

// Inherits the suite set-up as well, which runs again for this suite: it gets a back office of its
// own with the identity columns dropped. The parameter is the point at which the set-up is
// stopped.
class ConfiguracaoInterrompida : public ConfiguracaoTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(ConfiguracaoInterrompida, AStopAtEachPointLeavesTheInstallationAsItWasOrSetUp)
{
    const int k = GetParam();
    // Each case takes its own number, 11 for point 1 up to 16 for point 6, because all of them
    // share one back office.
    const int caixa = 10 + k;
    const std::string pasta = retaguarda->NovaInstalacao("parada" + std::to_string(k));
    const std::string iniAntes = ReadFileBytes(pasta + "KIVOSat.ini");
    std::vector<std::string> argv = {TestPath("KIVO_CRASH_DRIVER"), "configurar"};
    const std::vector<std::string> argumentos = retaguarda->Argumentos(pasta, caixa);
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    const TResultadoPiloto p = RodarPiloto(argv, k);
    // The set-up ended before reaching point k. It must then have succeeded, and there is nothing
    // to check for this point.
    if (!p.Parado) {
        ASSERT_EQ(p.Saida, 0) << p.Texto;
        GTEST_SKIP() << "the set-up announces " << p.Passos << " points";
    }
    SCOPED_TRACE("stopped at " + p.Nomes.back());

    const std::string iniDepois = ReadFileBytes(pasta + "KIVOSat.ini");
    // The INI file tells which side of the change the stop fell on. Unchanged, the local number
    // must still be 1; changed, the file must already name the new terminal and back office, even
    // if the local number lags behind.
    if (iniDepois == iniAntes) {
        EXPECT_EQ(NumeroDoCaixaLocal(pasta), 1) << "the INI file as before, and the local configuration too";
    } else {
        EXPECT_EQ(Valor(pasta, "INSTALACAO", "NRCAIXA"), std::to_string(caixa));
        EXPECT_EQ(Valor(pasta, "ZIRADODU", "DATABASE"), retaguarda->Banco());
        // What the next start finishes.
        const TProcessResult v =
            RunProcess({TestPath("KIVO_TERMINAL_SETUP"), "--verificar", "--pasta", pasta}, "", std::chrono::minutes(1));
        EXPECT_EQ(v.exitCode, 0) << v.output;
        // Read only after --verificar has run, since that start is what may bring the local number
        // up to date.
        EXPECT_EQ(NumeroDoCaixaLocal(pasta), caixa);
    }
    // The set-up run again goes through without asking anything.
    const TProcessResult r = retaguarda->Configurar(argumentos);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The stopped run may already have claimed the row for this folder; the second run must know
    // it as its own and not report the number as in use.
    EXPECT_EQ(r.output.find("já está em uso"), std::string::npos) << r.output;
    EXPECT_EQ(NumeroDoCaixaLocal(pasta), caixa);
    TBanco ret(retaguarda->Conexao());
    // The row and the INI file must end with the same identity, whichever of them the stopped run
    // had reached.
    EXPECT_EQ(ret.Linhas("select H4_INSTALACAO from CAIXAPDV where NRCAIXA = " + std::to_string(caixa))
                  .Rows.at(0)
                  .at(0)
                  .AsString(),
              Valor(pasta, "INSTALACAO", "IDENTIDADE"));
}

// Range leaves out its end, so the + 1 makes the last point kMaxPassos itself: 1 to 6.
INSTANTIATE_TEST_SUITE_P(Pontos, ConfiguracaoInterrompida, ::testing::Range(1, kMaxPassos + 1));

}  // namespace
