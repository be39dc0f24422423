// Discounts and payments of a sale on real embedded databases: the
// salesperson's limits, the sharing of a sale discount over the items (and
// its bound), the payment rules with change, instalments and NSU, the cash
// withdrawal turned into change, and cancelling the payments.

#include "shell/uFuncoesUteis.h"

#include "tests/sale/uBLLVendaTestFixture.h"

namespace {

// Counts the notifications a sale sends. Vezes is not reset anywhere, so each test registers a
// fresh observer just before the operation it measures; otherwise the notifications of the
// preparatory calls would be counted too.
class TContaObservador : public IObserverVenda {
public:
    int Vezes = 0;
    void UpdateVenda() override { ++Vezes; }
};

class DescontoPagamentoTest : public TVendaTestBase {
protected:
    // Overriding SetUp hides the base version from the test runner, so it has to be called
    // explicitly, and before the session is opened.
    void SetUp() override
    {
        TVendaTestBase::SetUp();
        AbrirSessao(Date());
    }

    // Returns each item's share of the sale discount in item order. Cancelled items are included,
    // so position k of the result is always item k of the sale.
    static std::vector<double> Rateio(const TVenda& v)
    {
        std::vector<double> r;
        for (TVendaItem* i : v.Itens) r.push_back(i->C3_VRATDESC);
        return r;
    }
};

// ---------------------------------------------------------- item discount

TEST_F(DescontoPagamentoTest, ItemDiscountStaysWithinTheSalespersonsLimit)
{
    std::unique_ptr<TVenda> v = Venda({40});
    // A percentage and an amount are held to the same 10 % limit: 10.01 % is just over it, and on
    // an item of 40.00 the limit is 4.00, so 5.00 is refused as well.
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoItem(1, 10.01, tdPercentual, v.get()); }), "Desconto acima do permitido");
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoItem(1, 5.00, tdValor, v.get()); }),
              "Desconto acima do permitido");  // the limit is 4.00
    EXPECT_DOUBLE_EQ(v->Itens[0]->C3_VDESC, 0);

    TContaObservador obs;
    v->RegisterObserver(&obs);
    // Set by hand to a status other than 10, so that the 10 expected below shows that the discount
    // itself moved the sale back and saved it that way.
    v->STCOD = 20;
    bll->DescontoNoItem(1, 10, tdPercentual, v.get());
    EXPECT_DOUBLE_EQ(v->Itens[0]->C3_VDESC, 4);
    EXPECT_DOUBLE_EQ(v->VALTOTAL, 36);
    EXPECT_EQ(v->STCOD, 10);
    EXPECT_EQ(obs.Vezes, 1);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENPR WHERE C3_VDESC = 4 AND DESCTUNI = 4"), 1);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND WHERE STCOD = 10 AND VALTOTAL = 36"), 1);

    bll->DescontoNoItem(1, 2.5, tdValor, v.get());  // replaces the earlier one
    // Were the two discounts added, the item would carry 6.50, which is above the 4.00 limit.
    EXPECT_DOUBLE_EQ(v->Itens[0]->C3_VDESC, 2.5);
}

TEST_F(DescontoPagamentoTest, ItemDiscountCannotExceedTheItemEvenWithAFullLimit)
{
    std::unique_ptr<TVenda> v = bll->NovaVenda(0);
    v->VENDEDOR = 4;              // 100 %
    Adiciona(*v, 3, 1.99, 7.99);  // 15.9001, rounded to 15.90
    bll->DescontoNoItem(1, 15.90, tdValor, v.get());
    EXPECT_DOUBLE_EQ(v->VALTOTAL, 0);
    // A full limit is the item's value to the cent: one cent more is above it.
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoItem(1, 15.91, tdValor, v.get()); }), "Desconto acima do permitido");
    // The refused call must keep the discount already given, not clear it.
    EXPECT_DOUBLE_EQ(v->Itens[0]->C3_VDESC, 15.90);
    // 100 % of 15.9001 is the item's 15.90 to the cent: taken, not refused
    // for a hundredth of a cent.
    bll->DescontoNoItem(1, 100, tdPercentual, v.get());
    // Compared in cents because the unrounded product 15.9001 and the item's 15.90 differ by
    // 0.0001, which does not count as money here.
    EXPECT_EQ(Centavos(v->VALTOTAL), 0);
    // Past a limit above 100 % the item's own value is the bound.
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO CADVEN (VENCOD, VENNOME, PERCDESCT) VALUES (6, 'DONO', 150);");
    // 150 % of 15.90 is 23.85, so 15.91 passes the salesperson's limit and meets the second bound,
    // the item's own value, which has its own message.
    v->VENDEDOR = 6;
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoItem(1, 15.91, tdValor, v.get()); }),
              "Desconto maior que o valor do item!");
}

