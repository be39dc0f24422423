// Cancelling the card transactions of a cancelled sale (every card tried,
// those left named, a later call finishing them), the operator's question,
// and who may run the card program's administrative functions.

#include "shell/ui/uViewSplash.h"

#include "sale/uModelUsuario.h"

#include "tests/devices/tef/uTEFProxyFixture.h"
#include "tests/support/core/uImpressoraProxyFake.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Cancels confirmed card payments through the proxy and checks the result in three places: the
// status history of VENTEF, the requests the simulator received and the dialogs the operator saw.
// VendaComDoisCartoes first brings a sale to its printed state, so both cards enter a test with
// the history 10 20 50 60 30. A second fixture runs FuncoesAdm against a table of users.
class TEFProxyCancelamento : public TTEFProxyTest {
protected:
    // A finished sale with two card payments, confirmed and printed.
    std::unique_ptr<TVenda> VendaComDoisCartoes(int& id1, int& id2)
    {
        auto v = NovaVenda();
        TPagamento* p1 = PagamentoCartao(*v, 30);
        TPagamento* p2 = PagamentoCartao(*v, 21.80);
        id1 = p1->VenTP_ID;
        id2 = p2->VenTP_ID;
        auto proxy = NovoProxy();
        proxy->AdicionaPagamento(v.get(), p1);
        proxy->AdicionaPagamento(v.get(), p2);
        proxy->DocumentoFiscalEmitido(v.get());
        proxy->ConfirmaPagamentos(v.get());
        proxy->ImprimirComprovantes(v.get(), nullptr);
        // The sale's own boxes are dropped, so a test can count and index the cancellation's
        // dialogs from zero.
        dialogos->Caixas.clear();
        return v;
    }
};

TEST_F(TEFProxyCancelamento, EveryCardIsTriedAndALaterCallCancelsWhatWasLeft)
{
    int id1 = 0, id2 = 0;
    auto v = VendaComDoisCartoes(id1, id2);
    TImpressoraProxyFake impressora;
    TRoteiroTEF mudo;
    mudo.SemStatus = true;
    // The silence is spent on the first CNC request: card 1 fails as inactive, while card 2, sent
    // next, gets a normal answer.
    sim->Roteiro("CNC", mudo);
    auto proxy = NovoProxy();
    pausas.clear();
    EXPECT_EQ(MessageOf([&] { proxy->CancelarPagamentos(v.get(), &impressora); }),
              "Pagamentos TEF não cancelados:\rNSU 000001 de R$ 30,00: TEF Não está ativo");
    EXPECT_EQ(Historico(id1), "10 20 50 60 30 80");
    EXPECT_EQ(Historico(id2), "10 20 50 60 30 80 90");
    EXPECT_FALSE(Registro(id1)->W1_CANCELADO);
    EXPECT_TRUE(Registro(id2)->W1_CANCELADO);
    EXPECT_EQ(std::count(pausas.begin(), pausas.end(), 2000), 1) << "\"Processo concluído\" stays 2 seconds";
    EXPECT_EQ(cliente->Impressoras.back(), &impressora);
    EXPECT_FALSE(fViewSplash->isVisible());

    // Both questions showed the transaction being cancelled.
    ASSERT_EQ(dialogos->Caixas.size(), 3u) << "two questions and the card program's message";
    auto t2 = Registro(id2);
    // Box 0 is the question for card 1, box 1 the one for card 2 and box 2 the card program's
    // message. Date and time come from the record because they depend on when the test runs.
    EXPECT_EQ(dialogos->Caixas[1].Texto,
              "Confira os dados abaixo:\r\rValor = R$ 21,80\rNSU = 000002\rVISA CREDITO\rEfetuada em " +
                  FormatDateTime("DD/MM/YYYY", t2->W1_DATA_TRANSACAO) + " ás " +
                  FormatDateTime("hh:mm", t2->W1_HORA_TRANSACAO) +
                  "\rCartão: 411111*********\r\rTem certeza que deseja cancelar?");
    EXPECT_EQ(dialogos->Caixas[1].Titulo, "ATENÇÃO");
    EXPECT_EQ(dialogos->Caixas[1].Tipo, mtConfirmation);
    EXPECT_EQ(dialogos->Caixas[1].Botoes, mbYesNo);

    // The next call tries only the one left.
    const int enviadas = Requisicoes("CNC");
    proxy->CancelarPagamentos(v.get(), &impressora);
    EXPECT_EQ(Requisicoes("CNC"), enviadas + 1);
    EXPECT_EQ(Historico(id1), "10 20 50 60 30 80 90");
    const TLivroTEF livro = sim->Livro();
    // A cancellation is a transaction of its own in the simulator's book: the CRT entry gets the
    // cancelled mark, while the CNC entry must itself be confirmed.
    for (const auto& t : livro.Transacoes) {
        if (t.Operacao == "CRT") {
            EXPECT_TRUE(t.Cancelada) << t.NSU;
        }
        if (t.Operacao == "CNC") {
            EXPECT_EQ(t.Estado, TTransacaoSimulada::tsConfirmada);
        }
    }
    EXPECT_TRUE(livro.Falhas.empty());

    // Nothing is left to cancel.
    proxy->CancelarPagamentos(v.get(), &impressora);
    EXPECT_EQ(Requisicoes("CNC"), enviadas + 1);
}

