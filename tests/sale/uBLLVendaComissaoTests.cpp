// The commission step with a stand-in for the back office's tool: a small
// script written into a folder of its own (parameter 125) that records the
// arguments it was given and prints what the case needs. The tool is run
// with an argument vector, so the operator's password reaches it as one
// argument whatever it holds.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "tests/sale/uBLLVendaCancelamentoFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Holds a space, a semicolon, a dollar sign, both kinds of quote and an asterisk. A shell would
// split or expand these, so the password arrives whole only if no shell reads the command.
const char* const kSenha = "se nha;$HOME'x\"*";

// Each case runs a real child process against sale 5, waiting at status 90. The outcome is read
// from three places: the sale's status, the arguments recorded by the script and the program's
// log.
class ComissaoTest : public TVendaDestinoTest {
protected:
    TTempFolder ferramentas;

    void SetUp() override
    {
        // The base set-up has to come first because it logs the operator in and seeds the
        // parameters. It also creates the business object before parameter 125 is changed, so a
        // test must call Ferramenta or NovoBLL for the folder to take effect.
        TVendaDestinoTest::SetUp();
        usuarioLogado->Senha = kSenha;
        // The log sits beside the test program and is shared by the tests, so it is emptied to
        // keep earlier messages out of the checks.
        WriteFileBytes(Log(), "");
        Parametro(125, ferramentas.Path());
        TTestDatabases::Exec(db.Local(), "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (5, 3, 90, 'V');");
    }

    static std::string Log() { return ProgramFolder() + ProgramName() + ".Log"; }
    static std::string LerLog() { return ReadFileBytes(Log()); }
    std::string Argumentos() const
    {
        // The script creates this file when it records its first argument, so a missing file means
        // that the tool was not started.
        return FileExists(ferramentas.File("args.txt")) ? ReadFileBytes(ferramentas.File("args.txt")) : "<não rodou>";
    }
    void Parametro(int id, const std::string& valor)
    {
        ICommandPtr cmd = db.BackOffice().CreateCommand();
        // Only updates, so the parameter's row has to exist already. A business object made
        // earlier keeps the value it read.
        cmd->SetCommandText("UPDATE PARAMETRO SET M6_VALOR = :V WHERE M6_ID = " + std::to_string(id));
        cmd->Params().ParamByName("V").SetAsString(valor);
        cmd->ExecuteCommand();
    }
    // The stand-in tool: records each argument in brackets, then runs the
    // given shell body. Written before the business object is made, which
    // is when the tool is looked for.
    void Ferramenta(const std::string& corpo, bool executavel = true)
    {
        // Removes the record of an earlier script, so that Argumentos() speaks only of the tool
        // written now. Runs of the same script add to one file.
        DeleteFile(ferramentas.File("args.txt"));
        const std::string caminho = ferramentas.File("ruvidir.exe");
        WriteFileBytes(caminho, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" +
                                    ferramentas.File("args.txt") + "'; done\n" + corpo + "\n");
        chmod(caminho.c_str(), executavel ? 0755 : 0644);
        // Replaces the business object, which also drops settings made on the old one, such as
        // TempoLimiteComissaoMs.
        NovoBLL();
    }
    int Status(int nvenda)
    {
        return Conta(db.Local(), "select STCOD from VEND where NVENDA = " + std::to_string(nvenda));
    }
};

TEST_F(ComissaoTest, AnswerWithoutTheWordInCapitalsIsASuccess)
{
    struct Caso {
        const char* corpo;
        int status;
        const char* log;  // empty: nothing logged
    } casos[] = {
        {"echo 'Comissao gerada'", 95, ""},
        {"", 95, ""},
        {"echo 'erro em minusculas' >&2", 95, ""},
        {"echo 'ERRO: vendedor sem comissao' >&2", 90,
         "Erro ao gerar comissão para venda 5: \" ERRO: vendedor sem comissao\n \""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo);
        // A successful case leaves the sale at 95, where no further commission is run. It is put
        // back to 90 so that each answer is tried on a posted sale.
        TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = 90;");
        WriteFileBytes(Log(), "");
        Ferramenta(c.corpo);
        bll->GerarComissao(5, 3);
        EXPECT_EQ(Status(5), c.status);
        // The order is fixed: operator, password, the word COMISSAO, terminal, sale. The brackets
        // would show a password split into several arguments.
        EXPECT_EQ(Argumentos(), std::string("[ANA]\n[") + kSenha + "]\n[COMISSAO]\n[3]\n[5]\n");
        if (*c.log) EXPECT_NE(LerLog().find(c.log), std::string::npos) << LerLog();
        else
            EXPECT_EQ(LerLog(), "");
    }
}

