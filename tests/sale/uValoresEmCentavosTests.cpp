// Money decisions compare cents: amounts kept as binary fractions that add
// up exactly (0.1 + 0.2 against 0.30, 33.33 x 3 against 99.99, 15 % of 8.20
// against 1.23) must neither fall short nor run over by a hair. Each row is a
// decision of the sale with its outcome, and one cent further the refusal.

#include "shell/uFuncoesUteis.h"

#include "sale/uModelVendaItem.h"

#include "tests/sale/uBLLVendaTestFixture.h"

#include <functional>

namespace {

// Runs sales through the sale logic with amounts that binary fractions hold inexactly and compares
// each outcome as text. A table row carries a closure that builds its own sale, pays or discounts
// it and lets any refusal escape as an exception; OutcomeOf turns that into the string compared
// with the expected one. The fixture supplies the session, the seller and PagaEFinaliza, which
// takes a sale through payment to status 30. ValorMaximoVenda is shared by the rows and set again
// before each. A last test feeds the cent helpers directly.
const char* const kAceito = "<no exception>";

class ValoresEmCentavosTest : public TVendaTestBase {
protected:
    // Seller 5, added here, is the one the discount helpers pass to Venda, and its 15 is the limit
    // quoted in the refusal text. Seller 4 of the full-limit rows does not come from this method.
    void SetUp() override
    {
        TVendaTestBase::SetUp();
        AbrirSessao(Date());
        // A salesperson allowed 15 %: no binary fraction holds 15 % of 8.20.
        TTestDatabases::Exec(db.BackOffice(), "INSERT INTO CADVEN (VENCOD, VENNOME, PERCDESCT) VALUES (5, 'BIA', 15);");
    }

