// The program stopped (SIGKILL) anywhere after the fiscal device signed,
// then started as the program starts (the card proxy's settlement, the
// settlement of the sales the device signed, the cashier taking up the
// pending sales): every sale ends settled, whatever was stopped.
//
//   - the payment road with store credit and one or two card payments, per
//     card client, stopped at each of its points;
//   - the cancellation of a posted sale on the cancellation screen, stopped
//     at each of its points;
//   - a stop inside the start-up itself (its settlement and the recovery of
//     the pending sales) after a stop of the road, then a second start;
//   - thirty stops at random moments of runs of sales paid in cash, by card
//     and with store credit, each followed by a start.
//
// The checks are the same for all (uConferenciaVendas.h).

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/crash/uConferenciaVendas.h"
#include "platform/uFiles.h"
#include "tools/demo/uInstalacaoDemo.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tools/tefsim/uSimuladorTEF.h"
#include "tests/support/uTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPassos = 40;
constexpr int kDinheiro = 0, kSiTef = 1, kPayGo = 3;

std::string Driver() { return TestPath("KIVO_CRASH_DRIVER"); }

// The card program for one run of the installation in pPasta (nullptr: a
// road without cards).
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

class TInstalacoes {
public:
    static TInstalacoes& Uma()
    {
        static TInstalacoes i;
        return i;
    }
    bool Pronta() const { return FPronta; }
    std::string Copia(const std::string& nome)
    {
        const std::string destino = FPastas.File(nome) + "/";
        fs::copy(FModelo, destino, fs::copy_options::recursive);
        EscreverIniDemo(destino);
        return destino;
    }
    std::string Erro;

private:
    TInstalacoes()
    {
        std::signal(SIGPIPE, SIG_IGN);
        if (Driver().empty()) return;
        FModelo = FPastas.File("modelo") + "/";
        TResultadoPiloto p = RodarPiloto({Driver(), "preparar", FModelo}, 0);
        FPronta = p.Saida == 0;
        if (!FPronta) Erro = p.Texto;
    }
    TTempFolder FPastas;
    std::string FModelo;
    bool FPronta = false;
};

// One run of a road to its end: its points.
std::vector<std::string> Pontos(const std::vector<std::string>& pAcao, int pCliente, const std::string& pNome)
{
    const std::string pasta = TInstalacoes::Uma().Copia(pNome);
    std::vector<std::string> argumentos{Driver(), pAcao[0], pasta};
    argumentos.insert(argumentos.end(), pAcao.begin() + 1, pAcao.end());
    auto sim = ProgramaDeCartao(pasta, pCliente);
    TResultadoPiloto r = RodarPiloto(argumentos, 0);
    if (sim) sim->Finalizar();
    EXPECT_EQ(r.Saida, 0) << r.Texto;
    // A card exchange that failed on the way ends the road early (the
    // message shown, the sale left unpaid), and the points it never reached
    // would be passed over as beyond its end.
    if (sim) {
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), std::stoi(pAcao.at(2))) << r.Texto;
    }
    return r.Nomes;
}

// Stops the road at point k, then starts again (stopped at point j of the
// start when j > 0, and started once more), and checks.
void PararERecomecar(const std::vector<std::string>& pAcao, int pCliente, int k, int j, const std::string& pNome)
{
    const std::string pasta = TInstalacoes::Uma().Copia(pNome);
    std::vector<std::string> argumentos{Driver(), pAcao[0], pasta};
    argumentos.insert(argumentos.end(), pAcao.begin() + 1, pAcao.end());
    auto sim = ProgramaDeCartao(pasta, pCliente);
    TResultadoPiloto p = RodarPiloto(argumentos, k);
    ASSERT_TRUE(p.Parado) << p.Texto;
    const std::string cliente = std::to_string(pCliente);
    if (j > 0) {
        TResultadoPiloto s = RodarPiloto({Driver(), "recuperar-pagamento", pasta, cliente, "anunciar"}, j);
        ASSERT_TRUE(s.Parado) << s.Texto;
    }
    TResultadoPiloto r = RodarPiloto({Driver(), "recuperar-pagamento", pasta, cliente}, 0);
    if (sim) sim->Finalizar();
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    const TLivroTEF livro = sim ? sim->Livro() : TLivroTEF();
    ConferirVendas(pasta, sim ? &livro : nullptr);
}

