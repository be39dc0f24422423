// A terminal's connections to a Firebird server: an account, a server or a
// file that is wrong is named in the first line of the message, above the
// server's own text. A server killed and started again: the operation that
// meets the break fails with a message that says what happened; the next
// one attaches again and works. Nothing of the broken transaction is
// committed, and nothing runs outside the transaction it was meant for.

#include "platform/db/uSqlConnection.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"

#include "persistence/uCipherSettings.h"
#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "sale/uBLLVendaArquivo.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/crash/uServidorFirebird.h"
#include "tests/crash/uTerminalNoServidor.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class ConexaoServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TServidorFirebird::Disponivel()) GTEST_SKIP() << "no Firebird server program on this machine";
        std::signal(SIGPIPE, SIG_IGN);
        servidor = std::make_unique<TServidorFirebird>();
        banco = servidor->Host() + ":" + servidor->Pasta() + "TESTE.FDB";
        TSQLConnectionSettings s = Ajustes();
        TSQLConnection::CreateDatabase(s, 8192, "WIN1252", false);
        TSQLConnection c(s);
        c.Open();
        c.Execute("create table T (ID integer not null primary key, V varchar(20))");
        c.Close();
    }
    TSQLConnectionSettings Ajustes() const
    {
        TSQLConnectionSettings s;
        s.Database = banco;
        s.UserName = "SYSDBA";
        s.Password = "masterkey";
        return s;
    }
    void Reiniciar()
    {
        servidor->Matar();
        servidor->Iniciar();
    }
    double Linhas()
    {
        TBanco b(banco);
        return b.Numero("select count(*) from T");
    }

    std::unique_ptr<TServidorFirebird> servidor;
    std::string banco;
};

// The message names what to check first; the server's own text follows.
void EsperarConexaoPerdida(const std::string& erro)
{
    EXPECT_EQ(erro.rfind("A conexão com o servidor do banco de dados 127.0.0.1/", 0), 0u) << erro;
    EXPECT_NE(erro.find(" foi perdida: confira se o servidor está no ar e a rede"), std::string::npos) << erro;
    EXPECT_NE(erro.find('\r'), std::string::npos) << erro;
}

TEST_F(ConexaoServidor, TheStatementAfterARestartFailsOnceThenTheConnectionAttachesAgain)
{
    TSQLConnection c(Ajustes());
    c.Open();
    c.Execute("insert into T values (1, 'antes')");
    Reiniciar();
    EsperarConexaoPerdida(MessageOf([&] { c.Execute("insert into T values (2, 'na quebra')"); }));
    EXPECT_FALSE(c.Connected());
    c.Execute("insert into T values (3, 'depois')");
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(Linhas(), 2);
}

// Work begun before the restart is never committed, and what was meant
// for its transaction never runs on the new attachment on its own: until
// the transaction is ended, every statement for it fails.
TEST_F(ConexaoServidor, ATransactionMetByTheRestartFailsUntilItsOwnerRollsItBack)
{
    TSQLConnection c(Ajustes());
    c.Open();
    TSQLTransaction* tr = c.StartTransaction();
    c.Execute("insert into T values (1, 'na transação')");
    Reiniciar();
    EsperarConexaoPerdida(MessageOf([&] { c.Execute("insert into T values (2, 'na transação')"); }));
    EsperarConexaoPerdida(MessageOf([&] {
        c.Execute("insert into T values (3, 'na transação')", {{"", Variant(0)}});
    }));
    EsperarConexaoPerdida(MessageOf([&] { c.Fetch("select count(*) from T"); }));
    EsperarConexaoPerdida(MessageOf([&] { c.Commit(tr); }));
    EXPECT_EQ(c.OpenTransactionCount(), 1) << "a failed commit leaves the transaction to its owner";
    c.Rollback(tr);
    EXPECT_EQ(c.OpenTransactionCount(), 0);
    EXPECT_EQ(Linhas(), 0);

    TSQLTransaction* nova = c.StartTransaction();
    c.Execute("insert into T values (4, 'nova')");
    c.Commit(nova);
    EXPECT_EQ(Linhas(), 1);
}