TEST_F(ComissaoTest, AToolThatCannotRunOrDoesNotEndIsAFailedCommission)
{
    // The file exists and is found when the object is created, but it lacks the execute
    // permission, so the failure comes when it is started.
    Ferramenta("echo ok", false);
    bll->GerarComissao(5, 3);
    EXPECT_EQ(Status(5), 90);
    EXPECT_NE(LerLog().find("Erro ao gerar comissão para venda 5: \" ERRO Não foi possível executar"),
              std::string::npos)
        << LerLog();

    WriteFileBytes(Log(), "");
    Ferramenta("sleep 20; echo tarde");
    // Set after Ferramenta, which makes a new business object. At 300 ms against a sleep of 20
    // seconds, the run is given up long before the script could answer.
    bll->TempoLimiteComissaoMs = 300;
    bll->GerarComissao(5, 3);
    EXPECT_EQ(Status(5), 90);
    EXPECT_NE(LerLog().find("Erro ao gerar comissão para venda 5: \" ERRO "), std::string::npos) << LerLog();
}

TEST_F(ComissaoTest, PasswordEchoedByTheToolIsNotLogged)
{
    // $2 is the script's second argument, the password, so the tool's error message contains it.
    // The log must show *** in its place and keep the rest of the message.
    Ferramenta("echo \"ERRO senha $2 recusada\"");
    bll->GerarComissao(5, 3);
    EXPECT_EQ(Status(5), 90);
    EXPECT_EQ(LerLog().find(kSenha), std::string::npos) << LerLog();
    EXPECT_NE(LerLog().find("ERRO senha *** recusada"), std::string::npos) << LerLog();
}

TEST_F(ComissaoTest, SwitchedOffOrNotPostedSalesAreLeftAlone)
{
    for (const char* valor : {"NAOCONTROLA", "naoControla"}) {
        // Set before Ferramenta because the value is read when the business object is created. The
        // two spellings show that upper and lower case are treated alike.
        Parametro(73, valor);
        Ferramenta("echo ok");
        bll->GerarComissao(5, 3);
        EXPECT_EQ(Status(5), 90) << valor;
        EXPECT_EQ(Argumentos(), "<não rodou>");
        // Switched off, every posted sale stays at 90 for good: the pending
        // run does not read them one by one for nothing.
        const int64_t lidas = TTestDatabases::LinhasLidas(db.Local(), "VEND");
        bll->GerarComicoesPendentes();
        EXPECT_EQ(TTestDatabases::LinhasLidas(db.Local(), "VEND"), lidas) << valor;
        EXPECT_EQ(Argumentos(), "<não rodou>");
    }
    Parametro(73, "");
    // Now the sales themselves keep the tool from running: 6 already has its commission, 7 is
    // cancelled and 99 does not exist.
    TTestDatabases::Exec(db.Local(), "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (6, 3, 95, 'V');"
                                     "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (7, 3, 60, '*');");
    Ferramenta("echo ok");
    bll->GerarComissao(6, 3);
    bll->GerarComissao(7, 3);
    bll->GerarComissao(99, 3);
    EXPECT_EQ(Argumentos(), "<não rodou>");
    EXPECT_EQ(Status(7), 60);
}

TEST_F(ComissaoTest, MissingToolLeavesThePathEmptyAndEveryCommissionLogsItsError)
{
    NovoBLL();  // no tool in the folder
    // The path is left empty when the file is not there, which is why the later error message
    // shows nothing between its two spaces.
    EXPECT_EQ(bll->RUVIdir(), "");
    EXPECT_NE(LerLog().find("Arquivo " + ferramentas.Path() +
                            "ruvidir.exe não localizado, configure o parâmetro "
                            "125 no KIVO-Corp"),
              std::string::npos)
        << LerLog();
    bll->GerarComissao(5, 3);
    EXPECT_EQ(Status(5), 90);
    EXPECT_NE(LerLog().find("Erro ao gerar comissão para venda 5: \" ERRO Arquivo  não encontrado \""),
              std::string::npos)
        << LerLog();

    // The pending run does nothing at all without a tool.
    WriteFileBytes(Log(), "");
    bll->GerarComicoesPendentes();
    EXPECT_EQ(LerLog(), "");
}

TEST_F(ComissaoTest, PendingCommissionsRunForPostedLiveSales)
{
    TTestDatabases::Exec(db.Local(), "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (6, 3, 90, 'V');"
                                     "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (7, 3, 90, '*');"
                                     "INSERT INTO VEND (NVENDA, NCAIXA, STCOD, SITREG) VALUES (8, 3, 40, 'V');");
    Ferramenta("echo ok");
    bll->GerarComicoesPendentes();
    // Sales 5 and 6 move to 95. Sale 7 is at 90 but cancelled, and sale 8 has not been posted, so
    // both keep their status.
    EXPECT_EQ(Linhas(db.Local(), "select NVENDA, STCOD from VEND order by NVENDA"), "5;95;|6;95;|7;90;|8;40;|");
    EXPECT_EQ(Conta(db.Local(), "select count(*) from VEND where STCOD = 95"), 2);
    // Holds the arguments of both runs, one after the other. The checks look for each sale
    // separately and so do not depend on which ran first.
    const std::string args = Argumentos();
    EXPECT_NE(args.find("[3]\n[5]\n"), std::string::npos) << args;
    EXPECT_NE(args.find("[3]\n[6]\n"), std::string::npos) << args;
    EXPECT_EQ(args.find("[7]\n"), std::string::npos) << args;
}

}  // namespace
