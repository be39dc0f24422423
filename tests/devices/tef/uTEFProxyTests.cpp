// The card-payment proxy on real embedded databases, with a client that
// speaks to the card-program simulator: each client's order of the sale's
// end and the statuses it writes, refusals, the card discount, the receipt
// question, approvals that cannot be recorded, undo and cancellation that
// fail half-way, the pending recovery at creation and the authorisation of
// the administrative functions.

#include "shell/ui/uViewSplash.h"

#include "sale/uModelUsuario.h"

#include "tests/devices/tef/uTEFProxyFixture.h"

#include <gtest/gtest.h>

namespace {

// Takes sales through the proxy from the card approval to confirmation, printing or undo, and
// compares the VENTEF status history with the simulator's own book of transactions. The program
// number in H4_V9_ID picks the order of the end of the sale: 1 confirms and then prints, 3 prints
// and then confirms or undoes. Failures are provoked with scripted simulator answers or with
// triggers that make the database refuse a write. The fixture builds the databases anew for a
// test, so such a trigger lasts until that test ends.
class TEFProxy : public TTEFProxyTest {};

TEST_F(TEFProxy, SiTefOrderConfirmsThenPrintsAndTheConfirmedRowRefusesTheUndo)
{
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    const int ventp = p->VenTP_ID;
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p);
    ASSERT_EQ(v->Pagamentos.Count(), 1);
    EXPECT_EQ(v->Pagamentos[0]->S6_NSU, "000001");
    EXPECT_TRUE(v->Pagamentos[0]->S6_Aciona_TEF);
    EXPECT_EQ(dialogos->Textos(), std::vector<std::string>{"TRANSACAO APROVADA"});

    // The number has to be on the sale before DocumentoFiscalEmitido, which links it to the card
    // record as W1_DOC_FISCAL_VINCULADO.
    v->NRCUPFISCAL = 4321;
    proxy->DocumentoFiscalEmitido(v.get());
    EXPECT_TRUE(proxy->ConfirmaPagamentos(v.get()));
    EXPECT_TRUE(proxy->ImprimirComprovantes(v.get(), nullptr));
    // The confirmation writes 50 before its request and 60 after it, and printing adds 30 last.
    // The client's calls below line up with this: CNF at 50, the receipt at 60.
    EXPECT_EQ(Historico(ventp), "10 20 50 60 30");
    EXPECT_EQ(cliente->Chamadas, (std::vector<std::string>{"TratarPendentes 0", "AdicionarPagamento", "CNF 50",
                                                           "ImprimirComprovante 60"}));
    auto t = Registro(ventp);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->W1_CONFIRMADO);
    EXPECT_TRUE(t->W1_IMPRESSO);
    EXPECT_EQ(t->W1_DOC_FISCAL_VINCULADO, "4321");
    EXPECT_EQ(t->W1_CODIGO_REDE, "00125") << "the network's code is kept whole";
    EXPECT_GT(t->W1_FINALIZACAO.size(), 30u);

    // Printed after its confirmation (status 30) it is still confirmed.
    const size_t enviadas = sim->Requisicoes().size();
    // The last status here is 30, which the PayGo order writes before any confirmation. The
    // refusal therefore cannot rest on the latest status; W1_CONFIRMADO is what still tells that
    // the charge stands.
    EXPECT_EQ(MessageOf([&] { proxy->NaoConfirmaPagamentos(v.get(), nullptr); }),
              "Já existe pagamentos confirmados.\rConclua a venda!");
    EXPECT_EQ(sim->Requisicoes().size(), enviadas) << "nothing reaches the card program";
    EXPECT_EQ(Historico(ventp), "10 20 50 60 30");

    const TLivroTEF livro = sim->Livro();
    ASSERT_EQ(livro.Transacoes.size(), 1u);
    EXPECT_EQ(livro.Transacoes[0].Estado, TTransacaoSimulada::tsConfirmada)
        << "the control code went back whole, so the confirmation matched";
    // front() is evaluated only when the assertion fails, so an empty list is never read.
    EXPECT_TRUE(livro.Falhas.empty()) << livro.Falhas.front();
    EXPECT_FALSE(fViewSplash->isVisible());
}