// A server that is still down: each operation says so and attaches as soon
// as it is back.
TEST_F(ConexaoServidor, WhileTheServerIsDownEveryOperationSaysWhereToLook)
{
    TSQLConnection c(Ajustes());
    c.Open();
    servidor->Matar();
    EsperarConexaoPerdida(MessageOf([&] { c.Fetch("select count(*) from T"); }));
    const std::string fora = MessageOf([&] { c.Fetch("select count(*) from T"); });
    EXPECT_EQ(fora.rfind("O servidor do banco de dados não respondeu em 127.0.0.1/", 0), 0u) << fora;
    EXPECT_NE(fora.find("confira o endereço e a porta do servidor e se o Firebird está no ar.\r"), std::string::npos)
        << fora;
    servidor->Iniciar();
    EXPECT_EQ(c.Fetch("select count(*) from T").Rows.at(0).at(0).AsInteger(), 0);
}

// Each refusal at attach time names what to check, keeps the server's text
// below, and reaches the log of the program whole.
TEST_F(ConexaoServidor, AFailedAttachNamesTheAccountTheServerOrTheFileFirst)
{
    struct TCaso {
        const char* nome;
        std::string banco, senha, primeiraLinha, doServidor;
    };
    const int fechada = [] {
        TServidorFirebird s;
        return s.Porta();
    }();
    const std::vector<TCaso> casos = {
        {"senha errada", banco, "errada",
         "O servidor do banco de dados recusou o usuário \"SYSDBA\" ou a senha: confira a conta do banco de dados"
         " (usuário e senha).",
         "Your user name and password are not defined"},
        {"arquivo que não existe", servidor->Host() + ":" + servidor->Pasta() + "NAO_HA.FDB", "masterkey",
         "O arquivo do banco de dados " + servidor->Pasta() +
             "NAO_HA.FDB não foi encontrado ou não pôde ser aberto:"
             " confira o caminho do arquivo como o servidor o vê e se o servidor pode lê-lo e gravá-lo.",
         "I/O error"},
        {"servidor que não atende", "127.0.0.1/" + std::to_string(fechada) + ":/qualquer/BASE.FDB", "masterkey",
         "O servidor do banco de dados não respondeu em 127.0.0.1/" + std::to_string(fechada) +
             ": confira o endereço e a porta do servidor e se o Firebird está no ar.",
         "Unable to complete network request"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TSQLConnectionSettings s = Ajustes();
        s.Database = caso.banco;
        s.Password = caso.senha;
        TSQLConnection c(s);
        std::string avisado;
        c.SetAoFalharConexao([&](const EDatabaseError& e) { avisado = e.Message(); });
        const std::string erro = MessageOf([&] { c.Open(); });
        EXPECT_EQ(erro.substr(0, erro.find('\r')), caso.primeiraLinha) << erro;
        EXPECT_NE(erro.find("\r"), std::string::npos) << erro;
        EXPECT_NE(erro.find(caso.doServidor, erro.find('\r')), std::string::npos) << erro;
        EXPECT_EQ(avisado, erro);
    }
}

// The monthly archive has an account of its own: when the server refuses
// it (the built-in default account on a server with another password), the
// message says which account and setting to check, before the server's text.
TEST_F(ConexaoServidor, ARefusedArchiveAccountIsNamedWithItsSetting)
{
    TTempFolder pasta;
    ForceDirectories(servidor->Pasta() + "DBArquivos");
    WriteFileBytes(pasta.File("KIVOSat.ini"),
                   "[ZIRADODU]\nSERVIDOR=" + servidor->Host() + "\nDATABASE=" + servidor->Pasta() + "TESTE.FDB\n");
    SetProgramFolder(pasta.Path());
    const std::string erro = MessageOf([] { TBLLVendaArquivo::GetConnectionArquivos(Date()); });
    SetProgramFolder("");
    EXPECT_EQ(erro.substr(0, erro.find('\r')),
              "Não foi possível abrir o arquivo mensal dos documentos fiscais com a conta \"SYSDBA\" (seção"
              " [DBARQUIVOS] do KIVOSat.ini):");
    EXPECT_NE(erro.find("\rO servidor do banco de dados recusou o usuário \"SYSDBA\" ou a senha"), std::string::npos)
        << erro;
    EXPECT_NE(erro.find("Your user name and password are not defined"), std::string::npos) << erro;
}

// The month's archive connection a terminal keeps between postings: a
// server restarted since the last posting (which the back office's
// connection already reported at the next item) costs the next posting no
// failure: the kept attachment is found broken and made again.
TEST_F(ConexaoServidor, TheKeptArchiveConnectionIsMadeAgainAfterARestart)
{
    TTempFolder pasta;
    ForceDirectories(servidor->Pasta() + "DBArquivos");
    {
        const uint16_t chave = CipherSettings().IniStartKey;
        TMemIniFile ini(pasta.File("KIVOSat.ini"));
        ini.WriteString("ZIRADODU", "SERVIDOR", servidor->Host());
        ini.WriteString("ZIRADODU", "DATABASE", servidor->Pasta() + "TESTE.FDB");
        ini.WriteString("DBARQUIVOS", "USUARIO", EncryptIni("SYSDBA", chave));
        ini.WriteString("DBARQUIVOS", "SENHA", EncryptIni("masterkey", chave));
        ini.UpdateFile();
    }
    SetProgramFolder(pasta.Path());
    TTestDatabases db;
    TBLLVendaArquivo arquivo(&db.Local(), &db.BackOffice());
    auto guardadas = [&] {
        ICommandPtr cmd = arquivo.ConexaoArquivosDoMes(Date()).CreateCommand();
        cmd->SetCommandText("select count(*) from VEND_ARQUIVOS");
        return cmd->ExecuteReader().Rows.at(0).at(0).AsInteger();
    };
    EXPECT_EQ(guardadas(), 0);
    TDBConnection* mantida = &arquivo.ConexaoArquivosDoMes(Date());
    EXPECT_EQ(&arquivo.ConexaoArquivosDoMes(Date()), mantida) << "kept while the server answers";
    for (int reinicio = 1; reinicio <= 2; ++reinicio) {
        SCOPED_TRACE("restart " + std::to_string(reinicio));
        Reiniciar();
        EXPECT_NO_THROW(EXPECT_EQ(guardadas(), 0));
    }
    SetProgramFolder("");
}

// A terminal selling while its back office's server is killed and started
// again between every two steps of its sales: each break costs the step
// that meets it one message (done again by the cashier), a posting it
// breaks stays pending, and in the end every sale is in the back office
// once, with its items, payment, stock and archive copy.
TEST(ServidorReiniciado, EveryBreakCostsOneMessageAndEverySaleIsPostedOnce)
{
    std::string motivo;
    if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    std::signal(SIGPIPE, SIG_IGN);
    TRetaguardaNoServidor retaguarda;
    const std::string pasta = retaguarda.NovaInstalacao("caixa");
    const TProcessResult r = retaguarda.Configurar(retaguarda.Argumentos(pasta, 1));
    ASSERT_EQ(r.exitCode, 0) << r.output;

    constexpr int kVendas = 4;
    int reinicios = 0;
    const TResultadoPiloto p = RodarPiloto(
        {TestPath("KIVO_CRASH_DRIVER"), "vender-com-reinicios", pasta, std::to_string(kVendas)},
        [&](int, const std::string& nome) {
            if (nome.rfind("servidor.", 0) != 0 || nome == "servidor.pendentes") return;
            retaguarda.Servidor().Matar();
            retaguarda.Servidor().Iniciar();
            ++reinicios;
        },
        600);
    ASSERT_EQ(p.Saida, 0) << p.Texto;
    EXPECT_EQ(reinicios, kVendas * 5);
    int falhas = 0;
    for (size_t i = p.Texto.find("FALHA "); i != std::string::npos; i = p.Texto.find("FALHA ", i + 1)) {
        ++falhas;
        const std::string linha = p.Texto.substr(i, p.Texto.find('\n', i) - i);
        EXPECT_NE(linha.find("A conexão com o servidor do banco de dados 127.0.0.1/"), std::string::npos) << linha;
    }
    // Each break is met by the next step that reaches the server, no more.
    EXPECT_GT(falhas, 0);
    EXPECT_LE(falhas, reinicios);

    TBanco local(pasta + "LOCAL.FDB");
    EXPECT_EQ(local.Numero("select count(*) from VEND where STCOD >= 90 and STATUS_ENVIADO = 1"), kVendas);
    TBanco ret(retaguarda.Conexao());
    EXPECT_EQ(ret.Numero("select count(*) from VEND where NCAIXA = 1"), kVendas);
    EXPECT_EQ(ret.Numero("select count(*) from VENPR where NCAIXA = 1"), 2 * kVendas);
    EXPECT_EQ(ret.Numero("select count(*) from VENTP where NCAIXA = 1"), kVendas);
    EXPECT_EQ(ret.Numero("select count(*) from (select NVENDA, SEQ from VENPR group by 1, 2 having count(*) > 1)"), 0);
    EXPECT_NEAR(ret.Numero("select sum(PROSAI) from CADPRO"), ret.Numero("select sum(QTDE) from VENPR"), 1e-6);
    TBanco arq(retaguarda.ArquivoMensal());
    EXPECT_EQ(arq.Numero("select count(*) from VEND_ARQUIVOS where NCAIXA = 1"), kVendas);
}

// A sale paid partly with store credit, its back office's server killed
// once the device has signed (before the finishing) and down until the
// road has ended: the finishing knows the credit wallet from the payment
// screen and leaves the debit owed; the restart, with the server back,
// debits the customer once and nothing stays owed.
TEST(ServidorReiniciado, ACreditDebitMetByADeadServerIsMadeOnceAtTheRestart)
{
    std::string motivo;
    if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    std::signal(SIGPIPE, SIG_IGN);
    TRetaguardaNoServidor retaguarda;
    const std::string pasta = retaguarda.NovaInstalacao("caixa");
    const TProcessResult r = retaguarda.Configurar(retaguarda.Argumentos(pasta, 1));
    ASSERT_EQ(r.exitCode, 0) << r.output;

    bool morto = false;
    const TResultadoPiloto p = RodarPiloto(
        {TestPath("KIVO_CRASH_DRIVER"), "pagamento", pasta, "0"},
        [&](int, const std::string& nome) {
            if (nome == "pagamento.emitida") {
                retaguarda.Servidor().Matar();
                morto = true;
            } else if (nome == "fim" && morto) {
                retaguarda.Servidor().Iniciar();
                morto = false;
            }
        },
        300);
    if (morto) retaguarda.Servidor().Iniciar();
    ASSERT_EQ(p.Saida, 0) << p.Texto;
    ASSERT_NE(p.Texto.find("STATUS 50"), std::string::npos) << p.Texto;
    {
        TBanco local(pasta + "LOCAL.FDB");
        EXPECT_EQ(local.Numero("select count(*) from VEND_CONCLUSAO where ETAPA = 'CREDITO'"), 1) << p.Texto;
    }

    const TResultadoPiloto q = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar-pagamento", pasta, "0"}, 0, 300);
    ASSERT_EQ(q.Saida, 0) << q.Texto;
    {
        TBanco ret(retaguarda.Conexao());
        EXPECT_EQ(ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and DV_CLICOD = 2"), 1)
            << q.Texto;
        EXPECT_NEAR(ret.Numero("select CLICREDITO from CADCLI where CLICOD = 2"), 90, 1e-6);
        EXPECT_EQ(ret.Numero("select count(*) from VEND where NCAIXA = 1"), 1);
    }
    TBanco depois(pasta + "LOCAL.FDB");
    EXPECT_EQ(depois.Numero("select count(*) from VEND_CONCLUSAO"), 0);
    EXPECT_EQ(depois.Numero("select count(*) from VEND where STCOD >= 90"), 1);
}

}  // namespace
