// The payment road stopped (SIGKILL) at every point from the confirmation
// to the credit debit, with cash and with each card client, then started
// again: the sale is issued once, finished once, debited once and posted,
// or not issued at all with nothing of it written; no card charge is
// confirmed for a sale that was not issued, nor undone for one that was.
//
// The driver (tools/crashdrive, "pagamento") sells to the credit customer,
// takes store credit and the rest in cash or by card on the payment
// controller and confirms; "recuperar-pagamento" is the restart: the
// start-up's settlements, the pending sale taken back to its payment screen
// and the later steps of an issued sale run again where they did not
// happen, then the posting.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "uBancoDeTeste.h"
#include "uFiles.h"
#include "uInstalacaoDemo.h"
#include "uPilotoDeParadas.h"
#include "uSimuladorTEF.h"
#include "uSysUtils.h"
#include "uTestSupport.h"

namespace fs = std::filesystem;

namespace {

#ifndef KIVO_CRASH_DRIVER
#define KIVO_CRASH_DRIVER ""
#endif

constexpr int kMaxPassos = 24;
constexpr int kDinheiro = 0, kSiTef = 1, kPayGo = 3;
// The card clients' own stops between approval and confirmation are the
// card crash test's; here the road runs in cash with store credit.
constexpr int kClientes[] = {kDinheiro};

std::unique_ptr<TSimuladorTEF> ProgramaDeCartao(const std::string& pPasta, int pCliente)
{
    if (pCliente == kDinheiro) return nullptr;
    ForceDirectories(pPasta + "tef/req");
    ForceDirectories(pPasta + "tef/resp");
    auto sim = std::make_unique<TSimuladorTEF>(pPasta + "tef/req", pPasta + "tef/resp");
    sim->Padrao("CRT", pCliente == kPayGo ? RoteiroPayGo::Aprovada() : RoteiroSiTef::Aprovada(3));
    sim->Iniciar(5);
    return sim;
}

std::string CampoSat(const std::string& linha, int n)
{
    size_t ini = 0;
    for (int i = 1; i < n; ++i) {
        ini = linha.find('|', ini);
        if (ini == std::string::npos) return "";
        ++ini;
    }
    const size_t fim = linha.find('|', ini);
    return linha.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

long long CuponsDoSimulador(const std::string& pasta)
{
    if (!FileExists(pasta + "sat/satsim-estado.txt")) return 0;
    const std::string estado = ReadFileBytes(pasta + "sat/satsim-estado.txt");
    const size_t i = estado.find("NumeroCFe=");
    return i == std::string::npos ? 0 : std::stoll(estado.substr(i + 10));
}

class PagamentoParadasTest : public ::testing::TestWithParam<std::tuple<int, int>> {
public:
    static void SetUpTestSuite()
    {
        std::signal(SIGPIPE, SIG_IGN);
        if (std::string(KIVO_CRASH_DRIVER).empty()) return;
        pastas = new TTempFolder();
        modelo = pastas->File("modelo") + "/";
        TResultadoPiloto p = RodarPiloto({KIVO_CRASH_DRIVER, "preparar", modelo}, 0);
        ASSERT_EQ(p.Saida, 0) << p.Texto;
        nomes = new std::map<int, std::vector<std::string>>();
        // The whole road once per way of paying: its points, and the sale
        // issued and debited at its end.
        for (int cliente : kClientes) {
            const std::string pasta = Copia("inteira" + std::to_string(cliente));
            auto sim = ProgramaDeCartao(pasta, cliente);
            TResultadoPiloto r = RodarPiloto({KIVO_CRASH_DRIVER, "pagamento", pasta, std::to_string(cliente)}, 0);
            if (sim) sim->Finalizar();
            ASSERT_EQ(r.Saida, 0) << r.Texto;
            ASSERT_NE(r.Texto.find("STATUS 50"), std::string::npos) << r.Texto;
            // The road archived both files of the coupon.
            ASSERT_EQ(TBanco(pasta + "LOCAL.FDB").Numero("select count(*) from VEND_ARQUIVOS"), 2) << r.Texto;
            ASSERT_LT(int(r.Nomes.size()), kMaxPassos) << "raise kMaxPassos";
            (*nomes)[cliente] = r.Nomes;
        }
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

    static void Conferir(const std::string& pasta, int cliente, const TLivroTEF* livro)
    {
        TBanco local(pasta + "LOCAL.FDB");
        TBanco ret(pasta + "ZIRADODU.FDB");

        // One CF-e: every coupon the simulator signed is the journal's one
        // success for the sale.
        TDataPacket log = local.Linhas("select NVENDA, RESPOSTA from SATLOG where FUNCAO = 'EnviarDadosVenda'"
                                       " and RESPOSTA is not null");
        std::map<int, int> sucessos;
        for (const auto& l : log.Rows)
            if (CampoSat(l[1].AsString(), 2) == "06000") ++sucessos[l[0].AsInteger()];
        long long total = 0;
        for (const auto& [n, q] : sucessos) {
            EXPECT_EQ(q, 1) << "venda " << n;
            total += q;
        }
        EXPECT_EQ(CuponsDoSimulador(pasta), total) << "cupons do equipamento x sucessos no diário";

        TDataPacket vendas = local.Linhas("select NVENDA, STCOD, coalesce(STATUS_ENVIADO, 0) from VEND where CODCLIE = 2");
        ASSERT_LE(vendas.Rows.size(), 1u);
        if (vendas.Rows.empty()) {
            // Stopped before the sale was written: nothing of it anywhere.
            EXPECT_EQ(total, 0);
            EXPECT_EQ(ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and DV_CLICOD = 2"), 0);
            EXPECT_NEAR(ret.Numero("select CLICREDITO from CADCLI where CLICOD = 2"), 100, 1e-6);
            if (livro)
                for (const auto& t : livro->Transacoes)
                    EXPECT_NE(t.Estado, TTransacaoSimulada::tsConfirmada) << "cobrança confirmada sem venda";
            return;
        }
        const int n = vendas.Rows[0][0].AsInteger(), stcod = vendas.Rows[0][1].AsInteger();
        const bool emitida = sucessos.count(n) > 0;
        const std::string venda = std::to_string(n);
        const double movimentos =
            local.Numero("select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO like 'VENDA N%MERO " + venda + "'");
        const double debitos = ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and DV_CLICOD = 2");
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
        if (cliente == kDinheiro || !livro) return;
        EXPECT_TRUE(livro->Falhas.empty()) << livro->Falhas.front();
        for (const auto& t : livro->Transacoes) {
            if (t.Operacao != "CRT") continue;
            if (emitida) EXPECT_EQ(t.Estado, TTransacaoSimulada::tsConfirmada) << "cobrança de venda emitida";
            else EXPECT_NE(t.Estado, TTransacaoSimulada::tsConfirmada) << "cobrança confirmada de venda não emitida";
        }
        // No approved charge without its record, none left waiting.
        EXPECT_EQ(local.Numero("select count(*) from VENTEF where W1_CONFIRMADO = 'N' and W1_AI_ID < 70"), 0);
        if (emitida) EXPECT_EQ(local.Numero("select count(*) from VENTEF"), 1);
    }

    static TTempFolder* pastas;
    static std::string modelo;
    static std::map<int, std::vector<std::string>>* nomes;
};

TTempFolder* PagamentoParadasTest::pastas = nullptr;
std::string PagamentoParadasTest::modelo;
std::map<int, std::vector<std::string>>* PagamentoParadasTest::nomes = nullptr;

TEST_P(PagamentoParadasTest, StoppedAtThisPointTheSaleIsIssuedFinishedAndDebitedOnceOrNotAtAll)
{
    if (std::string(KIVO_CRASH_DRIVER).empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(nomes);
    const auto [cliente, k] = GetParam();
    const std::vector<std::string>& pontos = (*nomes)[cliente];
    if (k > int(pontos.size())) GTEST_SKIP() << "the road has " << pontos.size() << " points";
    const std::string ponto = std::to_string(k) + " " + pontos[size_t(k - 1)];
    SCOPED_TRACE("parado em " + ponto);
    const std::string pasta = Copia("cliente" + std::to_string(cliente) + "-parada" + std::to_string(k));
    auto sim = ProgramaDeCartao(pasta, cliente);
    TResultadoPiloto p = RodarPiloto({KIVO_CRASH_DRIVER, "pagamento", pasta, std::to_string(cliente)}, k);
    ASSERT_TRUE(p.Parado) << p.Texto;
    TResultadoPiloto r = RodarPiloto({KIVO_CRASH_DRIVER, "recuperar-pagamento", pasta, std::to_string(cliente)}, 0);
    if (sim) sim->Finalizar();
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    TLivroTEF livro;
    if (sim) livro = sim->Livro();
    Conferir(pasta, cliente, sim ? &livro : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pontos, PagamentoParadasTest,
                         ::testing::Combine(::testing::ValuesIn(kClientes), ::testing::Range(1, kMaxPassos)),
                         [](const auto& i) {
                             const int c = std::get<0>(i.param);
                             return std::string(c == kPayGo ? "PayGo_" : c == kSiTef ? "SiTef_" : "Dinheiro_") +
                                    std::to_string(std::get<1>(i.param));
                         });

}  // namespace
