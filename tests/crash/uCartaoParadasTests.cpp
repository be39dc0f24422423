// A card payment stopped (SIGKILL) at every point between the card
// program's approval and the end of the sale, per card client (SiTef,
// PayGo), then started again: the start-up's settlement leaves every
// confirmed card charge behind an issued sale's payment, keeps pending only
// what waits for an unknown fiscal outcome, and never takes the payment or
// the charge away from an issued sale.
//
// The driver (tools/crashdrive, "cartao") pays a sale by card through the
// card-payment proxy, issues it through the SAT simulator and ends it in the
// payment controller's order for its client, announcing each point. The
// card program is the simulator of this process, on the installation's card
// folders: it outlives the stopped program, so its ledger tells what the
// card network holds.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "tools/demo/uInstalacaoDemo.h"
#include "tools/tefsim/uSimuladorTEF.h"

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
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPassos = 24;
constexpr int kSiTef = 1, kPayGo = 3;

using TEstado = TTransacaoSimulada::TEstado;

// The card program for one run of the installation in pPasta.
std::unique_ptr<TSimuladorTEF> ProgramaDeCartao(const std::string& pPasta, int pCliente)
{
    ForceDirectories(pPasta + "tef/req");
    ForceDirectories(pPasta + "tef/resp");
    auto sim = std::make_unique<TSimuladorTEF>(pPasta + "tef/req", pPasta + "tef/resp");
    sim->Padrao("CRT", pCliente == kPayGo ? RoteiroPayGo::Aprovada() : RoteiroSiTef::Aprovada(3));
    sim->Iniciar(5);
    return sim;
}

