// Installations given a terminal number another one had. A terminal
// replaced for good: the new installation numbers its sales past every sale
// posted under that number and posts them all. Two installations given the
// same number at once: the second is warned by the set-up, which takes the
// number only when told to, and at every start; each sale either opens takes
// a number the back office does not hold yet, so both post everything. A
// sale that meets another one's under its numbers all the same is never
// posted over it: it stays pending, is listed at every start and by the
// set-up's check, and no row of the other installation changes.

#include "platform/uFiles.h"
#include "platform/uIniFiles.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/crash/uTerminalNoServidor.h"
#include "tests/support/uTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Identidade(const std::string& pasta)
{
    return TMemIniFile(pasta + "KIVOSat.ini").ReadString("INSTALACAO", "IDENTIDADE", "");
}

// What the back office and the month's archive hold of terminal 1, row by
// row, to compare before and after.
std::string DoCaixa1(TRetaguardaNoServidor& retaguarda)
{
    TBanco ret(retaguarda.Conexao());
    std::string s;
    for (const char* sql :
         {"select NVENDA, CHAVE_ACESSO, VALTOTAL, SITREG, STCOD, C2_INSTALACAO from VEND where NCAIXA = 1 order by 1",
          "select NVENDA, SEQ, CODPROD, QTDE from VENPR where NCAIXA = 1 order by 1, 2",
          "select NVENDA, SEQ, CARCOD, VALOR from VENTP where NCAIXA = 1 order by 1, 2",
          "select NVENDA, SEQ, H6_LOTE, H6_QTD from VENPRLOTE where NCAIXA = 1 order by 1, 2",
          "select PROCOD, PROSAI from CADPRO order by 1", "select count(*) from DUPREC"}) {
        for (const auto& row : ret.Linhas(sql).Rows) {
            for (const auto& v : row) s += (v.IsNull() ? "null" : v.AsString()) + ";";
            s += "|";
        }
        s += "#";
    }
    TBanco arq(retaguarda.ArquivoMensal());
    for (const auto& row :
         arq.Linhas("select NVENDA, FILENAME, ARQUIVO from VEND_ARQUIVOS where NCAIXA = 1 order by ID").Rows)
        s += row[0].AsString() + ";" + row[1].AsString() + ";" + row[2].AsString() + "|";
    return s;
}

std::string Driver() { return TestPath("KIVO_CRASH_DRIVER"); }

// Sells pVendas sales on an installation and expects every one posted.
void VenderTodas(const std::string& pasta, int pVendas, const std::string& pEsperado = "")
{
    TResultadoPiloto v = RodarPiloto({Driver(), "vender", pasta, std::to_string(pVendas)}, 0, 300);
    ASSERT_EQ(v.Saida, 0) << v.Texto;
    EXPECT_NE(v.Texto.find("FALHAS 0\n"), std::string::npos) << v.Texto;
    if (!pEsperado.empty()) {
        EXPECT_NE(v.Texto.find(pEsperado), std::string::npos) << v.Texto;
    }
}

// "NVENDA:installation;" of terminal 1's sales in the back office, by number.
std::string VendasDoCaixa1(TRetaguardaNoServidor& retaguarda)
{
    TBanco ret(retaguarda.Conexao());
    std::string s;
    for (const auto& r : ret.Linhas("select NVENDA, C2_INSTALACAO from VEND where NCAIXA = 1 order by 1").Rows)
        s += r[0].AsString() + ":" + r[1].AsString() + ";";
    return s;
}

int NaoEnviadas(const std::string& pasta)
{
    TBanco local(pasta + "LOCAL.FDB");
    return int(local.Numero("select count(*) from VEND where coalesce(STATUS_ENVIADO, 0) <> 1"));
}

