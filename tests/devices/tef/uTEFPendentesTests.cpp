// What a card-payment proxy settles when it is created, with the SiTef and
// PayGo clients and the card-program simulator: each transaction an interrupted
// run left pending by what became of its sale, as the journal tells it, and
// the replies left in the reply folder. Each case ends with the operator's
// message, the statuses written, the receipts, the payment and the
// simulator's ledger.

#include "tests/devices/tef/uTEFSiTefFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using TEstado = TTransacaoSimulada::TEstado;

enum class TSumico { Nada, Pagamento, Venda };
enum class TJornal { Nada, Sucesso, Vazia, SemResposta };

struct TCasoPendente {
    const char* nome;
    int status;  // of the record when the run stopped
    bool impresso;
    int stcod;  // of the sale
    TJornal jornal;
    TSumico sumico;
    // What the next proxy does.
    const char* mensagem;   // "" for none
    const char* historico;  // statuses written by the settlement
    bool papel;             // the receipt printed
    bool pagamentoFica;
    bool registroFica;
    TEstado livro;
    bool guardadaFica;  // the kept reply
};

const char* const kEfetuada = "Transação TEF efetuada.\rNSU -> 000001";
const char* const kEfeturada = "Transação TEF efeturada\rNSU -> 000001";
const char* const kNaoEfetuada = "Transação TEF não efetuada.\rNSU -> 000001";
const char* const kReter = "Transação TEF não efetuada. Favor reter último cupom.\rNSU -> 000001";

constexpr TEstado P = TTransacaoSimulada::tsPendente, C = TTransacaoSimulada::tsConfirmada,
                  D = TTransacaoSimulada::tsDesfeita;

class TEFPendentes : public TTEFSiTefTest, public ::testing::WithParamInterface<std::tuple<int, TCasoPendente>> {
protected:
    int Programa() const override { return std::get<0>(GetParam()); }
};
class TEFPendentesSiTef : public TTEFSiTefTest {};