// ---------------------------------------------------------- sale discount

TEST_F(DescontoPagamentoTest, SaleDiscountIsSharedSoThatTheSharesAddUp)
{
    struct TCaso {
        std::vector<double> precos;
        double desconto;
        std::vector<double> partes;
    };
    // Each share is proportional to the item's price and rounded to the cent, and the largest item
    // absorbs the difference. In the last case 0.05 over 100.00 gives 0.0167 for each item,
    // rounded to 0.02 for the first two, so 33.34 takes the remaining 0.01. In the fourth, 0.005
    // rounds up to 0.01 twice and 9.98 takes 4.98.
    const TCaso casos[] = {
        {{10, 20, 70}, 10, {1, 2, 7}},       // the largest takes the rest
        {{1, 1, 1}, 1, {0.34, 0.33, 0.33}},  // the first is the largest on ties
        {{70, 20, 10}, 10, {7, 2, 1}},
        {{0.01, 0.01, 9.98}, 5, {0.01, 0.01, 4.98}},
        {{33.33, 33.33, 33.34}, 0.05, {0.02, 0.02, 0.01}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.desconto);
        std::unique_ptr<TVenda> v = bll->NovaVenda(0);
        // A salesperson with a full limit is needed because the case of 5.00 on a sale of 10.00 is
        // a 50 % discount.
        v->VENDEDOR = 4;
        for (double p : c.precos) Adiciona(*v, 1, 1, p);
        bll->DescontoNoFechamentoDaVenda(v.get(), c.desconto, false);
        std::vector<double> r = Rateio(*v);
        double soma = 0;
        for (size_t k = 0; k < r.size(); ++k) {
            EXPECT_NEAR(r[k], c.partes[k], 1e-9) << k;
            soma += r[k];
        }
        // Sums of cents are not exact in a double, hence the tolerance; it is far below a cent, so
        // a lost or extra cent still fails.
        EXPECT_NEAR(soma, c.desconto, 1e-9);
        EXPECT_DOUBLE_EQ(v->VALDESCTRATEIO, c.desconto);
        EXPECT_NEAR(v->VALTOTAL, v->VALTOTMERC - c.desconto, 1e-9);
    }
}

TEST_F(DescontoPagamentoTest, SaleDiscountSkipsCancelledItemsAndZeroRemovesIt)
{
    std::unique_ptr<TVenda> v = Venda({30, 12}, 4);
    // Changing the record state by hand leaves the totals alone. Totalizar has to follow, so that
    // the goods total falls from 42 to the 30 of the live item.
    v->Itens[1]->SITREG = "*";
    bll->Totalizar(v.get());
    bll->DescontoNoFechamentoDaVenda(v.get(), 3, false);
    EXPECT_EQ(Rateio(*v), (std::vector<double>{3, 0}));
    // Taxes see the net value of the item.
    EXPECT_NEAR(v->Itens[0]->C3_VBC_IBSCBS, 27, 1e-9);

    // Zero is a valid discount that means removal: the shares and the stored discount are cleared
    // and the total returns to 30.
    bll->DescontoNoFechamentoDaVenda(v.get(), 0, false);
    EXPECT_EQ(Rateio(*v), (std::vector<double>{0, 0}));
    EXPECT_DOUBLE_EQ(v->VALDESCTRATEIO, 0);
    EXPECT_DOUBLE_EQ(v->VALTOTAL, 30);
}