TEST(CaixaRepetido, AReplacedTerminalNumbersItsSalesPastThoseAlreadyPostedAndPostsThemAll)
{
    std::string motivo;
    if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    std::signal(SIGPIPE, SIG_IGN);
    TRetaguardaNoServidor retaguarda;
    const std::string antiga = retaguarda.NovaInstalacao("antiga"), nova = retaguarda.NovaInstalacao("nova");
    ASSERT_EQ(retaguarda.Configurar(retaguarda.Argumentos(antiga, 1)).exitCode, 0);
    VenderTodas(antiga, 3);
    const std::string idAntiga = Identidade(antiga);

    // The old terminal is gone: the technician frees its number.
    {
        TBanco ret(retaguarda.Conexao());
        ret.c->Execute("update CAIXAPDV set H4_INSTALACAO = null where NRCAIXA = 1");
    }
    const TProcessResult r = retaguarda.Configurar(retaguarda.Argumentos(nova, 1));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("A próxima venda deste caixa terá o número 4 (a última enviada com o número do caixa 1"
                            " é a 3)."),
              std::string::npos)
        << r.output;

    // A sale whose files reached the month's archive and whose posting did
    // not counts as well; the set-up run again says so.
    {
        TBanco arq(retaguarda.ArquivoMensal());
        arq.c->Execute("insert into VEND_ARQUIVOS (ID, TIPCOD, DATA, HORA, ARQUIVO, NVENDA, NCAIXA, FILENAME) values"
                       " (900, 1, current_date, current_time, 'x', 7, 1, 'AD7.xml')");
    }
    const TProcessResult again = retaguarda.Configurar(retaguarda.Argumentos(nova, 1));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("A próxima venda deste caixa terá o número 8 (a última enviada com o número do caixa"
                                " 1 é a 7)."),
              std::string::npos)
        << again.output;

    VenderTodas(nova, 2);
    const std::string idNova = Identidade(nova);
    EXPECT_EQ(VendasDoCaixa1(retaguarda),
              "1:" + idAntiga + ";2:" + idAntiga + ";3:" + idAntiga + ";8:" + idNova + ";9:" + idNova + ";");
    EXPECT_EQ(NaoEnviadas(nova), 0);
    const TProcessResult v =
        RunProcess({TestPath("KIVO_TERMINAL_SETUP"), "--verificar", "--pasta", nova}, "", std::chrono::minutes(1));
    EXPECT_EQ(v.exitCode, 0) << v.output;
}