TEST_F(TEFProxyCancelamento, RefusedOrDeclinedCancellationsStayAtEightyAndAreNamed)
{
    int id1 = 0, id2 = 0;
    auto v = VendaComDoisCartoes(id1, id2);
    TRoteiroTEF recusa;
    recusa.Aprovar = false;
    sim->Roteiro("CNC", recusa);
    // Answers are used in order: card 1 gets Yes and is then refused by the card program, card 2
    // gets No. The error text gives a different reason for the two.
    dialogos->Respostas = {mrYes, mrNo};
    const int enviadas = Requisicoes("CNC");
    EXPECT_EQ(MessageOf([&] { NovoProxy()->CancelarPagamentos(v.get(), nullptr); }),
              "Pagamentos TEF não cancelados:\rNSU 000001 de R$ 30,00: não cancelada pelo TEF"
              "\rNSU 000002 de R$ 21,80: cancelamento não confirmado");
    EXPECT_EQ(Requisicoes("CNC"), enviadas + 1) << "a declined question sends nothing";
    for (int id : {id1, id2}) {
        auto t = Registro(id);
        // Card 2 reaches this status although its question was declined, so the status alone does
        // not prove that a CNC request went out.
        EXPECT_EQ(t->W1_AI_ID, stfCancelamentoSolicitado);
        EXPECT_FALSE(t->W1_CANCELADO);
    }
    // Two CNF requests come from the sale's own confirmation and the third from the refused
    // cancellation.
    EXPECT_EQ(Requisicoes("CNF"), 3) << "the refused cancellation is still confirmed to the card program";
}

// Who may run the administrative functions.
struct TCasoAdm {
    const char* nome;
    bool identificado;
    bool supervisor;
    const char* usuario;
    const char* logado;
    bool executa;
    const char* erro;
};

class TEFProxyAdm : public TTEFProxyTest, public ::testing::WithParamInterface<TCasoAdm> {};

TEST_P(TEFProxyAdm, SupervisorOrTheLoggedOperatorOnly)
{
    const TCasoAdm& c = GetParam();
    usuarioLogado->USUOPID = c.logado;
    int pedidos = 0;
    // The lambda holds c and pedidos by reference, so it must not run after the test body ends;
    // TearDown replaces it with nullptr.
    TTEFProxy::SetAutorizacao([&]() -> std::unique_ptr<TUsuario> {
        ++pedidos;
        // Null means nobody was identified: FuncoesAdm then ends without an error and without an
        // ADM request.
        if (!c.identificado) return nullptr;
        auto u = std::make_unique<TUsuario>();
        u->USUOPID = c.usuario;
        u->SUPPDV = c.supervisor;
        return u;
    });
    TImpressoraProxyFake impressora;
    EXPECT_EQ(OutcomeOf([&] { NovoProxy()->FuncoesAdm(&impressora); }), c.erro);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(Requisicoes("ADM"), c.executa ? 1 : 0);
    if (c.executa) {
        // Checked for the running cases alone, because back() needs a non-empty list.
        EXPECT_EQ(cliente->Impressoras.back(), &impressora);
    }
}

// The last case pairs a blank identifier with a blank logged user: two equal empty strings must
// not pass as the same operator, so it is refused just like CARLA against ANA.
INSTANTIATE_TEST_SUITE_P(Casos, TEFProxyAdm,
                         ::testing::Values(TCasoAdm{"Desistiu", false, false, "", "ANA", false, "<no exception>"},
                                           TCasoAdm{"Supervisor", true, true, "BETO", "ANA", true, "<no exception>"},
                                           TCasoAdm{"OperadorLogado", true, false, "ANA", "ANA", true,
                                                    "<no exception>"},
                                           TCasoAdm{"OutroOperador", true, false, "CARLA", "ANA", false,
                                                    "Operações, somente para usuários supervisor"},
                                           TCasoAdm{"IdentificadorEmBranco", true, false, "", "", false,
                                                    "Operações, somente para usuários supervisor"}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TEFProxyCancelamento, WithoutAnAuthorisationNothingRuns)
{
    // No authorisation hook is installed at this point, since SetUp sets none. The call must also
    // return without throwing, or the test fails.
    NovoProxy()->FuncoesAdm(nullptr);
    EXPECT_EQ(Requisicoes("ADM"), 0);
}

}  // namespace