// The PayGo order: receipts first, then the confirmation when they were
// accepted or the undo when not; with the question on, Reimprimir prints
// every receipt again.
struct TCasoPayGo {
    const char* nome;
    // Operator's answers in order; an empty list also switches the question off.
    std::vector<TModalResult> respostas;
    bool aceitos;
    const char* historico;
    // Receipt calls for both cards together, two for one round of printing.
    int impressoes;
};

class TEFProxyPayGo : public TTEFProxyTest, public ::testing::WithParamInterface<TCasoPayGo> {};

TEST_P(TEFProxyPayGo, ReceiptsFirstThenConfirmedOrUndone)
{
    const TCasoPayGo& c = GetParam();
    caixaPDV->H4_V9_ID = 3;
    // The question is turned on before the proxy is created and exactly when the case has answers
    // for it.
    caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO = !c.respostas.empty();
    auto v = NovaVenda();
    TPagamento* cartao = PagamentoCartao(*v, 30);
    TPagamento* outro = PagamentoCartao(*v, 21.80);
    const int ids[] = {cartao->VenTP_ID, outro->VenTP_ID};
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), cartao);
    proxy->AdicionaPagamento(v.get(), outro);
    proxy->DocumentoFiscalEmitido(v.get());

    dialogos->Caixas.clear();
    dialogos->Respostas.assign(c.respostas.begin(), c.respostas.end());
    const bool aceitos = proxy->ImprimirComprovantes(v.get(), nullptr);
    EXPECT_EQ(aceitos, c.aceitos);
    // ImprimirComprovantes just reports the operator's verdict; the caller has to follow it with
    // the confirmation or the undo, or the transactions stay pending.
    if (aceitos) proxy->ConfirmaPagamentos(v.get());
    else
        proxy->NaoConfirmaPagamentos(v.get(), nullptr);

    int impressoes = 0;
    // rfind from position 0 matches at the start alone, which is needed because the recorded calls
    // carry a number after the name.
    for (const auto& ch : cliente->Chamadas) impressoes += ch.rfind("ImprimirComprovante", 0) == 0;
    EXPECT_EQ(impressoes, c.impressoes);
    for (int id : ids) {
        EXPECT_EQ(Historico(id), c.historico);
        auto t = Registro(id);
        // The flag is also true for an undone transaction, so it means settled rather than
        // charged. The last status tells the two apart: 60 for confirmed, 70 for undone.
        EXPECT_TRUE(t->W1_CONFIRMADO) << "nothing is left pending";
        EXPECT_EQ(t->W1_IMPRESSO, c.aceitos);
    }
    const TLivroTEF livro = sim->Livro();
    EXPECT_EQ(livro.Quantas(c.aceitos ? TTransacaoSimulada::tsConfirmada : TTransacaoSimulada::tsDesfeita), 2);
    EXPECT_TRUE(livro.Falhas.empty());

    // One question is expected per answer, plus a single notice for the undo of both cards. With
    // mrRetry and mrNo that makes two questions and one notice, three texts in all.
    std::vector<std::string> esperado(c.respostas.size(), "Foi impresso corretamente os comprovantes TEF?");
    if (!c.aceitos) esperado.push_back("Transação não foi efetuada. Favor reter o Cupom.");
    EXPECT_EQ(dialogos->Textos(), esperado);
    for (const auto& caixa : dialogos->Caixas) {
        EXPECT_EQ(caixa.Titulo, "ATENÇÃO");
        if (caixa.Botoes != mbOK) {
            EXPECT_EQ(caixa.Botoes, mbSimNaoReimprimir);
        }
    }
}