TEST_P(TEFPendentes, SettledByWhatBecameOfTheSale)
{
    const TCasoPendente& c = std::get<1>(GetParam());
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    const int ventp = p->VenTP_ID;
    sim->Roteiro("CRT", AprovadaTresLinhas());
    NovoProxy()->AdicionaPagamento(v.get(), p);
    // Where the run stopped.
    Status(*v, c.stcod);
    if (c.jornal == TJornal::Sucesso) Jornal(*v, TEnvio::Sucesso);
    if (c.jornal == TJornal::Vazia) Jornal(*v, TEnvio::Vazia);
    if (c.jornal == TJornal::SemResposta) Jornal(*v, TEnvio::SemResposta);
    TTestDatabases::Exec(db.Local(), "UPDATE VENTEF SET W1_AI_ID = " + IntToStr(c.status) + ", W1_IMPRESSO = '" +
                                         (c.impresso ? "S" : "N") + "' WHERE W1_VENTP_ID = " + IntToStr(ventp));
    if (c.sumico == TSumico::Pagamento)
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENTP WHERE VENTP_ID = " + IntToStr(ventp));
    if (c.sumico == TSumico::Venda)
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENPR WHERE NVENDA = " + IntToStr(v->NVENDA) +
                                             ";\nDELETE FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA) + ";");
    const std::string antes = Historico(ventp);
    dialogos->Caixas.clear();
    imp->Chamadas.clear();
    impressoraProxy.reset();  // at start-up the program's comes later

    NovoProxy();

    // The PayGo client words no confirmation; both word an undo alike.
    const bool calado = Programa() == 3 && (c.mensagem == kEfetuada || c.mensagem == kEfeturada);
    const std::vector<std::string> esperado =
        *c.mensagem && !calado ? std::vector<std::string>{c.mensagem} : std::vector<std::string>{};
    EXPECT_EQ(dialogos->Textos(), esperado);
    for (const auto& cx : dialogos->Caixas) EXPECT_EQ(cx.Titulo, "ATENÇÃO");
    EXPECT_EQ(Historico(ventp), Trim(antes + " " + c.historico));
    EXPECT_EQ(Papel(), c.papel ? "LINHA 01|LINHA 02|LINHA 03|Corta" : "");
    auto lida = bll->LoadVenda(v->NVENDA);
    if (c.sumico != TSumico::Venda) {
        ASSERT_TRUE(lida);
        EXPECT_EQ(lida->Pagamentos.Count(), c.pagamentoFica ? 1 : 0);
        // A payment row deleted behind the sale's back leaves its total.
        if (c.sumico == TSumico::Nada) {
            EXPECT_NEAR(lida->TOTRECEBIDO, c.pagamentoFica ? 51.80 : 0, 1e-9);
        }
    }
    auto t = Registro(ventp);
    EXPECT_EQ(t != nullptr, c.registroFica);
    if (t) {
        EXPECT_EQ(t->W1_CONFIRMADO, c.livro != P);
    }
    EXPECT_EQ(Guardada(ventp), c.guardadaFica);
    const TLivroTEF livro = sim->Livro();
    ASSERT_EQ(livro.Transacoes.size(), 1u);
    EXPECT_EQ(livro.Transacoes[0].Estado, c.livro);
    EXPECT_TRUE(livro.Falhas.empty()) << livro.Falhas.front();

    // A second start settles nothing more.
    const size_t pedidos = sim->Requisicoes().size();
    dialogos->Caixas.clear();
    NovoProxy();
    EXPECT_EQ(sim->Requisicoes().size(), pedidos);
    EXPECT_TRUE(dialogos->Caixas.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TEFPendentes,
    ::testing::Combine(
        ::testing::Values(1, 3),
        ::testing::Values(
            // status impresso stcod jornal sumico | mensagem historico papel pagamento registro livro guardada
            TCasoPendente{"AbertaEm10", 10, false, 20, TJornal::Nada, TSumico::Nada, kNaoEfetuada, "50 70", false,
                          false, false, D, false},
            TCasoPendente{"EmitidaEm10", 10, false, 50, TJornal::Sucesso, TSumico::Nada, kEfetuada, "40 60", true, true,
                          true, C, false},
            TCasoPendente{"RetidaEm10", 10, false, 30, TJornal::Sucesso, TSumico::Nada, kEfetuada, "40 60", true, true,
                          true, C, false},
            TCasoPendente{"NFCeAssinadaEm10", 10, false, 35, TJornal::Nada, TSumico::Nada, "", "", false, true, true, P,
                          true},
            TCasoPendente{"NFCeInutilizadaEm10", 10, false, 55, TJornal::Nada, TSumico::Nada, kNaoEfetuada, "50 70",
                          false, false, false, D, false},
            TCasoPendente{"EnvioSemRespostaEm10", 10, false, 30, TJornal::SemResposta, TSumico::Nada, "", "", false,
                          true, true, P, true},
            TCasoPendente{"EnvioComRespostaVaziaEm10", 10, false, 25, TJornal::Vazia, TSumico::Nada, "", "", false,
                          true, true, P, true},
            TCasoPendente{"EmitidaEm20", 20, false, 40, TJornal::Sucesso, TSumico::Nada, kEfeturada, "40 60", true,
                          true, true, C, false},
            TCasoPendente{"EmitidaEm30JaImpressa", 30, true, 50, TJornal::Sucesso, TSumico::Nada, kEfeturada, "40 60",
                          false, true, true, C, false},
            TCasoPendente{"EmitidaEm50", 50, false, 50, TJornal::Sucesso, TSumico::Nada, kEfeturada, "40 60", true,
                          true, true, C, false},
            TCasoPendente{"NaoEmitidaEm50", 50, false, 30, TJornal::Nada, TSumico::Nada, kReter, "70", false, true,
                          true, D, false},
            TCasoPendente{"PagamentoSumiuEm10", 10, false, 20, TJornal::Nada, TSumico::Pagamento, kNaoEfetuada, "50 70",
                          false, false, false, D, false},
            TCasoPendente{"VendaSumiuEm20", 20, false, 40, TJornal::Nada, TSumico::Venda, kReter, "50 70", false, false,
                          true, D, false})),
    [](const auto& i) {
        return std::string(std::get<0>(i.param) == 3 ? "PayGo_" : "SiTef_") + std::get<1>(i.param).nome;
    });

// While a sale's fiscal outcome is not known its transaction stays
// unconfirmed, and the card program takes no other one.
TEST_F(TEFPendentesSiTef, UnknownOutcomeStopsNewCardPaymentsUntilTheSaleIsSettled)
{
    auto a = NovaVenda();
    TPagamento* pa = PagamentoCartao(*a, 51.80);
    NovoProxy()->AdicionaPagamento(a.get(), pa);
    Status(*a, StatusVenda::NFCeAssinada);

    auto proxy = NovoProxy();
    auto b = NovaVenda();
    TPagamento* pb = PagamentoCartao(*b, 51.80);
    EXPECT_EQ(MessageOf([&] { proxy->AdicionaPagamento(b.get(), pb); }),
              "A transação TEF da venda " + IntToStr(a->NVENDA) +
                  " aguarda a situação do documento fiscal.\rNão é possível fazer outro pagamento TEF antes disso.");
    EXPECT_EQ(Pedidos("CRT").size(), 1u) << "nothing reached the card program";
    EXPECT_FALSE(Registro(pb));

    // The pending-notes consultation found it authorised.
    Status(*a, StatusVenda::Emitida);
    Jornal(*a, TEnvio::Sucesso);
    dialogos->Caixas.clear();
    proxy = NovoProxy();
    EXPECT_EQ(dialogos->Textos(), std::vector<std::string>{kEfetuada});
    EXPECT_EQ(sim->Livro().Transacoes[0].Estado, TTransacaoSimulada::tsConfirmada);
    proxy->AdicionaPagamento(b.get(), pb);
    EXPECT_TRUE(Registro(pb));
}

// Replies the card program left in the reply folder.
TEST_F(TEFPendentesSiTef, LeftoverRepliesAreUndoneUnlessARecordStandsBehindThem)
{
    // A settled record whose receipt never printed.
    auto v = NovaVenda();
    TPagamento* liquidado = PagamentoCartao(*v, 31.80);
    const int idLiquidado = liquidado->VenTP_ID;
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), liquidado);
    proxy->ConfirmaPagamentos(v.get());

    // A removed payment's approved reply: nothing stands behind that charge.
    TPagamento* removido = PagamentoCartao(*v, 20);
    const int idRemovido = removido->VenTP_ID;
    sitef->AdicionarPagamento(v.get(), removido);
    TTestDatabases::Exec(db.Local(), "DELETE FROM VENTEF WHERE W1_VENTP_ID = " + IntToStr(idRemovido));
    bll->RemovePagamento(v.get(), removido);

    // A cancellation's reply never read back, in a subfolder.
    ForceDirectories(Resp() + "antigas");
    WriteFileBytes(Resp() + "antigas" + PathDelim + "IntPos.4242",
                   "000-000 = CNC\r\n001-000 = 4242\r\n009-000 = 0\r\n027-000 = CANC-4242\r\n");
    // A refused one only goes.
    WriteFileBytes(Resp() + "IntPos.4343", "000-000 = CRT\r\n001-000 = 4343\r\n009-000 = 5\r\n");

    const size_t antes = sim->Requisicoes().size();
    NovoProxy();
    std::vector<std::string> enviados;
    const auto todos = sim->Requisicoes();
    for (size_t i = antes; i < todos.size(); ++i) enviados.push_back(todos[i].Operacao + " " + todos[i].Identificacao);
    std::vector<std::string> esperados{"CNF 4242", "CNF " + IntToStr(idLiquidado), "NCN " + IntToStr(idRemovido)};
    std::sort(enviados.begin(), enviados.end());
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(enviados, esperados);
    const TLivroTEF livro = sim->Livro();
    EXPECT_EQ(livro.Procura("CRT", IntToStr(idRemovido))->Estado, TTransacaoSimulada::tsDesfeita);
    EXPECT_EQ(livro.Procura("CRT", IntToStr(idLiquidado))->Estado, TTransacaoSimulada::tsConfirmada);
    EXPECT_EQ(livro.Falhas.size(), 1u) << "only the cancellation the simulator never approved";
    EXPECT_TRUE(ListFolder(Resp(), "IntPos.*").empty());
    EXPECT_TRUE(ListFolder(Resp() + "antigas", "*").empty());
}