    // Pays in cash and finishes inside a local transaction, as the payment
    // screen does; afterwards nothing is left to receive.
    void PagaEFinaliza(TVenda& v, double valor)
    {
        ASSERT_NE(bll->AdicionaPagamento(&v, 1, valor), nullptr);
        // One more cent must be turned down. 0.1 + 0.2 is stored slightly above 0.30, so a raw
        // comparison would still see something to receive and take it.
        EXPECT_EQ(bll->AdicionaPagamento(&v, 1, 0.01), nullptr);
        EXPECT_DOUBLE_EQ(v.VALTROCO, 0);
        v.STCOD = 25;
        const int t = db.Local().StarTransaction();
        try {
            bll->FinalizarVenda(&v);
            db.Local().Commit(t);
        } catch (...) {
            // The rollback closes the transaction before the exception goes on to OutcomeOf, so a
            // refused row leaves nothing open for the next one.
            db.Local().Rollback(t);
            throw;
        }
        EXPECT_EQ(v.STCOD, 30);
    }
};

TEST_F(ValoresEmCentavosTest, DecisionsOnAmountsCompareCents)
{
    struct TCaso {
        const char* nome;
        std::function<void()> decisao;
        const char* resultado;
    };
    auto tresVezes3333 = [this] { return Venda({33.33, 33.33, 33.33}); };
    // The maximum is in place before the sale is built, so it applies to the whole life of that
    // sale, from the first item to the finish.
    auto comMaximo = [this](double maximo) {
        ValorMaximoVenda = maximo;
        std::unique_ptr<TVenda> v = Venda({0.10, 0.20});
        PagaEFinaliza(*v, 0.30);
    };
    // 15 % of 8.20 is exactly 1.23 in cents, so 1.23 is the last accepted value and 1.24 the first
    // refused.
    auto descontoNoItem = [this](double valor) {
        std::unique_ptr<TVenda> v = Venda({8.20}, 5);
        bll->DescontoNoItem(1, valor, tdValor, v.get());
    };
    auto descontoNaVenda = [this](double valor) {
        std::unique_ptr<TVenda> v = Venda({8.20}, 5);
        v->STCOD = 20;
        bll->DescontoNoFechamentoDaVenda(v.get(), valor, false);
    };
    const TCaso casos[] = {
        {"0.10 + 0.20 paid with 0.30",
         [this] {
             std::unique_ptr<TVenda> v = Venda({0.10, 0.20});
             PagaEFinaliza(*v, 0.30);
         },
         kAceito},
        {"33.33 three times paid with 99.99",
         [this, tresVezes3333] {
             std::unique_ptr<TVenda> v = tresVezes3333();
             PagaEFinaliza(*v, 99.99);
         },
         kAceito},
        {"three units of 33.33 paid with 99.99",
         [this] {
             // One item with quantity 3 makes the total by multiplication, where the row before
             // adds three separate items.
             std::unique_ptr<TVenda> v = bll->NovaVenda(0);
             Adiciona(*v, 1, 3, 33.33);
             PagaEFinaliza(*v, 99.99);
         },
         kAceito},
        {"0.30 in a wallet without change against 0.10 + 0.20",
         [this] {
             std::unique_ptr<TVenda> v = Venda({0.10, 0.20});
             ASSERT_NE(bll->AdicionaPagamento(v.get(), 3, 0.30), nullptr);
             EXPECT_DOUBLE_EQ(v->Pagamentos[0]->TROCO, 0);
         },
         kAceito},
        {"0.10 + 0.20 against a maximum sale of 0.30", [comMaximo] { comMaximo(0.30); }, kAceito},
        {"0.10 + 0.20 against a maximum sale of 0.29", [comMaximo] { comMaximo(0.29); },
         "Valor máximo da venda excede o máximo permitido que é de [0,29]"},
        {"0.10 + 0.20 as a unit value",
         [this] {
             std::unique_ptr<TVenda> v = bll->NovaVenda(0);
             Adiciona(*v, 1, 1, 0.1 + 0.2);
         },
         kAceito},
        {"1.005 as a unit value",
         [this] {
             std::unique_ptr<TVenda> v = bll->NovaVenda(0);
             Adiciona(*v, 1, 1, 1.005);
         },
         "O valor unitário do item (ARR5) deve ter duas casas decimais"},
        {"1.23 off an item of 8.20 with a limit of 15 %", [descontoNoItem] { descontoNoItem(1.23); }, kAceito},
        {"1.24 off an item of 8.20 with a limit of 15 %", [descontoNoItem] { descontoNoItem(1.24); },
         "Desconto acima do permitido"},
        {"all of three units of 0.10 off with a full limit",
         [this] {
             // Three times 0.10 is also a hair above 0.30, so the total left after 100 % off is
             // checked in cents and not against an exact zero.
             std::unique_ptr<TVenda> v = bll->NovaVenda(0);
             v->VENDEDOR = 4;
             Adiciona(*v, 1, 3, 0.10);
             bll->DescontoNoItem(1, 100, tdPercentual, v.get());
             EXPECT_EQ(Centavos(v->VALTOTAL), 0);
         },
         kAceito},
        {"1.23 off a sale of 8.20 with a limit of 15 %", [descontoNaVenda] { descontoNaVenda(1.23); }, kAceito},
        {"1.24 off a sale of 8.20 with a limit of 15 %", [descontoNaVenda] { descontoNaVenda(1.24); },
         "Operação não permitida \r\rValor do desconto R$ 1,24\rDesconto máximo permitido (15%) R$ 1,23"},
        {"all of 0.10 + 0.20 off the sale with a full limit",
         [this] {
             std::unique_ptr<TVenda> v = Venda({0.10, 0.20}, 4);
             bll->DescontoNoFechamentoDaVenda(v.get(), 0.30, false);
             EXPECT_EQ(Centavos(v->VALTOTAL), 0);
         },
         kAceito},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // comMaximo lowers this global to 0.30 and 0.29; without the reset the later sales of 8.20
        // would be measured against it.
        ValorMaximoVenda = 100000;
        EXPECT_EQ(OutcomeOf(c.decisao), c.resultado);
    }
}

// The helper itself, at the edges that matter: halves, noise, negatives.
TEST(Centavos, RoundsAsTheMoneyRoundingDoesAndTellsTwoDecimals)
{
    // 2.675 is stored just below the half and must still give 268. 19.999 carries up to 2000 but
    // does not count as two decimals. 99999999.99 gives 9999999999 cents, beyond 32 bits, hence
    // int64_t.
    const struct {
        double valor;
        int64_t centavos;
        bool duasCasas;
    } casos[] = {
        {0.1 + 0.2, 30, true}, {33.33 * 3, 9999, true}, {8.20 * 15 / 100, 123, true},    {2.675, 268, false},
        {1.005, 101, false},   {0.0049, 0, false},      {99999999.99, 9999999999, true}, {0, 0, true},
        {19.999, 2000, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Centavos(c.valor), c.centavos) << c.valor;
        EXPECT_EQ(TemDuasCasasDecimais(c.valor), c.duasCasas) << c.valor;
    }
}

}  // namespace