// ------------------------------------------------- the payment road

using TCasoPagamento = std::tuple<int, int, int>;  // card client, card payments, point

class LiquidacaoPagamentoTest : public ::testing::TestWithParam<TCasoPagamento> {
protected:
    static std::vector<std::string>& PontosDe(int cliente, int cartoes)
    {
        static std::map<std::pair<int, int>, std::vector<std::string>> pontos;
        auto it = pontos.find({cliente, cartoes});
        if (it == pontos.end())
            it = pontos
                     .emplace(std::make_pair(cliente, cartoes),
                              Pontos({"pagamento", std::to_string(cliente), std::to_string(cartoes)}, cliente,
                                     "inteira-" + std::to_string(cliente) + "-" + std::to_string(cartoes)))
                     .first;
        return it->second;
    }
};

TEST_P(LiquidacaoPagamentoTest, StoppedAtThisPointTheSaleEndsSettled)
{
    if (Driver().empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(TInstalacoes::Uma().Pronta()) << TInstalacoes::Uma().Erro;
    const auto [cliente, cartoes, k] = GetParam();
    const std::vector<std::string>& pontos = PontosDe(cliente, cartoes);
    ASSERT_LT(int(pontos.size()), kMaxPassos) << "raise kMaxPassos";
    if (k > int(pontos.size())) GTEST_SKIP() << "the road has " << pontos.size() << " points";
    SCOPED_TRACE("parado em " + std::to_string(k) + " " + pontos[size_t(k - 1)]);
    PararERecomecar({"pagamento", std::to_string(cliente), std::to_string(cartoes)}, cliente, k, 0,
                    "c" + std::to_string(cliente) + "-" + std::to_string(cartoes) + "-p" + std::to_string(k));
}

INSTANTIATE_TEST_SUITE_P(
    Pontos, LiquidacaoPagamentoTest,
    ::testing::Combine(::testing::Values(kSiTef, kPayGo), ::testing::Values(1, 2), ::testing::Range(1, kMaxPassos)),
    [](const auto& i) {
        return std::string(std::get<0>(i.param) == kPayGo ? "PayGo_" : "SiTef_") +
               std::to_string(std::get<1>(i.param)) + "cartoes_" + std::to_string(std::get<2>(i.param));
    });

// --------------------------------------------- the cancellation road

class LiquidacaoCancelamentoTest : public ::testing::TestWithParam<int> {};

TEST_P(LiquidacaoCancelamentoTest, StoppedAtThisPointTheCancellationReachesItsSaleOnceOrNotAtAll)
{
    if (Driver().empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(TInstalacoes::Uma().Pronta()) << TInstalacoes::Uma().Erro;
    static const std::vector<std::string> pontos = Pontos({"cancelamento"}, kDinheiro, "cancelamento-inteira");
    ASSERT_LT(int(pontos.size()), kMaxPassos) << "raise kMaxPassos";
    const int k = GetParam();
    if (k > int(pontos.size())) GTEST_SKIP() << "the road has " << pontos.size() << " points";
    SCOPED_TRACE("parado em " + std::to_string(k) + " " + pontos[size_t(k - 1)]);
    PararERecomecar({"cancelamento"}, kDinheiro, k, 0, "cancelamento-p" + std::to_string(k));
}

INSTANTIATE_TEST_SUITE_P(Pontos, LiquidacaoCancelamentoTest, ::testing::Range(1, kMaxPassos));

// ------------------------------------- a stop inside the start itself

// The road stopped where the start has work left (the device signed and the
// finishing is not written; finished, documents and credit not yet done;
// printed, card and credit not yet done), then the start stopped at each of
// its points, then a second start.
using TCasoInicio = std::tuple<const char*, int>;  // the road's point, the start's point

class LiquidacaoNoInicioTest : public ::testing::TestWithParam<TCasoInicio> {};

TEST_P(LiquidacaoNoInicioTest, StoppedInsideTheStartTheSecondStartSettlesEverything)
{
    if (Driver().empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(TInstalacoes::Uma().Pronta()) << TInstalacoes::Uma().Erro;
    const auto [nome, j] = GetParam();
    static const std::vector<std::string> pontos = Pontos({"pagamento", "1", "1"}, kSiTef, "inicio-inteira");
    int k = 0;
    for (size_t i = 0; i < pontos.size(); ++i)
        if (pontos[i] == nome) k = int(i) + 1;
    ASSERT_GT(k, 0) << nome << " is not a point of the road";
    // The start's points after that stop, counted once per road point (a
    // test program runs several start points of one road point).
    static std::map<std::string, int> contados;
    if (!contados.count(nome)) {
        const std::string pasta = TInstalacoes::Uma().Copia(std::string("inicio-") + nome);
        auto sim = ProgramaDeCartao(pasta, kSiTef);
        ASSERT_TRUE(RodarPiloto({Driver(), "pagamento", pasta, "1", "1"}, k).Parado);
        TResultadoPiloto s = RodarPiloto({Driver(), "recuperar-pagamento", pasta, "1", "anunciar"}, 0);
        sim->Finalizar();
        ASSERT_EQ(s.Saida, 0) << s.Texto;
        contados[nome] = s.Passos;
    }
    const int pontosDoInicio = contados[nome];
    if (j > pontosDoInicio) GTEST_SKIP() << "the start has " << pontosDoInicio << " points";
    SCOPED_TRACE(std::string("parado em ") + nome + ", depois no ponto " + std::to_string(j) + " do início");
    PararERecomecar({"pagamento", "1", "1"}, kSiTef, k, j, std::string("inicio-") + nome + "-" + std::to_string(j));
}

INSTANTIATE_TEST_SUITE_P(Pontos, LiquidacaoNoInicioTest,
                         ::testing::Combine(::testing::Values("pagamento.emitida", "pagamento.finalizacao.confirmada",
                                                              "pagamento.impressa"),
                                            ::testing::Range(1, 16)),
                         [](const auto& i) {
                             std::string n = std::get<0>(i.param);
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n + "_" + std::to_string(std::get<1>(i.param));
                         });

// ------------------------------------------- thirty random stops

TEST(LiquidacaoAleatoria, ThirtyRandomStopsOverCashCardAndCreditSalesLeaveEverySaleSettled)
{
    if (Driver().empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(TInstalacoes::Uma().Pronta()) << TInstalacoes::Uma().Erro;
    const std::string pasta = TInstalacoes::Uma().Copia("aleatoria");
    // Credit enough for every run's credit sale.
    constexpr double kCredito = 5000;
    TBanco(pasta + "ZIRADODU.FDB").c->Execute("UPDATE CADCLI SET CLICREDITO = 5000 WHERE CLICOD = 2");
    auto sim = ProgramaDeCartao(pasta, kSiTef);
    std::mt19937 sorte(58);
    std::uniform_int_distribution<int> ponto(1, 120);
    int paradas = 0;
    for (int i = 0; i < 30; ++i) {
        const int k = ponto(sorte);
        SCOPED_TRACE("rodada " + std::to_string(i) + ", ponto " + std::to_string(k));
        TResultadoPiloto p = RodarPiloto({Driver(), "misto", pasta, "1", "4"}, k);
        if (p.Parado) ++paradas;
        else ASSERT_EQ(p.Saida, 0) << p.Texto;
        TResultadoPiloto r = RodarPiloto({Driver(), "recuperar-pagamento", pasta, "1"}, 0);
        ASSERT_EQ(r.Saida, 0) << r.Texto;
    }
    sim->Finalizar();
    EXPECT_GE(paradas, 20) << "most runs must have been stopped";
    const TLivroTEF livro = sim->Livro();
    ConferirVendas(pasta, &livro, kCredito);
}

}  // namespace