// A payment flagged for the card program whose record was never written:
// its approved reply is undone before the payment goes, and kept when the
// undo fails.
TEST_F(TEFPendentesSiTef, PaymentWithoutRecordHasItsReplyUndoneBeforeItIsRemoved)
{
    struct TCaso {
        const char* nome;
        bool lida;  // the reply was read and kept ("IntPos." + id)
        bool programaParado;
        bool pagamentoFica;
        TEstado livro;
    };
    const TCaso casos[] = {
        {"RespostaGuardada", true, false, false, D},
        {"RespostaNaoLida", false, false, false, D},
        {"ProgramaParado", true, true, true, P},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto v = NovaVenda();
        TPagamento* p = PagamentoCartao(*v, 51.80);
        const int id = p->VenTP_ID;
        p->S6_Aciona_TEF = true;
        bll->Save(v.get());
        sim->Roteiro("CRT", TRoteiroTEF());
        if (c.lida) {
            sitef->AdicionarPagamento(v.get(), p);
        } else {
            TTEF_Helpers::EnviaRequisicao({"000-000 = CRT", "001-000 = " + IntToStr(id), "003-000 = 51,80"}, Req());
            for (int i = 0; i < 10; ++i) sim->Avancar(100);
            TTEF_Helpers::ApagaArquivo(Resp(), "IntPos.Sts");
            ASSERT_TRUE(FileExists(Resp() + "IntPos.001"));
        }
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENTEF WHERE W1_VENTP_ID = " + IntToStr(id));
        sim->Parar(c.programaParado);

        // A card program that does not answer stops nothing: the reason is
        // kept for the next card operation.
        std::unique_ptr<TTEFProxy> proxy;
        EXPECT_EQ(OutcomeOf([&] { proxy = NovoProxy(); }), "<no exception>");
        sim->Parar(false);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(proxy->Pendencia(), c.programaParado ? "TEF Não está ativo" : "");
        auto lida = bll->LoadVenda(v->NVENDA);
        EXPECT_EQ(lida->Pagamentos.Count(), c.pagamentoFica ? 1 : 0);
        EXPECT_EQ(sim->Livro().Procura("CRT", IntToStr(id))->Estado, c.livro);
        if (!c.pagamentoFica) {
            EXPECT_TRUE(ListFolder(Resp(), "IntPos.*").empty());
        }
    }
    // With the program back the kept payment is settled too.
    NovoProxy();
    EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), 0);
    EXPECT_TRUE(sim->Livro().Falhas.empty());
}