// Reprinting covers both cards, so one mrRetry raises the calls from 2 to 4, yet status 30 is
// written once. Refused receipts never get 30 and go from 20 through 50 to 70.
INSTANTIATE_TEST_SUITE_P(Casos, TEFProxyPayGo,
                         ::testing::Values(TCasoPayGo{"SemPergunta", {}, true, "10 20 30 50 60", 2},
                                           TCasoPayGo{"Sim", {mrYes}, true, "10 20 30 50 60", 2},
                                           TCasoPayGo{"ReimprimirESim", {mrRetry, mrYes}, true, "10 20 30 50 60", 4},
                                           TCasoPayGo{"Nao", {mrNo}, false, "10 20 50 70", 2},
                                           TCasoPayGo{"ReimprimirENao", {mrRetry, mrNo}, false, "10 20 50 70", 4}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TEFProxy, AcceptedReceiptsAreMarkedAllOrNone)
{
    auto v = NovaVenda();
    TPagamento* p1 = PagamentoCartao(*v, 30);
    TPagamento* p2 = PagamentoCartao(*v, 21.80);
    const int id1 = p1->VenTP_ID, id2 = p2->VenTP_ID;
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p1);
    proxy->AdicionaPagamento(v.get(), p2);
    // The trigger rejects status 30 for the second card's row alone, so the failure comes after
    // the first row has taken its mark.
    TTestDatabases::Exec(db.Local(), "CREATE EXCEPTION E_VENTEF_IMPRESSO 'marca recusada pelo teste';\n"
                                     "SET TERM ^ ;\n"
                                     "CREATE TRIGGER VENTEF_IMPRESSO FOR VENTEF BEFORE UPDATE AS BEGIN"
                                     " IF (NEW.W1_AI_ID = 30 AND NEW.W1_VENTP_ID = " +
                                         IntToStr(id2) +
                                         ") THEN EXCEPTION E_VENTEF_IMPRESSO; END^\n"
                                         "SET TERM ; ^\n");
    EXPECT_NE(MessageOf([&] { proxy->ImprimirComprovantes(v.get(), nullptr); }).find("marca recusada pelo teste"),
              std::string::npos);
    for (int id : {id1, id2}) {
        // The history rows are inserted by a trigger in the same transaction as the update, so a
        // mark that is rolled back leaves no 30 behind.
        EXPECT_EQ(Historico(id), "10") << "the first row's mark went back with the second's";
        EXPECT_FALSE(Registro(id)->W1_IMPRESSO);
    }
}

TEST_F(TEFProxy, RefusedCardPaymentIsRemovedAndLeavesNoRecord)
{
    TRoteiroTEF recusa;
    recusa.Aprovar = false;
    sim->Roteiro("CRT", recusa);
    auto v = NovaVenda();
    TPagamento* p = PagamentoCartao(*v, 51.80);
    // The id is copied first, because the refusal takes the payment out of the sale.
    const int ventp = p->VenTP_ID;
    NovoProxy()->AdicionaPagamento(v.get(), p);
    EXPECT_EQ(v->Pagamentos.Count(), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP"), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTEF"), 0);
    EXPECT_NEAR(v->GetFaltaReceber(), 51.80, 1e-9);
    EXPECT_TRUE(sim->Livro().Transacoes.empty());
    EXPECT_FALSE(FileExists(caixaPDV->H4_TEF_PASTA_RESP + "/IntPos." + IntToStr(ventp)));
}

TEST_F(TEFProxy, CardDiscountJoinsTheSaleDiscountAndItsCashBackThePayment)
{
    auto v = NovaVenda();
    bll->DescontoNoFechamentoDaVenda(v.get(), 1.00, false);
    bll->Save(v.get());
    TRoteiroTEF desconto;
    // The sale owes 50,80 after its own discount of 1,00. The card charges 48,80, so its discount
    // is 2,00 and the sale's becomes 3,00. The cash back of 10,00 brings the card total to 58,80.
    desconto.Campos = {{"210-081", "48,80"}, {"200-000", "10,00"}};
    sim->Roteiro("CRT", desconto);
    TPagamento* p = PagamentoCartao(*v, 50.80);
    NovoProxy()->AdicionaPagamento(v.get(), p);

    EXPECT_NEAR(v->VALDESCTRATEIO, 3.00, 1e-9) << "the card's 2,00 on top of the sale's 1,00";
    const std::string n = IntToStr(v->NVENDA);
    // Read from the table as well, since the value in memory does not prove that the sale was
    // saved.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VEND WHERE NVENDA = " + n + " AND ABS(VALDESCTRATEIO - 3) < 0.0001"), 1);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP WHERE ABS(SAQUE - 10) < 0.0001 AND S6_NSU = '000001'"), 1);
    auto t = Registro(p);
    EXPECT_NEAR(t->W1_VALOR_DESCONTO, 2.00, 1e-9);
    EXPECT_NEAR(t->W1_VALOR_TOTAL, 58.80, 1e-9);
    EXPECT_EQ(t->W1_AI_ID, stfAprovada);
}

