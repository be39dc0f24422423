// The program stopped (SIGKILL) at every point of selling, posting,
// fetching an order and cancelling where a power cut can fall between two
// writes, then started again: nothing is lost, doubled or stuck.
//
// The driver (tools/crashdrive) walks the road on a demo installation with
// the SAT simulator and announces each point; the test stops it exactly at
// point k, runs what the next start runs (the back office settled, the
// sale being issued or cancelled recovered, pending sales posted), and
// checks the invariants on the databases and on the simulator's state.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "tools/demo/uInstalacaoDemo.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/support/uTestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// More than the road announces; the cases past its end are skipped.
constexpr int kMaxPassos = 64;

class ParadasTest : public ::testing::TestWithParam<int> {
public:
    static void SetUpTestSuite()
    {
        std::signal(SIGPIPE, SIG_IGN);
        if (TestPath("KIVO_CRASH_DRIVER").empty()) return;
        pastas = new TTempFolder();
        modelo = pastas->File("modelo") + "/";
        TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "preparar", modelo}, 0);
        ASSERT_EQ(p.Saida, 0) << p.Texto;
        // The whole road once, to count its points (and to see it end).
        const std::string inteira = Copia("inteira");
        TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "percorrer", inteira}, 0);
        ASSERT_EQ(r.Saida, 0) << r.Texto;
        nomes = new std::vector<std::string>(r.Nomes);
        ASSERT_LT(int(nomes->size()), kMaxPassos) << "raise kMaxPassos";
    }
    static void TearDownTestSuite()
    {
        delete nomes;
        nomes = nullptr;
        delete pastas;
        pastas = nullptr;
    }