class CartaoParadasTest : public ::testing::TestWithParam<std::tuple<int, int>> {
public:
    static void SetUpTestSuite()
    {
        std::signal(SIGPIPE, SIG_IGN);
        if (TestPath("KIVO_CRASH_DRIVER").empty()) return;
        pastas = new TTempFolder();
        modelo = pastas->File("modelo") + "/";
        TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "preparar", modelo}, 0);
        ASSERT_EQ(p.Saida, 0) << p.Texto;
        nomes = new std::map<int, std::vector<std::string>>();
        // The whole road once per client, to count its points and to see it
        // end with the charge confirmed.
        for (int cliente : {kSiTef, kPayGo}) {
            const std::string pasta = Copia("inteira" + std::to_string(cliente));
            auto sim = ProgramaDeCartao(pasta, cliente);
            TResultadoPiloto r =
                RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "cartao", pasta, std::to_string(cliente)}, 0);
            sim->Finalizar();
            ASSERT_EQ(r.Saida, 0) << r.Texto;
            ASSERT_LT(int(r.Nomes.size()), kMaxPassos) << "raise kMaxPassos";
            (*nomes)[cliente] = r.Nomes;
            const TLivroTEF livro = sim->Livro();
            ASSERT_EQ(livro.Transacoes.size(), 1u);
            ASSERT_EQ(livro.Transacoes[0].Estado, TTransacaoSimulada::tsConfirmada);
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

    // The invariants after the restart's settlement, on the local database
    // and the card program's ledger.
    static void Conferir(const std::string& pasta, const TLivroTEF& livro)
    {
        TBanco local(pasta + "LOCAL.FDB");
        // Issued: the journal holds the device's success. Unknown: a send
        // whose reply never came (or came empty), for a sale not issued.
        std::set<int> emitidas, desconhecidas;
        for (const auto& l :
             local.Linhas("select NVENDA, RESPOSTA from SATLOG where FUNCAO = 'EnviarDadosVenda'").Rows) {
            const std::string resposta = l[1].IsNull() ? "" : l[1].AsString();
            if (resposta.find("|06000|") != std::string::npos) emitidas.insert(l[0].AsInteger());
            else if (Trim(resposta).empty())
                desconhecidas.insert(l[0].AsInteger());
        }
        for (int n : emitidas) desconhecidas.erase(n);

        std::map<int, int> vendaDoPagamento;
        for (const auto& l : local.Linhas("select VENTP_ID, NVENDA from VENTP").Rows)
            vendaDoPagamento[l[0].AsInteger()] = l[1].AsInteger();
        auto venda = [&](int ventp) {
            auto it = vendaDoPagamento.find(ventp);
            return it == vendaDoPagamento.end() ? 0 : it->second;
        };

        EXPECT_TRUE(livro.Falhas.empty()) << livro.Falhas.front();
        std::map<int, TEstado> cobrancas;
        for (const auto& t : livro.Transacoes) {
            if (t.Operacao != "CRT") continue;
            const int ventp = StrToIntDef(t.Identificacao, 0);
            cobrancas[ventp] = t.Estado;
            const int nvenda = venda(ventp);
            switch (t.Estado) {
            case TTransacaoSimulada::tsConfirmada:
                EXPECT_NE(nvenda, 0) << "cobrança confirmada sem pagamento: " << ventp;
                EXPECT_TRUE(emitidas.count(nvenda)) << "cobrança confirmada de venda não emitida: " << nvenda;
                break;
            case TTransacaoSimulada::tsPendente:
                EXPECT_TRUE(desconhecidas.count(nvenda)) << "cobrança pendente sem desfecho desconhecido: " << ventp;
                break;
            case TTransacaoSimulada::tsDesfeita:
                EXPECT_FALSE(emitidas.count(nvenda)) << "cobrança desfeita de venda emitida: " << nvenda;
                break;
            }
        }
        for (const auto& l : local.Linhas("select W1_VENTP_ID from VENTEF where W1_CONFIRMADO = 'N'").Rows)
            EXPECT_TRUE(desconhecidas.count(venda(l[0].AsInteger())))
                << "transação pendente sem desfecho desconhecido: " << l[0].AsInteger();
        // Every issued sale keeps its card payment, charged.
        for (int n : emitidas) {
            TDataPacket cartoes =
                local.Linhas("select VENTP_ID from VENTP where CARCOD = 3 and NVENDA = " + std::to_string(n));
            ASSERT_EQ(cartoes.Rows.size(), 1u) << "venda emitida " << n << " sem o pagamento em cartão";
            const int ventp = cartoes.Rows[0][0].AsInteger();
            ASSERT_TRUE(cobrancas.count(ventp)) << "pagamento sem cobrança: " << ventp;
            EXPECT_EQ(cobrancas[ventp], TTransacaoSimulada::tsConfirmada) << "venda emitida " << n;
        }
        // A charge undone has no payment left behind it in an open sale.
        for (const auto& [ventp, estado] : cobrancas)
            if (estado == TTransacaoSimulada::tsDesfeita) {
                EXPECT_EQ(venda(ventp), 0) << "pagamento " << ventp;
            }
    }

    static TTempFolder* pastas;
    static std::string modelo;
    static std::map<int, std::vector<std::string>>* nomes;
};

TTempFolder* CartaoParadasTest::pastas = nullptr;
std::string CartaoParadasTest::modelo;
std::map<int, std::vector<std::string>>* CartaoParadasTest::nomes = nullptr;

TEST_P(CartaoParadasTest, StoppedAtThisPointTheSettlementKeepsChargesAndSalesTogether)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(nomes);
    const auto [cliente, k] = GetParam();
    const std::vector<std::string>& pontos = (*nomes)[cliente];
    if (k > int(pontos.size())) GTEST_SKIP() << "the road has " << pontos.size() << " points";
    const std::string ponto = std::to_string(k) + " " + pontos[size_t(k - 1)];
    SCOPED_TRACE("parado em " + ponto);
    const std::string pasta = Copia("cliente" + std::to_string(cliente) + "-parada" + std::to_string(k));
    auto sim = ProgramaDeCartao(pasta, cliente);

    TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "cartao", pasta, std::to_string(cliente)}, k);
    ASSERT_TRUE(p.Parado) << p.Texto;
    TResultadoPiloto r =
        RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar-cartao", pasta, std::to_string(cliente)}, 0);
    sim->Finalizar();
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    Conferir(pasta, sim->Livro());
}

INSTANTIATE_TEST_SUITE_P(Pontos, CartaoParadasTest,
                         ::testing::Combine(::testing::Values(kSiTef, kPayGo), ::testing::Range(1, kMaxPassos)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) == kPayGo ? "PayGo_" : "SiTef_") +
                                    std::to_string(std::get<1>(i.param));
                         });

}  // namespace
