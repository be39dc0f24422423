// The program stopped (SIGKILL) anywhere after the fiscal device signed,
// then started as the program starts (the card proxy's settlement, the
// settlement of the sales the device signed, the cashier taking up the
// pending sales): every sale ends settled, whatever was stopped.
//
//   - the payment road with store credit and one or two card payments, per
//     card client, stopped at each of its points;
//   - the cancellation of a posted sale on the cancellation screen, stopped
//     at each of its points, and with a card sale, per card client, at the
//     points after its local commit;
//   - a card sale stopped inside its card exchange and started again with
//     the card program down, then with it back;
//   - a stop inside the start-up itself (its settlement and the recovery of
//     the pending sales) after a stop of the road, then a second start;
//   - thirty stops at random moments of runs of sales paid in cash, by card
//     and with store credit, each followed by a start.
//
// The checks are the same for all (uConferenciaVendas.h).

#include "platform/uFiles.h"

#include "tools/demo/uInstalacaoDemo.h"
#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/crash/uConferenciaVendas.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/support/uTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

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
    if (sim && pAcao.size() > 2) {
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), std::stoi(pAcao.at(2))) << r.Texto;
    }
    return r.Nomes;
}

// The point of a road by its name (1-based; 0 when the road has none).
int Ponto(const std::vector<std::string>& pPontos, const std::string& pNome)
{
    for (size_t i = 0; i < pPontos.size(); ++i)
        if (pPontos[i] == pNome) return int(i) + 1;
    return 0;
}

// The card requests of an operation the card program received.
int Pedidos(const TSimuladorTEF& pSim, const std::string& pOperacao)
{
    int n = 0;
    for (const TRequisicaoTEF& r : pSim.Requisicoes()) n += r.Operacao == pOperacao;
    return n;
}

