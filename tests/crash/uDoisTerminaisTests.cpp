// Two terminals on one back office served by a Firebird server, set up by
// the technician's command: each sells, issues and posts a hundred sales at
// the same time as the other. No posting fails, the stock is exact and no
// row is written twice.

#include "platform/uFiles.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/crash/uTerminalNoServidor.h"
#include "tests/support/uTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kVendasPorTerminal = 100;

TEST(DoisTerminais, TwoTerminalsSellAndPostAHundredSalesEachSideBySide)
{
    std::string motivo;
    if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    std::signal(SIGPIPE, SIG_IGN);

    // Each terminal is set up by the technician's command, with a number
    // and a SAT simulator serial of its own.
    TRetaguardaNoServidor retaguarda;
    const std::string t1 = retaguarda.NovaInstalacao("caixa1"), t2 = retaguarda.NovaInstalacao("caixa2");
    int caixa = 0;
    for (const std::string& t : {t1, t2}) {
        const TProcessResult r = retaguarda.Configurar(retaguarda.Argumentos(t, ++caixa));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(
            r.output.find("Caixa " + std::to_string(caixa) + " configurado em " + t.substr(0, t.size() - 1) + "."),
            std::string::npos)
            << r.output;
    }
    EXPECT_NE(ReadFileBytes(t1 + "satsim.ini"), ReadFileBytes(t2 + "satsim.ini"));

    TResultadoPiloto v1, v2;
    std::thread a([&] {
        v1 = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", t1, std::to_string(kVendasPorTerminal)}, 0, 900);
    });
    std::thread b([&] {
        v2 = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", t2, std::to_string(kVendasPorTerminal)}, 0, 900);
    });
    a.join();
    b.join();
    for (const TResultadoPiloto* v : {&v1, &v2}) {
        EXPECT_EQ(v->Saida, 0) << v->Texto;
        EXPECT_NE(v->Texto.find("FALHAS 0\n"), std::string::npos) << v->Texto;
    }

    // Every sale of both terminals posted exactly once.
    for (const std::string& t : {t1, t2}) {
        TBanco local(t + "LOCAL.FDB");
        EXPECT_EQ(local.Numero("select count(*) from VEND where STCOD >= 90 and STATUS_ENVIADO = 1"),
                  kVendasPorTerminal);
    }
    TBanco ret(retaguarda.Conexao());
    EXPECT_EQ(ret.Numero("select count(*) from VEND"), 2 * kVendasPorTerminal);
    EXPECT_EQ(ret.Numero("select count(distinct NCAIXA || '-' || NVENDA) from VEND"), 2 * kVendasPorTerminal);
    EXPECT_EQ(ret.Numero("select count(*) from VENPR"), 4 * kVendasPorTerminal);
    EXPECT_EQ(ret.Numero("select count(*) from VENTP"), 2 * kVendasPorTerminal);
    EXPECT_EQ(
        ret.Numero("select count(*) from (select NVENDA, NCAIXA, SEQ from VENPR group by 1, 2, 3 having count(*) > 1)"),
        0);
    // The stock moved by exactly what was sold.
    TDataPacket estoque = ret.Linhas(
        "select p.PROCOD, coalesce(p.PROSAI, 0), (select coalesce(sum(i.QTDE), 0) from VENPR i where i.CODPROD = p.PROCOD)"
        " from CADPRO p");
    double saiu = 0;
    for (const auto& e : estoque.Rows) {
        EXPECT_NEAR(e[1].AsDouble(), e[2].AsDouble(), 1e-6) << "produto " << e[0].AsString();
        saiu += e[1].AsDouble();
    }
    EXPECT_NEAR(saiu, 3.0 * 2 * kVendasPorTerminal, 1e-6);
    // The month's archive, made by whichever terminal came first, holds each
    // sale's coupon once.
    TBanco arq(retaguarda.ArquivoMensal());
    EXPECT_EQ(arq.Numero("select count(*) from VEND_ARQUIVOS"), 2 * kVendasPorTerminal);
    EXPECT_EQ(arq.Numero("select count(distinct NCAIXA || '-' || NVENDA) from VEND_ARQUIVOS"), 2 * kVendasPorTerminal);
    // Every sale carries the installation that posted it, and the check a
    // technician runs counts each terminal's sales.
    EXPECT_EQ(ret.Numero("select count(distinct C2_INSTALACAO) from VEND"), 2);
    for (const std::string& t : {t1, t2}) {
        const TProcessResult r =
            RunProcess({TestPath("KIVO_TERMINAL_SETUP"), "--verificar", "--pasta", t}, "", std::chrono::minutes(1));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Vendas desta instalação na retaguarda: " + std::to_string(kVendasPorTerminal)),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("Vendas pendentes de envio: 0"), std::string::npos) << r.output;
    }
}

}  // namespace
