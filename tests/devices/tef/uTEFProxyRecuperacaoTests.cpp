// What a card-payment proxy settles when it is created, and an undo that
// failed half-way completed by the next one.

#include "tests/devices/tef/uTEFProxyFixture.h"

#include <gtest/gtest.h>

namespace {

class TEFProxyRecuperacao : public TTEFProxyTest {};

TEST_F(TEFProxyRecuperacao, PaymentsThatNeverGotTheirRecordAreRemovedWhenAProxyIsCreated)
{
    // Sale B: its card transaction was recorded and is still pending.
    auto b = NovaVenda();
    TPagamento* cb = PagamentoCartao(*b, 51.80);
    const int idB = cb->VenTP_ID;
    NovoProxy()->AdicionaPagamento(b.get(), cb);
    // Its NFC-e was signed and its fate is not known yet: it stays pending.
    bll->MudarStatus(b.get(), StatusVenda::NFCeAssinada);
    // Sale A: the program stopped twice between the card request and the
    // record; its cash payment stays.
    auto a = NovaVenda();
    TPagamento* dinheiro = bll->AdicionaPagamento(a.get(), 1, 10);
    TPagamento* c1 = PagamentoCartao(*a, 20);
    TPagamento* c2 = PagamentoCartao(*a, 21.80);
    c1->S6_Aciona_TEF = true;
    c2->S6_Aciona_TEF = true;
    bll->Save(a.get());
    const int idDinheiro = dinheiro->VenTP_ID;
    // A flagged payment whose sale is gone stops nothing.
    TTestDatabases::Exec(db.Local(), "INSERT INTO VENTP (VENTP_ID, NVENDA, S6_ACIONA_TEF) VALUES (9000, 99999, 'S')");

    cliente->Chamadas.clear();
    NovoProxy();
    EXPECT_EQ(cliente->Chamadas, std::vector<std::string>{"TratarPendentes 1"})
        << "the pending transaction goes to the client";
    auto lidaA = bll->LoadVenda(a->NVENDA);
    ASSERT_EQ(lidaA->Pagamentos.Count(), 1);
    EXPECT_EQ(lidaA->Pagamentos[0]->VenTP_ID, idDinheiro);
    EXPECT_NEAR(lidaA->TOTRECEBIDO, 10, 1e-9);
    auto lidaB = bll->LoadVenda(b->NVENDA);
    ASSERT_EQ(lidaB->Pagamentos.Count(), 1);
    EXPECT_EQ(lidaB->Pagamentos[0]->VenTP_ID, idB);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VENTP WHERE VENTP_ID = 9000"), 1);
}

TEST_F(TEFProxyRecuperacao, HalfFailedUndoIsCompletedByTheNextOne)
{
    auto v = NovaVenda();
    TPagamento* p1 = PagamentoCartao(*v, 30);
    TPagamento* p2 = PagamentoCartao(*v, 21.80);
    const int id1 = p1->VenTP_ID, id2 = p2->VenTP_ID;
    auto proxy = NovoProxy();
    proxy->AdicionaPagamento(v.get(), p1);
    proxy->AdicionaPagamento(v.get(), p2);

    TRoteiroTEF mudo;
    mudo.SemStatus = true;
    sim->Roteiro("NCN", TRoteiroTEF());
    sim->Roteiro("NCN", mudo);
    dialogos->Caixas.clear();
    EXPECT_EQ(MessageOf([&] { proxy->NaoConfirmaPagamentos(v.get(), nullptr); }), "TEF Não está ativo");
    EXPECT_EQ(Historico(id1), "10 50 70");
    EXPECT_EQ(Historico(id2), "10 50");
    EXPECT_FALSE(Registro(id2)->W1_CONFIRMADO);
    EXPECT_TRUE(dialogos->Caixas.empty());

    // Escape again: the undone one is not "confirmed" and is not sent again.
    proxy->NaoConfirmaPagamentos(v.get(), nullptr);
    EXPECT_EQ(Historico(id1), "10 50 70");
    EXPECT_EQ(Historico(id2), "10 50 70");
    EXPECT_EQ(Requisicoes("NCN"), 3);
    EXPECT_EQ(dialogos->Textos(), std::vector<std::string>{"Transação não foi efetuada. Favor reter o Cupom."});
    const TLivroTEF livro = sim->Livro();
    EXPECT_EQ(livro.Quantas(TTransacaoSimulada::tsDesfeita), 2);
    EXPECT_TRUE(livro.Falhas.empty());
    EXPECT_EQ(bllTef->PagamentosPendentes().Count(), 0);

    // A third Escape has nothing left to undo and says nothing.
    proxy->NaoConfirmaPagamentos(v.get(), nullptr);
    EXPECT_EQ(Requisicoes("NCN"), 3);
    EXPECT_EQ(dialogos->Caixas.size(), 1u);
}

}  // namespace