// How many times a text occurs in another.
int Ocorrencias(const std::string& pTexto, const std::string& pParte)
{
    int n = 0;
    for (size_t i = pTexto.find(pParte); i != std::string::npos; i = pTexto.find(pParte, i + 1)) ++n;
    return n;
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

INSTANTIATE_TEST_SUITE_P(Pontos, LiquidacaoPagamentoTest,
                         ::testing::Combine(::testing::Values(kSiTef, kPayGo), ::testing::Values(1, 2),
                                            ::testing::Range(1, kMaxPassos)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) == kPayGo ? "PayGo_" : "SiTef_") +
                                    std::to_string(std::get<1>(i.param)) + "cartoes_" +
                                    std::to_string(std::get<2>(i.param));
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

// The same road with a card sale, per card client, stopped at the points
// after the commit that cancelled it locally: the restart cancels the card
// charge, with one cancellation request.
using TCasoCancelamentoCartao = std::tuple<int, const char*>;  // card client, point

class LiquidacaoCancelamentoCartaoTest : public ::testing::TestWithParam<TCasoCancelamentoCartao> {};

TEST_P(LiquidacaoCancelamentoCartaoTest, StoppedAfterTheLocalCancellationTheRestartCancelsTheCardChargeOnce)
{
    if (Driver().empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(TInstalacoes::Uma().Pronta()) << TInstalacoes::Uma().Erro;
    const auto [cliente, nome] = GetParam();
    const std::string c = std::to_string(cliente);
    static std::map<int, std::vector<std::string>> pontos;
    if (!pontos.count(cliente))
        pontos[cliente] = Pontos({"cancelamento", c}, cliente, "cancelamento-cartao-inteira-" + c);
    const int k = Ponto(pontos[cliente], nome);
    ASSERT_GT(k, 0) << nome << " is not a point of the road";
    SCOPED_TRACE(std::string("parado em ") + nome);

    std::string n = nome;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    const std::string pasta = TInstalacoes::Uma().Copia("cancelamento-cartao-" + c + "-" + n);
    auto sim = ProgramaDeCartao(pasta, cliente);
    TResultadoPiloto p = RodarPiloto({Driver(), "cancelamento", pasta, c}, k);
    ASSERT_TRUE(p.Parado) << p.Texto;
    EXPECT_EQ(Pedidos(*sim, "CNC"), 0) << "stopped before the card step";
    TResultadoPiloto r = RodarPiloto({Driver(), "recuperar-pagamento", pasta, c}, 0);
    sim->Finalizar();
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    EXPECT_EQ(Pedidos(*sim, "CNC"), 1) << r.Texto;
    TBanco local(pasta + "LOCAL.FDB");
    EXPECT_EQ(local.Numero("select count(*) from VENTEF where W1_CANCELADO = 'S'"), 1);
    const TLivroTEF livro = sim->Livro();
    ConferirVendas(pasta, &livro);
}

INSTANTIATE_TEST_SUITE_P(Pontos, LiquidacaoCancelamentoCartaoTest,
                         ::testing::Combine(::testing::Values(kSiTef, kPayGo),
                                            ::testing::Values("cancelamento.confirmado",
                                                              "estorno.retaguarda.confirmado",
                                                              "cancelamento.xml.gravado", "cancelamento.pdf.gravado")),
                         [](const auto& i) {
                             std::string n = std::get<1>(i.param);
                             for (char& ch : n)
                                 if (ch == '.') ch = '_';
                             return std::string(std::get<0>(i.param) == kPayGo ? "PayGo_" : "SiTef_") + n;
                         });

// ------------------------------ the card program down at the restart

// A card sale stopped inside its card exchange, then started again while
// the card program does not answer: the start goes on (the settlement of
// everything else, the cashier told once), a cash sale is made and settled;
// with the card program back the next start settles the card transaction,
// and the card sale after it goes through.
using TCasoCartaoParado = std::tuple<int, const char*>;  // card client, point

class LiquidacaoCartaoParadoTest : public ::testing::TestWithParam<TCasoCartaoParado> {};

TEST_P(LiquidacaoCartaoParadoTest, TheStartGoesOnWithoutTheCardProgramAndSettlesItLater)
{
    if (Driver().empty()) GTEST_SKIP() << "driver not built";
    ASSERT_TRUE(TInstalacoes::Uma().Pronta()) << TInstalacoes::Uma().Erro;
    const auto [cliente, nome] = GetParam();
    const std::string c = std::to_string(cliente);
    static std::map<int, std::vector<std::string>> pontos;
    if (!pontos.count(cliente)) pontos[cliente] = Pontos({"pagamento", c, "1"}, cliente, "cartao-parado-inteira-" + c);
    const int k = Ponto(pontos[cliente], nome);
    ASSERT_GT(k, 0) << nome << " is not a point of the road";
    SCOPED_TRACE(std::string("parado em ") + nome);

    std::string n = nome;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    const std::string pasta = TInstalacoes::Uma().Copia("cartao-parado-" + c + "-" + n);
    auto sim = ProgramaDeCartao(pasta, cliente);
    TResultadoPiloto p = RodarPiloto({Driver(), "pagamento", pasta, c, "1"}, k);
    ASSERT_TRUE(p.Parado) << p.Texto;
    const size_t antes = sim->Requisicoes().size();

    // The card program is down at the restart.
    sim->Parar(true);
    setenv("KIVO_TEF_PARADO", "1", 1);
    TResultadoPiloto r = RodarPiloto({Driver(), "recuperar-pagamento", pasta, c}, 0);
    TResultadoPiloto dinheiro = RodarPiloto({Driver(), "pagamento", pasta, c, "0"}, 0);
    unsetenv("KIVO_TEF_PARADO");
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    EXPECT_EQ(Ocorrencias(r.Texto, "AVISO As transações TEF pendentes não puderam ser concluídas: TEF Não está ativo"),
              1)
        << r.Texto;
    ASSERT_EQ(dinheiro.Saida, 0) << dinheiro.Texto;
    EXPECT_NE(dinheiro.Texto.find("STATUS 50"), std::string::npos) << "the cash sale is issued and printed\n"
                                                                   << dinheiro.Texto;
    EXPECT_EQ(sim->Requisicoes().size(), antes) << "nothing reached the stopped card program";
    {
        TBanco local(pasta + "LOCAL.FDB");
        EXPECT_GT(local.Numero("select count(*) from VENTEF where W1_CONFIRMADO = 'N'"), 0)
            << "the card transaction waits for the card program";
    }

    // The card program is back: the next start settles the card
    // transaction, then a card sale goes through; the start after it posts
    // what the road leaves unposted.
    sim->Parar(false);
    TResultadoPiloto cartao = RodarPiloto({Driver(), "pagamento", pasta, c, "1"}, 0);
    TResultadoPiloto fim = RodarPiloto({Driver(), "recuperar-pagamento", pasta, c}, 0);
    sim->Finalizar();
    ASSERT_EQ(cartao.Saida, 0) << cartao.Texto;
    EXPECT_NE(cartao.Texto.find("STATUS 50"), std::string::npos) << cartao.Texto;
    ASSERT_EQ(fim.Saida, 0) << fim.Texto;
    const TLivroTEF livro = sim->Livro();
    EXPECT_EQ(livro.Quantas(TTransacaoSimulada::tsPendente), 0);
    ConferirVendas(pasta, &livro);
}

INSTANTIATE_TEST_SUITE_P(Pontos, LiquidacaoCartaoParadoTest,
                         ::testing::Values(TCasoCartaoParado{kSiTef, "tef.registrada"},
                                           TCasoCartaoParado{kSiTef, "tef.confirmacao.iniciada"},
                                           TCasoCartaoParado{kPayGo, "tef.registrada"},
                                           TCasoCartaoParado{kPayGo, "tef.comprovantes.aceitos"}),
                         [](const auto& i) {
                             std::string n = std::get<1>(i.param);
                             for (char& ch : n)
                                 if (ch == '.') ch = '_';
                             return std::string(std::get<0>(i.param) == kPayGo ? "PayGo_" : "SiTef_") + n;
                         });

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
        else
            ASSERT_EQ(p.Saida, 0) << p.Texto;
        TResultadoPiloto r = RodarPiloto({Driver(), "recuperar-pagamento", pasta, "1"}, 0);
        ASSERT_EQ(r.Saida, 0) << r.Texto;
    }
    sim->Finalizar();
    EXPECT_GE(paradas, 20) << "most runs must have been stopped";
    const TLivroTEF livro = sim->Livro();
    ConferirVendas(pasta, &livro, kCredito);
}

}  // namespace
