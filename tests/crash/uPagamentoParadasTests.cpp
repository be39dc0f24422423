// The payment road stopped (SIGKILL) at every point from the confirmation
// to the credit debit, then started again: the sale is issued once,
// finished once, debited once and posted, or not issued at all with nothing
// of it written. The card clients' own stops between approval and
// confirmation are the card crash test's.
//
// The driver (tools/crashdrive, "pagamento") sells to the credit customer,
// takes store credit and the rest in cash on the payment controller and
// confirms; "recuperar-pagamento" is the restart: the
// start-up's settlements, the pending sale taken back to its payment screen
// and the later steps of an issued sale run again where they did not
// happen, then the posting.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "tools/demo/uInstalacaoDemo.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/support/uTestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPassos = 24;
// The driver's way of paying: cash (card client 0).
const std::string kDinheiro = "0";

class PagamentoParadasTest : public ::testing::TestWithParam<int> {
public:
    static void SetUpTestSuite()
    {
        std::signal(SIGPIPE, SIG_IGN);
        if (TestPath("KIVO_CRASH_DRIVER").empty()) return;
        pastas = new TTempFolder();
        modelo = pastas->File("modelo") + "/";
        TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "preparar", modelo}, 0);
        ASSERT_EQ(p.Saida, 0) << p.Texto;
        // The whole road once: its points, and the sale issued and debited
        // at its end.
        const std::string pasta = Copia("inteira");
        TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "pagamento", pasta, kDinheiro}, 0);
        ASSERT_EQ(r.Saida, 0) << r.Texto;
        ASSERT_NE(r.Texto.find("STATUS 50"), std::string::npos) << r.Texto;
        // The road archived both files of the coupon.
        ASSERT_EQ(TBanco(pasta + "LOCAL.FDB").Numero("select count(*) from VEND_ARQUIVOS"), 2) << r.Texto;
        ASSERT_LT(int(r.Nomes.size()), kMaxPassos) << "raise kMaxPassos";
        nomes = new std::vector<std::string>(r.Nomes);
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

    static void Conferir(const std::string& pasta)
    {
        TBanco local(pasta + "LOCAL.FDB");
        TBanco ret(pasta + "ZIRADODU.FDB");

        // One CF-e: every coupon the simulator signed is the journal's one
        // success for the sale.
        TDataPacket log = local.Linhas("select NVENDA, RESPOSTA from SATLOG where FUNCAO = 'EnviarDadosVenda'"
                                       " and RESPOSTA is not null");
        std::map<int, int> sucessos;
        for (const auto& l : log.Rows)
            if (CampoDaResposta(l[1].AsString(), 2) == "06000") ++sucessos[l[0].AsInteger()];
        long long total = 0;
        for (const auto& [n, q] : sucessos) {
            EXPECT_EQ(q, 1) << "venda " << n;
            total += q;
        }
        EXPECT_EQ(CuponsDoSimulador(pasta), total) << "cupons do equipamento x sucessos no diário";

        TDataPacket vendas =
            local.Linhas("select NVENDA, STCOD, coalesce(STATUS_ENVIADO, 0) from VEND where CODCLIE = 2");
        ASSERT_LE(vendas.Rows.size(), 1u);
        if (vendas.Rows.empty()) {
            // Stopped before the sale was written: nothing of it anywhere.
            EXPECT_EQ(total, 0);
            EXPECT_EQ(ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and DV_CLICOD = 2"), 0);
            EXPECT_NEAR(ret.Numero("select CLICREDITO from CADCLI where CLICOD = 2"), 100, 1e-6);
            return;
        }
        const int n = vendas.Rows[0][0].AsInteger(), stcod = vendas.Rows[0][1].AsInteger();
        const bool emitida = sucessos.count(n) > 0;
        const std::string venda = std::to_string(n);
        const double movimentos =
            local.Numero("select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO like 'VENDA N%MERO " + venda + "'");
        const double debitos =
            ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and DV_CLICOD = 2");
        const double saldo = ret.Numero("select CLICREDITO from CADCLI where CLICOD = 2");
        if (emitida) {
            EXPECT_GE(stcod, 90) << "emitida e não enviada";
            EXPECT_EQ(vendas.Rows[0][2].AsInteger(), 1);
            EXPECT_EQ(movimentos, 2) << "uma finalização: um movimento por pagamento";
            EXPECT_EQ(debitos, 1) << "um débito do crédito";
            EXPECT_NEAR(saldo, 90, 1e-6);
            EXPECT_EQ(local.Numero("select count(*) from VEND_ARQUIVOS where NVENDA = " + venda), 2);
            EXPECT_EQ(ret.Numero("select count(*) from VEND where NVENDA = " + venda), 1);
        } else {
            EXPECT_LT(stcod, 40);
            EXPECT_EQ(movimentos, 0);
            EXPECT_EQ(debitos, 0);
            EXPECT_NEAR(saldo, 100, 1e-6);
            EXPECT_EQ(ret.Numero("select count(*) from VEND where NVENDA = " + venda), 0);
        }
    }

    static TTempFolder* pastas;
    static std::string modelo;
    static std::vector<std::string>* nomes;
};

TTempFolder* PagamentoParadasTest::pastas = nullptr;
std::string PagamentoParadasTest::modelo;
std::vector<std::string>* PagamentoParadasTest::nomes = nullptr;

TEST_P(PagamentoParadasTest, StoppedAtThisPointTheSaleIsIssuedFinishedAndDebitedOnceOrNotAtAll)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(nomes);
    const int k = GetParam();
    const std::vector<std::string>& pontos = *nomes;
    if (k > int(pontos.size())) GTEST_SKIP() << "the road has " << pontos.size() << " points";
    const std::string ponto = std::to_string(k) + " " + pontos[size_t(k - 1)];
    SCOPED_TRACE("parado em " + ponto);
    const std::string pasta = Copia("parada" + std::to_string(k));
    TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "pagamento", pasta, kDinheiro}, k);
    ASSERT_TRUE(p.Parado) << p.Texto;
    TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar-pagamento", pasta, kDinheiro}, 0);
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    Conferir(pasta);
}

INSTANTIATE_TEST_SUITE_P(Pontos, PagamentoParadasTest, ::testing::Range(1, kMaxPassos),
                         [](const auto& i) { return "Dinheiro_" + std::to_string(i.param); });

}  // namespace