TEST_F(DescontoPagamentoTest, SaleDiscountChecksValueLimitAndPreAuthorisation)
{
    std::unique_ptr<TVenda> v = Venda({50, 50});  // salesperson limit 10 %
    // Written straight to the field, so no limit is checked. The goods are worth 100 and the sale
    // 90 after it, which makes 90 the bound for the sale discount.
    v->Itens[0]->C3_VDESC = 10;
    bll->Totalizar(v.get());
    // Value check first, whatever the limit.
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoFechamentoDaVenda(v.get(), 90.01, true); }),
              "Valor do desconto superior ao valor da venda");
    // 90 is far beyond the 10 % limit and still passes: true as the last argument lifts the
    // salesperson's limit, but not the check against the sale's value shown just above.
    bll->DescontoNoFechamentoDaVenda(v.get(), 90, true);
    EXPECT_DOUBLE_EQ(v->VALTOTAL, 0);
    // The sale discount is removed before the item discount, so the limit cases below start from a
    // plain sale of 100, where 10 % is 10.00.
    bll->DescontoNoFechamentoDaVenda(v.get(), 0, false);
    v->Itens[0]->C3_VDESC = 0;
    bll->Totalizar(v.get());

    EXPECT_EQ(MessageOf([&] { bll->DescontoNoFechamentoDaVenda(v.get(), 15, false); }),
              "Operação não permitida \r\rValor do desconto R$ 15,00\rDesconto máximo permitido (10%) R$ 10,00");
    EXPECT_DOUBLE_EQ(v->VALDESCTRATEIO, 0);
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoFechamentoDaVenda(v.get(), -1, false); }),
              "O valor do desconto não pode ser negativo");

    // A pre-authorised value takes the place of the percentage limit when it is higher: 12 is
    // accepted although 10 % is only 10.00, and 15 is refused with 12.00 quoted as the maximum.
    v->Desconto_Previsto_No_Fechamento = 12;
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoFechamentoDaVenda(v.get(), 15, false); }),
              "Operação não permitida \r\rDesconto pré-autorizado R$ 12,00\rValor do desconto R$ 15,00\r"
              "Desconto máximo permitido R$ 12,00");
    bll->DescontoNoFechamentoDaVenda(v.get(), 12, false);  // within the pre-authorised value
    EXPECT_DOUBLE_EQ(v->VALDESCTRATEIO, 12);
    bll->DescontoNoFechamentoDaVenda(v.get(), 10, false);  // within the limit
    EXPECT_DOUBLE_EQ(v->VALDESCTRATEIO, 10);
}

TEST_F(DescontoPagamentoTest, SharingThatCannotSettleIsRefusedAndLeavesTheSharesAsTheyWere)
{
    std::unique_ptr<TVenda> v = Venda({10, 10, 5}, 4);
    bll->DescontoNoFechamentoDaVenda(v.get(), 1, false);
    // A copy by value, so the comparison after the refused call is with the shares as they stood
    // here.
    const std::vector<double> antes = Rateio(*v);
    // An item cancelled behind the totals' back: the goods total still counts
    // it, so the discount passes the value check but the live items cannot
    // take it.
    v->Itens[2]->SITREG = "*";
    // The stale goods total is still 25, so a discount of 25 is not above it, but the two live
    // items can absorb only 20.
    EXPECT_EQ(MessageOf([&] { bll->DescontoNoFechamentoDaVenda(v.get(), 25, false); }),
              "Não foi possível ratear o desconto de R$ 25,00 entre os itens da venda");
    EXPECT_EQ(Rateio(*v), antes);
    EXPECT_DOUBLE_EQ(v->VALDESCTRATEIO, 1);
}

// ---------------------------------------------------------------- payments