protected:
    static std::string Copia(const std::string& nome)
    {
        const std::string destino = pastas->File(nome) + "/";
        fs::copy(modelo, destino, fs::copy_options::recursive);
        EscreverIniDemo(destino);
        return destino;
    }

    // Every invariant of the installation after the restart.
    void Conferir(const std::string& pasta, const std::string& onde)
    {
        SCOPED_TRACE(onde);
        TBanco local(pasta + "LOCAL.FDB");
        TBanco ret(pasta + "ZIRADODU.FDB");

        // One CF-e per sale: every coupon the simulator issued is a success
        // in the journal, no sale has two.
        long long sucessos = 0;
        std::map<std::string, int> porVenda;
        TDataPacket log = local.Linhas("select NVENDA, FUNCAO, RESPOSTA from SATLOG where FUNCAO in"
                                       " ('EnviarDadosVenda', 'CancelarUltimaVenda') and RESPOSTA is not null");
        for (const auto& l : log.Rows) {
            const std::string codigo = CampoDaResposta(l[2].AsString(), 2);
            if (codigo != "06000" && codigo != "07000") continue;
            ++sucessos;
            EXPECT_EQ(++porVenda[l[0].AsString() + codigo], 1) << "venda " << l[0].AsString() << " " << codigo;
        }
        EXPECT_EQ(CuponsDoSimulador(pasta), sucessos) << "cupons do equipamento x sucessos no diário";

        // Every issued sale posted, as it stands locally; nothing else.
        TDataPacket vendas =
            local.Linhas("select NVENDA, STCOD, SITREG, coalesce(STATUS_ENVIADO, 0), C2_PEDNUM from VEND");
        std::set<int> emitidas;
        int vendaDoPedido = 0;
        std::string sitRegDoPedido;
        for (const auto& v : vendas.Rows) {
            const int n = v[0].AsInteger(), stcod = v[1].AsInteger();
            const std::string sitreg = v[2].IsNull() ? "" : Trim(v[2].AsString());
            if (!v[4].IsNull() && v[4].AsInteger() == 501) {
                vendaDoPedido = n;
                sitRegDoPedido = sitreg;
            }
            const std::string r = "select count(*) from VEND where NVENDA = " + std::to_string(n);
            if (stcod >= 40) {
                emitidas.insert(n);
                EXPECT_GE(stcod, 90) << "venda " << n << " não enviada";
                EXPECT_EQ(v[3].AsInteger(), 1) << "venda " << n;
                EXPECT_EQ(ret.Numero(r), 1) << "venda " << n;
                EXPECT_EQ(Trim(ret.Linhas("select SITREG from VEND where NVENDA = " + std::to_string(n))
                                   .Rows[0][0]
                                   .AsString()),
                          sitreg);
            } else {
                EXPECT_EQ(ret.Numero(r), 0) << "venda " << n << " não emitida no KIVO-Corp";
            }
        }

        // Stock moved once: what left is what the sales held as finished
        // carry, for every product.
        TDataPacket estoque = ret.Linhas(
            "select p.PROCOD, coalesce(p.PROSAI, 0), (select coalesce(sum(i.QTDE), 0) from VENPR i join VEND v on"
            " v.NVENDA = i.NVENDA and v.NCAIXA = i.NCAIXA where v.SITREG = 'V' and coalesce(i.SITREG, '') <> '*'"
            " and i.CODPROD = p.PROCOD) from CADPRO p");
        for (const auto& e : estoque.Rows)
            EXPECT_NEAR(e[1].AsDouble(), e[2].AsDouble(), 1e-6) << "estoque do produto " << e[0].AsString();

        // The order: used by the sale that holds its items, or still
        // available and in no sale; its reservations given back once.
        TDataPacket pedido = ret.Linhas("select SITUACAO, B5_NVENDA from PEDRES where PEDNUM = 501");
        ASSERT_EQ(pedido.Rows.size(), 1u);
        const std::string situacao = Trim(pedido.Rows[0][0].AsString());
        EXPECT_EQ(local.Numero("select count(*) from VEND_BUSCA"), 0);
        if (situacao == "*") {
            ASSERT_NE(vendaDoPedido, 0) << "pedido usado sem venda";
            EXPECT_EQ(pedido.Rows[0][1].AsInteger(), vendaDoPedido);
            EXPECT_EQ(local.Numero("select count(*) from VENPR where NVENDA = " + std::to_string(vendaDoPedido)), 2);
            EXPECT_EQ(ret.Numero("select PROPEND from CADPRO where PROCOD = 3"), 2);
            EXPECT_EQ(ret.Numero("select PROPEND from CADPRO where PROCOD = 4"), 1);
        } else {
            EXPECT_EQ(situacao, "P");
            if (vendaDoPedido != 0) {
                EXPECT_EQ(local.Numero("select count(*) from VENPR where NVENDA = " + std::to_string(vendaDoPedido)),
                          0);
            }
            EXPECT_EQ(ret.Numero("select PROPEND from CADPRO where PROCOD = 3"), 3);
            EXPECT_EQ(ret.Numero("select PROPEND from CADPRO where PROCOD = 4"), 3);
        }

        // The store credit the order's sale was paid with debited exactly
        // once when the sale was issued, and given back exactly once when
        // it stands cancelled.
        EXPECT_EQ(local.Numero("select count(*) from VEND_ESTORNO"), 0);
        const bool pedidoEmitido = vendaDoPedido != 0 && emitidas.count(vendaDoPedido) > 0;
        const double debitos =
            ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and DV_CLICOD = 2");
        const double creditos =
            ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'C' and DV_CLICOD = 2");
        const double saldo = ret.Numero("select CLICREDITO from CADCLI where CLICOD = 2");
        EXPECT_EQ(debitos, pedidoEmitido ? 1 : 0);
        if (sitRegDoPedido == "*") {
            EXPECT_EQ(creditos, 1);
            EXPECT_NEAR(saldo, 100, 1e-6);
        } else {
            EXPECT_EQ(creditos, 0);
            EXPECT_NEAR(saldo, pedidoEmitido ? 90 : 100, 1e-6);
        }

        // The month's archive opens and holds every posted sale's files.
        if (!emitidas.empty()) {
            TDataPacket mes = local.Linhas("select first 1 DTVENDA from VEND where STCOD >= 40");
            const std::string ym = FormatDateTime("yyyymm", mes.Rows[0][0].AsDateTime());
            TBanco arquivo(pasta + "DBArquivos/DB" + ym + ".FDB");
            for (int n : emitidas)
                EXPECT_EQ(arquivo.Numero("select count(*) from VEND_ARQUIVOS where NVENDA = " + std::to_string(n)),
                          local.Numero("select count(*) from VEND_ARQUIVOS where NVENDA = " + std::to_string(n)))
                    << "arquivos da venda " << n;
        }
    }

    static TTempFolder* pastas;
    static std::string modelo;
    static std::vector<std::string>* nomes;
};

TTempFolder* ParadasTest::pastas = nullptr;
std::string ParadasTest::modelo;
std::vector<std::string>* ParadasTest::nomes = nullptr;

TEST_P(ParadasTest, StoppedAtThisPointAndStartedAgainNothingIsLostDoubledOrStuck)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(nomes);
    const int k = GetParam();
    if (k == 0) {
        // Not stopped at all: the road itself leaves the invariants.
        Conferir(pastas->File("inteira") + "/", "sem parada");
        return;
    }
    if (k > int(nomes->size())) GTEST_SKIP() << "the road has " << nomes->size() << " points";
    const std::string ponto = std::to_string(k) + " " + (*nomes)[size_t(k - 1)];
    const std::string pasta = Copia("parada" + std::to_string(k));

    TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "percorrer", pasta}, k);
    ASSERT_TRUE(p.Parado) << ponto << "\n" << p.Texto;
    TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar", pasta}, 0);
    ASSERT_EQ(r.Saida, 0) << "recuperação depois de " << ponto << ":\n" << r.Texto;
    Conferir(pasta, "parado em " + ponto);
}

INSTANTIATE_TEST_SUITE_P(Pontos, ParadasTest, ::testing::Range(0, kMaxPassos + 1));

}  // namespace
