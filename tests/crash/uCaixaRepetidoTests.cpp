// Two installations given the same terminal number on one back office: the
// second is warned by the set-up, which takes the number only when told to,
// and at every start. When it posts anyway, no sale of the first is
// replaced: its sale stays pending, and the message (shown and logged)
// names both installations.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/crash/uBancoDeTeste.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/crash/uTerminalNoServidor.h"
#include "tests/support/uTestSupport.h"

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
    for (const auto& row : arq.Linhas("select NVENDA, FILENAME, ARQUIVO from VEND_ARQUIVOS where NCAIXA = 1 order by ID").Rows)
        s += row[0].AsString() + ";" + row[1].AsString() + ";" + row[2].AsString() + "|";
    return s;
}

TEST(CaixaRepetido, TheSecondInstallationIsWarnedAndNeverReplacesTheFirstOnesSales)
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
    TResultadoPiloto vendas = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", primeira, "2"}, 0, 300);
    ASSERT_EQ(vendas.Saida, 0) << vendas.Texto;
    ASSERT_NE(vendas.Texto.find("FALHAS 0\n"), std::string::npos) << vendas.Texto;
    const std::string antes = DoCaixa1(retaguarda);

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

    // Told to, it takes the number; the row stays the first one's.
    std::vector<std::string> argumentos = retaguarda.Argumentos(segunda, 1);
    argumentos.push_back("--assumir");
    const TProcessResult assumiu = retaguarda.Configurar(argumentos);
    ASSERT_EQ(assumiu.exitCode, 0) << assumiu.output;
    EXPECT_NE(assumiu.output.find("já está em uso pela instalação " + idPrimeira), std::string::npos) << assumiu.output;
    const std::string idSegunda = Identidade(segunda);
    ASSERT_NE(idSegunda, idPrimeira);
    EXPECT_EQ(NumeroDoCaixaLocal(segunda), 1);
    {
        TBanco ret(retaguarda.Conexao());
        EXPECT_EQ(ret.Linhas("select H4_INSTALACAO from CAIXAPDV where NRCAIXA = 1").Rows.at(0).at(0).AsString(),
                  idPrimeira);
    }

    // It starts warned, sells, and its first sale, numbered as the first
    // installation's first, is not posted.
    WriteFileBytes(segunda + "kivo-crash-driver.Log", "");
    TResultadoPiloto segundaVende = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", segunda, "1"}, 0, 300);
    ASSERT_EQ(segundaVende.Saida, 0) << segundaVende.Texto;
    EXPECT_NE(segundaVende.Texto.find("AVISO O caixa número 1 (CAIXA 01) está registrado na retaguarda para outra"
                                      " instalação: " + idPrimeira + ".\rEsta instalação é " + idSegunda + "."),
              std::string::npos)
        << segundaVende.Texto;
    const std::string recusada = "A venda 1 do caixa 1 não foi enviada ao KIVO-Corp: a retaguarda já tem a venda 1 do"
                                 " caixa 1 enviada por outra instalação (" + idPrimeira +
                                 ") e não a substitui. Esta instalação é " + idSegunda + ".";
    EXPECT_NE(segundaVende.Texto.find("FALHA venda 1: " + recusada), std::string::npos) << segundaVende.Texto;
    EXPECT_NE(segundaVende.Texto.find("FALHAS 1\n"), std::string::npos) << segundaVende.Texto;
    EXPECT_NE(ReadFileBytes(segunda + "kivo-crash-driver.Log").find(recusada), std::string::npos);

    EXPECT_EQ(DoCaixa1(retaguarda), antes) << "no row of the first installation changed";
    TBanco local(segunda + "LOCAL.FDB");
    EXPECT_EQ(local.Numero("select count(*) from VEND where NVENDA = 1 and STCOD >= 40 and STCOD < 90 and"
                           " coalesce(STATUS_ENVIADO, 0) = 0"),
              1)
        << "pending for posting";

    // The first installation goes on posting its own sales.
    TResultadoPiloto maisUma = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", primeira, "1"}, 0, 300);
    EXPECT_NE(maisUma.Texto.find("FALHAS 0\n"), std::string::npos) << maisUma.Texto;
    EXPECT_EQ(maisUma.Texto.find("AVISO"), std::string::npos) << maisUma.Texto;
}

}  // namespace
