// Two terminals on one back office served by a Firebird server: each sells,
// issues and posts a hundred sales at the same time as the other. No posting
// fails, the stock is exact and no row is written twice.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "uBancoDeTeste.h"
#include "uFiles.h"
#include "uPilotoDeParadas.h"
#include "uServidorFirebird.h"
#include "uTestSupport.h"

namespace fs = std::filesystem;

namespace {


constexpr int kVendasPorTerminal = 100;

TEST(DoisTerminais, TwoTerminalsSellAndPostAHundredSalesEachSideBySide)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty()) GTEST_SKIP() << "driver not built";
    if (!TServidorFirebird::Disponivel()) GTEST_SKIP() << "no Firebird server program on this machine";
    std::signal(SIGPIPE, SIG_IGN);

    TTempFolder pastas;
    const std::string t1 = pastas.File("caixa1") + "/", t2 = pastas.File("caixa2") + "/";
    TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "preparar", t1}, 0);
    ASSERT_EQ(p.Saida, 0) << p.Texto;

    TServidorFirebird servidor;
    // The back office the demo set-up made moves to the server; the
    // monthly archives go beside it.
    const std::string banco = servidor.Pasta() + "RETAGUARDA.FDB";
    fs::rename(t1 + "ZIRADODU.FDB", banco);
    ForceDirectories(servidor.Pasta() + "DBArquivos");
    fs::copy(t1, t2, fs::copy_options::recursive);
    // The second terminal's device is another one.
    WriteFileBytes(t2 + "satsim.ini", ReadFileBytes(t2 + "satsim.ini") + "NumeroSerie=900004020\n");
    int caixa = 0;
    for (const std::string& t : {t1, t2}) {
        TResultadoPiloto r =
            RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "terminal", t, servidor.Host(), banco, std::to_string(++caixa)}, 0);
        ASSERT_EQ(r.Saida, 0) << r.Texto;
    }

    TResultadoPiloto v1, v2;
    std::thread a([&] { v1 = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", t1, std::to_string(kVendasPorTerminal)}, 0, 900); });
    std::thread b([&] { v2 = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", t2, std::to_string(kVendasPorTerminal)}, 0, 900); });
    a.join();
    b.join();
    for (const TResultadoPiloto* v : {&v1, &v2}) {
        EXPECT_EQ(v->Saida, 0) << v->Texto;
        EXPECT_NE(v->Texto.find("FALHAS 0\n"), std::string::npos) << v->Texto;
    }

    // Every sale of both terminals posted exactly once.
    for (const std::string& t : {t1, t2}) {
        TBanco local(t + "LOCAL.FDB");
        EXPECT_EQ(local.Numero("select count(*) from VEND where STCOD >= 90 and STATUS_ENVIADO = 1"), kVendasPorTerminal);
    }
    TBanco ret(servidor.Host() + ":" + banco);
    EXPECT_EQ(ret.Numero("select count(*) from VEND"), 2 * kVendasPorTerminal);
    EXPECT_EQ(ret.Numero("select count(distinct NCAIXA || '-' || NVENDA) from VEND"), 2 * kVendasPorTerminal);
    EXPECT_EQ(ret.Numero("select count(*) from VENPR"), 4 * kVendasPorTerminal);
    EXPECT_EQ(ret.Numero("select count(*) from VENTP"), 2 * kVendasPorTerminal);
    EXPECT_EQ(ret.Numero("select count(*) from (select NVENDA, NCAIXA, SEQ from VENPR group by 1, 2, 3 having count(*) > 1)"), 0);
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
    const std::string mes = FormatDateTime("yyyymm", Date());
    TBanco arq(servidor.Host() + ":" + servidor.Pasta() + "DBArquivos/DB" + mes + ".FDB");
    EXPECT_EQ(arq.Numero("select count(*) from VEND_ARQUIVOS"), 2 * kVendasPorTerminal);
    EXPECT_EQ(arq.Numero("select count(distinct NCAIXA || '-' || NVENDA) from VEND_ARQUIVOS"), 2 * kVendasPorTerminal);
}

}  // namespace