// After the approval the record or the sale cannot take the charge: it is
// undone before the error, and nothing stays pending.
TEST_F(TEFProxy, ApprovalThatCannotBeRecordedIsUndoneBeforeTheError)
{
    // A discount beyond the seller's 10 %.
    {
        auto v = NovaVenda();
        TRoteiroTEF desconto;
        // 51,80 less 40,00 is a discount of 11,80, well over the 5,18 that 10 % allows.
        desconto.Campos = {{"210-081", "40,00"}};
        sim->Roteiro("CRT", desconto);
        TPagamento* p = PagamentoCartao(*v, 51.80);
        const std::string erro = MessageOf([&] { NovoProxy()->AdicionaPagamento(v.get(), p); });
        EXPECT_EQ(erro.rfind("Operação não permitida", 0), 0u) << erro;
        EXPECT_NEAR(v->VALDESCTRATEIO, 0, 1e-9);
        // The record had been written with 10 before the discount was refused, so the undo can be
        // followed in its history.
        EXPECT_EQ(Historico(p->VenTP_ID), "10 50 70");
        EXPECT_TRUE(Registro(p)->W1_CONFIRMADO);
    }
    // The record refused by the database.
    {
        // This trigger stays for the rest of the test, so the last sale below also fails to get
        // its record.
        TTestDatabases::Exec(db.Local(), R"(
CREATE EXCEPTION E_VENTEF_RECUSADA 'gravacao recusada pelo teste';
SET TERM ^ ;
CREATE TRIGGER VENTEF_RECUSA FOR VENTEF BEFORE INSERT AS BEGIN EXCEPTION E_VENTEF_RECUSADA; END^
SET TERM ; ^
)");
        auto v = NovaVenda();
        TPagamento* p = PagamentoCartao(*v, 51.80);
        const std::string erro = MessageOf([&] { NovoProxy()->AdicionaPagamento(v.get(), p); });
        EXPECT_NE(erro.find("gravacao recusada pelo teste"), std::string::npos) << erro;
        // The undo worked this time, so the error must carry the database's reason without the
        // extra sentence about a failed undo.
        EXPECT_EQ(erro.find("não pôde ser desfeita"), std::string::npos) << erro;
        EXPECT_FALSE(Registro(p));
    }
    const TLivroTEF livro = sim->Livro();
    ASSERT_EQ(livro.Transacoes.size(), 2u);
    EXPECT_EQ(livro.Quantas(TTransacaoSimulada::tsDesfeita), 2) << "the undo is sent even without a row";
    EXPECT_TRUE(livro.Falhas.empty());
    EXPECT_EQ(bllTef->PagamentosPendentes().Count(), 0);

    // A card program that stops answering before the undo: the error says so.
    auto v = NovaVenda();
    TRoteiroTEF mudo;
    mudo.SemStatus = true;
    sim->Roteiro("NCN", mudo);
    TPagamento* p = PagamentoCartao(*v, 51.80);
    const std::string erro = MessageOf([&] { NovoProxy()->AdicionaPagamento(v.get(), p); });
    const std::string desfazer = "\rA transação TEF não pôde ser desfeita: TEF Não está ativo";
    EXPECT_NE(erro.find("gravacao recusada pelo teste"), std::string::npos) << erro;
    ASSERT_GT(erro.size(), desfazer.size());
    // The original reason comes first and the undo's failure is appended, so the operator learns
    // both.
    EXPECT_EQ(erro.substr(erro.size() - desfazer.size()), desfazer);
    // The simulator still holds this charge as pending, while the database has no record of it.
    EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), 1);
}

}  // namespace