// The card program down when the proxy is made (after a power cut it may
// come up after the terminal): the proxy is made all the same and keeps the
// transaction pending with the card program's message; card payments are
// refused with it, nothing reaching the card program, until it answers;
// then the next card payment settles the pending transaction first, once.
class TEFPendentesProgramaParado : public TTEFSiTefTest, public ::testing::WithParamInterface<int> {
protected:
    int Programa() const override { return GetParam(); }
};

TEST_P(TEFPendentesProgramaParado, TheNextCardPaymentSettlesWhatTheStartCouldNot)
{
    auto a = NovaVenda();
    TPagamento* pa = PagamentoCartao(*a, 51.80);
    const int idA = pa->VenTP_ID;
    NovoProxy()->AdicionaPagamento(a.get(), pa);
    // Issued before the stop: its charge is to be confirmed.
    Status(*a, StatusVenda::Impressa);
    Jornal(*a, TEnvio::Sucesso);
    const size_t pedidos = sim->Requisicoes().size();

    sim->Parar(true);
    std::unique_ptr<TTEFProxy> proxy;
    EXPECT_EQ(OutcomeOf([&] { proxy = NovoProxy(); }), "<no exception>");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->Pendencia(), "TEF Não está ativo");
    EXPECT_FALSE(Registro(idA)->W1_CONFIRMADO) << "kept pending";

    auto b = NovaVenda();
    TPagamento* pb = PagamentoCartao(*b, 20);
    EXPECT_EQ(MessageOf([&] { proxy->AdicionaPagamento(b.get(), pb); }), "TEF Não está ativo");
    EXPECT_EQ(MessageOf([&] { proxy->AdicionaPagamento(b.get(), pb); }), "TEF Não está ativo") << "until it answers";
    EXPECT_FALSE(Registro(pb));
    const auto lidaB = bll->LoadVenda(b->NVENDA);
    for (const TPagamento* x : lidaB->Pagamentos)
        EXPECT_FALSE(x->S6_Aciona_TEF) << "the payment never went to the card program";
    sim->Parar(false);
    for (size_t i = pedidos; i < sim->Requisicoes().size(); ++i)
        EXPECT_NE(sim->Requisicoes()[i].Operacao, "CRT") << "no card sale asked meanwhile";

    dialogos->Caixas.clear();
    proxy->AdicionaPagamento(b.get(), pb);
    EXPECT_EQ(proxy->Pendencia(), "");
    EXPECT_EQ(Registro(idA)->W1_AI_ID, 60);
    EXPECT_TRUE(Registro(idA)->W1_CONFIRMADO);
    ASSERT_TRUE(Registro(pb));
    int confirmacoes = 0;
    for (const auto& r : sim->Requisicoes()) confirmacoes += r.Operacao == "CNF" && r.Identificacao == IntToStr(idA);
    EXPECT_EQ(confirmacoes, 1);
    const TLivroTEF livro = sim->Livro();
    EXPECT_EQ(livro.Procura("CRT", IntToStr(idA))->Estado, C);
    EXPECT_EQ(livro.Procura("CRT", IntToStr(pb->VenTP_ID))->Estado, P) << "the new one waits for its sale";
    EXPECT_TRUE(livro.Falhas.empty()) << livro.Falhas.front();
}

INSTANTIATE_TEST_SUITE_P(Clientes, TEFPendentesProgramaParado, ::testing::Values(1, 3),
                         [](const auto& i) { return std::string(i.param == 3 ? "PayGo" : "SiTef"); });

}  // namespace