TEST_F(DescontoPagamentoTest, ChangeOnlyFromWalletsThatGiveIt)
{
    struct TCaso {
        int carteira;
        double valor;
        const char* mensagem;
    };
    // The sale is worth 50, so 70 would need 20 of change. 0.004 is refused like zero because it
    // is less than a cent once rounded.
    const TCaso recusas[] = {
        {1, 0, "Valor do pagamento deve ser superior a zero"},
        {1, 0.004, "Valor do pagamento deve ser superior a zero"},
        {99, 10, "Carteira não localizada"},
        {7, 10, "A carteira deve ser de Crédito para poder receber um pagamento"},
        {8, 10, "A Carteira SEM MEIO está com o campo meio de pagamento em branco"},
        {3, 70, "A Carteira CHEQUE não aceita troco"},
        {2, 70, "A Carteira CARTAO não aceita troco"},  // card: never, whatever ACEITATROCO says
    };
    std::unique_ptr<TVenda> v = Venda({25, 25});
    for (const TCaso& c : recusas) {
        EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), c.carteira, c.valor); }), c.mensagem);
        EXPECT_EQ(v->Pagamentos.Count(), 0);
        EXPECT_EQ(v->STCOD, 10);
    }
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTP"), 0);

    TContaObservador obs;
    v->RegisterObserver(&obs);
    TPagamento* p = bll->AdicionaPagamento(v.get(), 1, 70);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->VALOR, 70);
    // Change is what exceeds the amount still due: 70 - 50 = 20. VALOR keeps the full 70 handed
    // over.
    EXPECT_DOUBLE_EQ(p->TROCO, 20);
    EXPECT_TRUE(p->S6_AceitaTroco);
    EXPECT_EQ(p->SEQ, 1);
    EXPECT_EQ(p->SITREG, "V");
    EXPECT_EQ(p->TPG_CODIGO, "1");
    EXPECT_EQ(p->DESCRICAO, "DINHEIRO");
    EXPECT_EQ(p->S6_S9_CMP, "01");
    EXPECT_EQ(p->CTRLABERTURA, 1);
    EXPECT_EQ(v->STCOD, 20);
    EXPECT_EQ(obs.Vezes, 1);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTP WHERE VALOR = 70 AND TROCO = 20"), 1);

    // Fully paid: nothing is added, saved or told.
    EXPECT_EQ(bll->AdicionaPagamento(v.get(), 1, 10), nullptr);
    // A sale already paid gives a null pointer and no exception, unlike the refusals above, so a
    // caller must test the result before using it.
    EXPECT_EQ(v->Pagamentos.Count(), 1);
    EXPECT_EQ(obs.Vezes, 1);
}

// A payment the card program is about to charge is saved as such from its
// very first write: a stop before its transaction is recorded leaves a
// payment the next start knows was never charged (and removes), never one
// that passes for paid. Only on a terminal with a card client.
TEST_F(DescontoPagamentoTest, ACardPaymentIsSavedAsNotYetChargedFromItsFirstWrite)
{
    struct TCaso {
        int cliente;
        int carteira;
        const char* gravado;
    };
    // Only a card wallet on a terminal whose card client is not 0 is marked S. Either condition
    // missing, as in the last two cases, gives N.
    for (const TCaso& c : {TCaso{1, 2, "S"}, TCaso{3, 2, "S"}, TCaso{0, 2, "N"}, TCaso{1, 1, "N"}}) {
        SCOPED_TRACE("card client " + std::to_string(c.cliente) + ", wallet " + std::to_string(c.carteira));
        caixaPDV->H4_V9_ID = c.cliente;
        std::unique_ptr<TVenda> v = Venda({25});
        TPagamento* p = bll->AdicionaPagamento(v.get(), c.carteira, 5);
        ASSERT_NE(p, nullptr);
        // Read from the table and not from the object, since what matters is the row left behind
        // if the program stops at this point.
        EXPECT_EQ(TTestDatabases::Linhas(
                      db.Local(), "select S6_ACIONA_TEF from VENTP where VENTP_ID = " + std::to_string(p->VenTP_ID)),
                  std::string(c.gravado) + ";|");
    }
    caixaPDV->H4_V9_ID = 0;
}

TEST_F(DescontoPagamentoTest, TheEleventhPaymentIsRefused)
{
    std::unique_ptr<TVenda> v = Venda({25, 25});
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(bll->AdicionaPagamento(v.get(), 1, 1));
    EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), 1, 1); }),
              "Maximo de 10 meios de pagamento por venda excedido");
    // The count is checked even for a payment of 40, which would settle the sale exactly.
    EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), 1, 40); }),
              "Maximo de 10 meios de pagamento por venda excedido");
    EXPECT_EQ(v->Pagamentos.Count(), 10);
    EXPECT_DOUBLE_EQ(v->GetFaltaReceber(), 40);
}