TEST(CaixaRepetido, TwoInstallationsWithOneNumberBothPostEverythingAndNeitherReplacesTheOther)
{
    std::string motivo;
    if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    std::signal(SIGPIPE, SIG_IGN);
    TRetaguardaNoServidor retaguarda;
    const std::string primeira = retaguarda.NovaInstalacao("primeira"), segunda = retaguarda.NovaInstalacao("segunda");
    {
        // The second one was another terminal so far.
        TBanco local(segunda + "LOCAL.FDB");
        local.c->Execute("update CONFIGURACAO set NRCAIXA = 7");
    }

    const TProcessResult r1 = retaguarda.Configurar(retaguarda.Argumentos(primeira, 1));
    ASSERT_EQ(r1.exitCode, 0) << r1.output;
    const std::string idPrimeira = Identidade(primeira);
    ASSERT_FALSE(idPrimeira.empty());
    VenderTodas(primeira, 2);

    // Without being told to, the set-up refuses and changes nothing.
    const std::string iniAntes = ReadFileBytes(segunda + "KIVOSat.ini");
    const TProcessResult recusa = retaguarda.Configurar(retaguarda.Argumentos(segunda, 1));
    EXPECT_EQ(recusa.exitCode, 1) << recusa.output;
    EXPECT_NE(recusa.output.find("O caixa 1 (CAIXA 01) já está em uso pela instalação " + idPrimeira + "."),
              std::string::npos)
        << recusa.output;
    EXPECT_NE(recusa.output.find("Nada foi alterado: escolha outro número de caixa."), std::string::npos)
        << recusa.output;
    EXPECT_EQ(ReadFileBytes(segunda + "KIVOSat.ini"), iniAntes);
    EXPECT_EQ(NumeroDoCaixaLocal(segunda), 7);

    // Told to, it takes the number, numbering past the first one's sales;
    // the row stays the first one's.
    std::vector<std::string> argumentos = retaguarda.Argumentos(segunda, 1);
    argumentos.push_back("--assumir");
    const TProcessResult assumiu = retaguarda.Configurar(argumentos);
    ASSERT_EQ(assumiu.exitCode, 0) << assumiu.output;
    EXPECT_NE(assumiu.output.find("já está em uso pela instalação " + idPrimeira), std::string::npos) << assumiu.output;
    EXPECT_NE(assumiu.output.find("A próxima venda deste caixa terá o número 3"), std::string::npos) << assumiu.output;
    const std::string idSegunda = Identidade(segunda);
    ASSERT_NE(idSegunda, idPrimeira);
    EXPECT_EQ(NumeroDoCaixaLocal(segunda), 1);
    {
        TBanco ret(retaguarda.Conexao());
        EXPECT_EQ(ret.Linhas("select H4_INSTALACAO from CAIXAPDV where NRCAIXA = 1").Rows.at(0).at(0).AsString(),
                  idPrimeira);
    }

    // Both sell in turns: the second starts warned, and each sale opened
    // passes the numbers the other one has posted.
    VenderTodas(segunda, 1,
                "AVISO O caixa número 1 (CAIXA 01) está registrado na retaguarda para outra instalação: " + idPrimeira +
                    ".\rEsta instalação é " + idSegunda + ".");
    {
        TResultadoPiloto maisUma = RodarPiloto({Driver(), "vender", primeira, "1"}, 0, 300);
        EXPECT_NE(maisUma.Texto.find("FALHAS 0\n"), std::string::npos) << maisUma.Texto;
        EXPECT_EQ(maisUma.Texto.find("AVISO"), std::string::npos) << maisUma.Texto;
    }
    VenderTodas(segunda, 1);
    EXPECT_EQ(VendasDoCaixa1(retaguarda), "1:" + idPrimeira + ";2:" + idPrimeira + ";3:" + idSegunda +
                                              ";4:" + idPrimeira + ";5:" + idSegunda + ";");
    EXPECT_EQ(NaoEnviadas(primeira), 0);
    EXPECT_EQ(NaoEnviadas(segunda), 0);

    // Two sales opened at the same moment took one number, and the first
    // installation posted first: the second one's sale 5 is pending, and the
    // back office holds the first one's under its numbers.
    {
        TBanco ret(retaguarda.Conexao());
        ret.c->Execute("update VEND set C2_INSTALACAO = '" + idPrimeira + "', CHAVE_ACESSO = '" + std::string(44, '5') +
                       "' where NCAIXA = 1 and NVENDA = 5");
        TBanco local(segunda + "LOCAL.FDB");
        local.c->Execute("update VEND set STCOD = 40, STATUS_ENVIADO = 0 where NVENDA = 5");
    }
    const std::string antes = DoCaixa1(retaguarda);
    WriteFileBytes(segunda + "kivo-crash-driver.Log", "");
    const std::string listada = "Uma venda deste caixa não pode ser enviada ao KIVO-Corp: a retaguarda já tem, com os"
                                " mesmos números, vendas enviadas por outra instalação, que não são substituídas.\r-"
                                " venda 5 do caixa 1 (na retaguarda: " +
                                idPrimeira + ")\rEsta instalação é " + idSegunda + ".";
    // Every start lists it; posting it again is refused and changes nothing.
    for (int inicio = 1; inicio <= 2; ++inicio) {
        SCOPED_TRACE("start " + std::to_string(inicio));
        TResultadoPiloto p = RodarPiloto({Driver(), "vender-com-reinicios", segunda, "0"}, 0, 300);
        ASSERT_EQ(p.Saida, 0) << p.Texto;
        EXPECT_NE(p.Texto.find("AVISO " + listada), std::string::npos) << p.Texto;
    }
    const std::string recusada = "A venda 5 do caixa 1 não foi enviada ao KIVO-Corp: a retaguarda já tem a venda 5 do"
                                 " caixa 1 enviada por outra instalação (" +
                                 idPrimeira + ") e não a substitui. Esta instalação é " + idSegunda + ".";
    EXPECT_NE(ReadFileBytes(segunda + "kivo-crash-driver.Log").find(recusada), std::string::npos);
    EXPECT_EQ(DoCaixa1(retaguarda), antes) << "no row of the first installation changed";
    EXPECT_EQ(NaoEnviadas(segunda), 1) << "pending for posting";

    // The set-up's check lists it and says the terminal is not ready.
    const TProcessResult v =
        RunProcess({TestPath("KIVO_TERMINAL_SETUP"), "--verificar", "--pasta", segunda}, "", std::chrono::minutes(1));
    EXPECT_EQ(v.exitCode, 1) << v.output;
    EXPECT_NE(v.output.find("- venda 5 do caixa 1 (na retaguarda: " + idPrimeira + ")"), std::string::npos) << v.output;
    EXPECT_NE(v.output.find("O caixa ainda não está pronto: veja acima."), std::string::npos) << v.output;
}

}  // namespace