TEST_F(DescontoPagamentoTest, InstalmentsAreAskedAndChecked)
{
    std::unique_ptr<TVenda> v = Venda({25, 25});
    // The scripted answers are used up in order, one for each question: accepted or not, the
    // number, the text. The fourth is declined, so its 2 is ignored and the instalments count as
    // not given.
    perguntas->Respostas = {{true, 0, ""}, {true, 4, ""}, {true, -1, ""}, {false, 2, ""}, {true, 2, ""}};
    EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), 4, 50); }), "Quantidade de parcelas inválida");
    EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), 4, 50); }),
              "Quantidade de parcelas superior ao permitido (3) para carteira CREDIARIO");
    EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), 4, 50); }), "Quantidade de parcelas inválida");
    EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), 4, 50); }), "Quantidade de parcelas não informada");
    EXPECT_EQ(v->Pagamentos.Count(), 0);
    TPagamento* p = bll->AdicionaPagamento(v.get(), 4, 20);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->S6_QTD_PARCELAS, 2);
    EXPECT_EQ(perguntas->Perguntas.back(), "Parcelamento|A carteira CREDIARIO Permite parcelamento de até 3 vezes\r"
                                           "Informe a quantidade de parcelas que deseja?");

    // Without the operator's choice, the wallet's maximum.
    TPagamento* carne = bll->AdicionaPagamento(v.get(), 5, 25);
    EXPECT_EQ(carne->S6_QTD_PARCELAS, 3);
    // Still the five questions of wallet 4: wallet 5 took its maximum of 3 without asking.
    EXPECT_EQ(perguntas->Perguntas.size(), 5u);
    EXPECT_EQ(bll->AdicionaPagamento(v.get(), 1, 5)->S6_QTD_PARCELAS, 1);
}

TEST_F(DescontoPagamentoTest, WalletsThatRequireAnNsuAskForIt)
{
    std::unique_ptr<TVenda> v = Venda({25, 25});
    perguntas->Respostas = {{false, 0, ""}, {true, 0, "004512"}};
    EXPECT_EQ(MessageOf([&] { bll->AdicionaPagamento(v.get(), 6, 50); }), "NSU não informado");
    TPagamento* p = bll->AdicionaPagamento(v.get(), 6, 50);
    // The NSU is kept as text, so its leading zeros survive.
    EXPECT_EQ(p->S6_NSU, "004512");
    EXPECT_EQ(perguntas->Perguntas.back(), "NSU|NSU:|Informe o NSU");
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTP WHERE S6_NSU = '004512'"), 1);
}

TEST_F(DescontoPagamentoTest, WithdrawalBecomesChangeOnceAndBack)
{
    std::unique_ptr<TVenda> v = Venda({100});
    TPagamento* p = bll->AdicionaPagamento(v.get(), 2, 100);
    p->SAQUE = 30;  // recorded by the card program
    bll->Totalizar(v.get());
    EXPECT_EQ(MessageOf([&] { bll->SaqueParaTroco(nullptr); }), "A variavél pVenda não está instânciada!");

    // The 30 is added to both the amount and the change, 130 and 30, so the net received stays
    // 100.
    bll->SaqueParaTroco(v.get());
    EXPECT_DOUBLE_EQ(p->VALOR, 130);
    EXPECT_DOUBLE_EQ(p->TROCO, 30);
    EXPECT_DOUBLE_EQ(v->TOTRECEBIDO, 130);
    EXPECT_DOUBLE_EQ(v->VALTROCO, 30);
    // Confirmed again after a failed send: the withdrawal is not paid twice.
    bll->SaqueParaTroco(v.get());
    EXPECT_DOUBLE_EQ(p->VALOR, 130);
    EXPECT_DOUBLE_EQ(v->TOTRECEBIDO, 130);

    bll->TrocoParaSaque(v.get());
    EXPECT_DOUBLE_EQ(p->VALOR, 100);
    EXPECT_DOUBLE_EQ(p->TROCO, 0);
    EXPECT_DOUBLE_EQ(v->TOTRECEBIDO, 100);
    EXPECT_DOUBLE_EQ(v->VALTROCO, 0);
    // A second reversal must change nothing either: taking the 30 off again would leave 70.
    bll->TrocoParaSaque(v.get());
    EXPECT_DOUBLE_EQ(p->VALOR, 100);

    v->STCOD = 25;
    bll->SaqueParaTroco(v.get());
    bll->Save(v.get());
    // FinalizarVenda runs here inside a transaction that the caller opens and commits.
    const int id = db.Local().StarTransaction();
    bll->FinalizarVenda(v.get());
    db.Local().Commit(id);
    EXPECT_EQ(v->STCOD, 30);
    // The cash movement holds the net amount, 130 received less 30 given as change.
    EXPECT_DOUBLE_EQ(Valor(db.Local(), "SELECT S2_VALOR FROM CAIXA_MOVIMENTO").AsDouble(), 100);
}

TEST_F(DescontoPagamentoTest, RemovingAndCancellingPayments)
{
    std::unique_ptr<TVenda> v = Venda({30, 20}, 4);
    bll->DescontoNoFechamentoDaVenda(v.get(), 5, false);
    TPagamento* a = bll->AdicionaPagamento(v.get(), 1, 10);
    TPagamento* b = bll->AdicionaPagamento(v.get(), 2, 20);
    // The ids are copied now because payment a is removed below and its row is then looked up by
    // id.
    const int idA = a->VenTP_ID, idB = b->VenTP_ID;
    // A card transaction row tied to payment b, inserted by hand; it is what makes
    // TemComprovantesTEF answer true.
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID) VALUES (1, " + std::to_string(idB) + ");");
    EXPECT_TRUE(bll->TemComprovantesTEF(v.get()));

    bll->RemovePagamentoID(v.get(), 99999);  // none: nothing happens
    EXPECT_EQ(v->Pagamentos.Count(), 2);
    bll->RemovePagamentoID(v.get(), idA);
    EXPECT_EQ(v->Pagamentos.Count(), 1);
    EXPECT_DOUBLE_EQ(v->TOTRECEBIDO, 20);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTP WHERE VENTP_ID = " + std::to_string(idA)), 0);
    EXPECT_EQ(bll->AdicionaPagamento(v.get(), 1, 5)->SEQ, 2);  // positions are never renumbered

    TContaObservador obs;
    v->RegisterObserver(&obs);
    // Cancelling undoes more than the payments: their card transactions, the sale discount and the
    // status go back as well, with a single notification for the whole operation.
    bll->CancelarPagamentos(v.get());
    EXPECT_EQ(obs.Vezes, 1);
    EXPECT_EQ(v->Pagamentos.Count(), 0);
    EXPECT_EQ(v->STCOD, 10);
    EXPECT_DOUBLE_EQ(v->VALDESCTRATEIO, 0);
    EXPECT_EQ(Rateio(*v), (std::vector<double>{0, 0}));
    EXPECT_DOUBLE_EQ(v->VALTOTAL, 50);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTP"), 0);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTEF"), 0);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND WHERE STCOD = 10 AND VALDESCTRATEIO = 0"), 1);
    EXPECT_FALSE(bll->TemComprovantesTEF(v.get()));
    EXPECT_EQ(db.Local().TransactionCount(), 0);
}

}  // namespace

namespace {

TEST_F(DescontoPagamentoTest, FailedStatusChangeAndPaymentCancellationRollBack)
{
    std::unique_ptr<TVenda> v = Venda({30});
    TPagamento* p = bll->AdicionaPagamento(v.get(), 2, 30);
    TTestDatabases::Exec(db.Local(),
                         "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID) VALUES (1, " + std::to_string(p->VenTP_ID) + ");");
    // The database refuses the status the operations want to write.
    TTestDatabases::Exec(db.Local(),
                         "ALTER TABLE VEND ADD CONSTRAINT CK_VEND_TESTE CHECK (STCOD <> 10 AND STCOD <> 77);");

    // Finding the constraint's name in the message shows that the database's own refusal reaches
    // the caller.
    EXPECT_NE(MessageOf([&] { bll->MudarStatus(v.get(), 77); }).find("CK_VEND_TESTE"), std::string::npos);
    EXPECT_EQ(v->STCOD, 20);  // the object keeps its status
    EXPECT_EQ(db.Local().TransactionCount(), 0);

    // Cancelling has to write status 10, which the constraint refuses. The deletions and the
    // status change must share one transaction, or the rows counted below would already be gone.
    EXPECT_NE(MessageOf([&] { bll->CancelarPagamentos(v.get()); }).find("CK_VEND_TESTE"), std::string::npos);
    EXPECT_EQ(db.Local().TransactionCount(), 0);
    // The card transaction and the payment row are still there.
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTEF"), 1);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VENTP"), 1);
    EXPECT_EQ(Conta(db.Local(), "SELECT COUNT(*) FROM VEND WHERE STCOD = 20"), 1);
}

}  // namespace
