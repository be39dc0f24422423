// Receivables of posted sales on a real destination database: title
// numbers, instalments and their cents, due dates, the card administrator's
// fee in each mode of parameter 320, the seller, the wallet's bank, a sale
// posted twice, and deleting the receivables of a cancelled sale.

#include "platform/uSysUtils.h"

#include "tests/sale/uBLLVendaCancelamentoFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Each test builds a sale in memory, adds payments and lets prcGeraFinanceiro write titles into
// DUPREC of the destination database, which are read back as one text and compared whole.
// Customers and titles live in the destination, while wallets and parameters live in the back
// office, so the setup writes to both. A sale number can be posted once, so a test that posts it
// again first deletes the titles or expects the refusal.
class ReceberTest : public TVendaDestinoTest {
protected:
    // Customer 2 gets seller 4 while the sales built here carry seller 3, so a result shows which
    // of the two was taken. Wallet 5 gets a bank of its own; wallet 4 gets none here and its
    // titles show 999 and DUPREC.
    void SetUp() override
    {
        TVendaDestinoTest::SetUp();
        TTestDatabases::Exec(db.Destination(), "INSERT INTO CADCLI (CLICOD, CLINOME, VENCOD) VALUES (2, 'MARIA', 4);"
                                               "INSERT INTO CADCLI (CLICOD, CLINOME) VALUES (5, 'SEM VENDEDOR');");
        TTestDatabases::Exec(db.BackOffice(),
                             "UPDATE CADCAR SET D6_BANCOD = '341', D6_CONAPELIDO = 'ITAU' WHERE CARCOD = 5;");
    }

    // A change takes effect on the existing bll, since the fee test runs five modes through the
    // same object.
    void ModoTaxa(int modo)
    {
        TTestDatabases::Exec(db.BackOffice(),
                             "UPDATE PARAMETRO SET M6_VALOR = '" + std::to_string(modo) + "' WHERE M6_ID = 320;");
    }

    // The sale is not saved; posting works from the object alone. The terminal becomes the first
    // letter of the title number: 1 gives A, 3 gives C.
    std::unique_ptr<TVenda> Venda(int nvenda = 123, int ncaixa = 1)
    {
        auto v = std::make_unique<TVenda>();
        v->NVENDA = nvenda;
        v->NCAIXA = ncaixa;
        v->SITREG = "V";
        v->CODCLIE = 2;
        v->VENDEDOR = 3;
        v->DTVENDA = EncodeDate(2026, 3, 2);
        return v;
    }
    // The payment joins the sale's own list and is returned so that a test can still alter it, for
    // instance to cancel it.
    static TPagamento* Pagamento(TVenda& v, const std::string& tpvenda, double valor, int parcelas, double taxa = 0,
                                 int dias = 30, int carteira = 4, double troco = 0)
    {
        TPagamento* p = v.Pagamentos.Add();
        p->SITREG = "V";
        p->TPVENDA = tpvenda;
        p->VALOR = valor;
        p->TROCO = troco;
        p->S6_QTD_PARCELAS = parcelas;
        p->PERTXADM = taxa;
        p->NRDIASCOMP = dias;
        p->CARCOD = carteira;
        p->S6_NSU = "NSU1";
        return p;
    }
    // Fields end with a semicolon and rows with a bar, decimals use a comma, and no titles give an
    // empty text. DUPRID order is the order of insertion.
    std::string Titulos(const std::string& colunas = "DUPRNUM, DUPRVAL, E9_OUTRAS_DESPESAS")
    {
        return Linhas(db.Destination(), "select " + colunas + " from DUPREC order by DUPRID");
    }
};

TEST_F(ReceberTest, FeeModesOfTheWorkedExample)
{
    // The fee is 3 % of 300, which is 9. Mode 1 takes it off the last instalment (100 - 9 = 91),
    // mode 2 spreads it as 3 of other expenses per title, mode 3 does both, and modes 0 and 7
    // leave the titles untouched.
    struct Caso {
        int modo;
        const char* titulos;
    } casos[] = {
        {0, "A001231;100;null;|A001232;100;null;|A001233;100;null;|"},
        {1, "A001231;100;null;|A001232;100;null;|A001233;91;null;|"},
        {2, "A001231;100;3;|A001232;100;3;|A001233;100;3;|"},
        {3, "A001231;100;3;|A001232;100;3;|A001233;91;3;|"},
        {7, "A001231;100;null;|A001232;100;null;|A001233;100;null;|"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        // Without this the second round would meet its own title numbers and be refused as already
        // posted.
        TTestDatabases::Exec(db.Destination(), "DELETE FROM DUPREC;");
        ModoTaxa(c.modo);
        auto v = Venda();
        Pagamento(*v, "AP", 300, 3, 3);
        bll->prcGeraFinanceiro(v.get());
        EXPECT_EQ(Titulos(), c.titulos);
    }
    // These are the titles of the last round, mode 7, so the reference rate is null although the
    // payment carries 3 %. DUPRREF joins the title's position and the instalment count: 23 is the
    // second of three.
    EXPECT_EQ(Titulos("DUPRNUM_DISPLAY, DUPRREF, DUPRVENC - DUPREMI, DUPRVCORI - DUPREMI, E9_PERTXADM_REFERENCIA"),
              "A000001231;13;30;30;null;|A000001232;23;60;60;null;|A000001233;33;90;90;null;|");
    EXPECT_EQ(
        Linhas(db.Destination(), "select NVENDA, CLICOD, VENCOD, VAL_BRUTO, CARCOD, E9_NSU, E9_NR_CAIXA,"
                                 " E9_NR_CUPOM, BANCOD, CONAPELIDO, PROTESTO from DUPREC where DUPRNUM = 'A001231'"),
        "123;2;3;100;4;NSU1;1;null;999;DUPREC;N;|");
}

TEST_F(ReceberTest, CentsGoToTheLastInstalmentAndTheOtherExpensesCarryTheFee)
{
    ModoTaxa(3);
    auto v = Venda();
    v->NRCUPFISCAL = 4567;
    Pagamento(*v, "01", 50, 1);                 // cash: no receivable
    Pagamento(*v, "AP", 110, 3, 0, 30, 4, 10);  // 100.00 after the change, no fee
    Pagamento(*v, "AP", 100, 2, 2.5, 15, 5);    // fee 2.50: 1.25 each
    Pagamento(*v, "AP", 20, 0, 0, 10, 4);       // no instalment count: one
    bll->prcGeraFinanceiro(v.get());
    // 100 / 3 gives 33.33 twice and 33.34 last. Positions run on across payments while the count
    // stays the payment's own, hence 42 and 52 for the fourth and fifth titles of a payment in
    // two.
    EXPECT_EQ(Titulos("DUPRNUM, DUPRREF, DUPRVAL, E9_OUTRAS_DESPESAS, E9_PERTXADM_REFERENCIA, DUPRVENC - DUPREMI,"
                      " BANCOD, CONAPELIDO, E9_NR_CUPOM"),
              "A001231;13;33,33;null;null;30;999;DUPREC;4567;|"
              "A001232;23;33,33;null;null;60;999;DUPREC;4567;|"
              "A001233;33;33,34;null;null;90;999;DUPREC;4567;|"
              "A001234;42;50;1,25;2,5;15;341;ITAU;4567;|"
              "A001235;52;47,5;1,25;2,5;30;341;ITAU;4567;|"
              "A001236;61;20;null;null;10;999;DUPREC;4567;|");
}

TEST_F(ReceberTest, TenthInstalmentOfTheSaleIsWrittenAsALetter)
{
    auto v = Venda(123, 3);
    Pagamento(*v, "AP", 60, 6);
    Pagamento(*v, "AP", 50, 5);
    bll->prcGeraFinanceiro(v.get());
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from DUPREC"), 11);
    // The ninth title is the third of the second payment, so its reference is 95; the next two
    // continue with A and B.
    EXPECT_EQ(Linhas(db.Destination(), "select DUPRNUM, DUPRREF from DUPREC where DUPRID > 8 order by DUPRID"),
              "C001239;95;|C00123A;A5;|C00123B;B5;|");
}

TEST_F(ReceberTest, SellerComesFromTheCustomerWhenTheSaleHasNone)
{
    auto v = Venda();
    v->VENDEDOR = 0;
    Pagamento(*v, "AP", 10, 1);
    bll->prcGeraFinanceiro(v.get());
    EXPECT_EQ(Titulos("VENCOD"), "4;|");

    // Clearing the titles leaves the missing seller as the reason for the refusal, not a repeated
    // number.
    TTestDatabases::Exec(db.Destination(), "DELETE FROM DUPREC;");
    v->CODCLIE = 5;
    EXPECT_EQ(MessageOf([&] { bll->prcGeraFinanceiro(v.get()); }), "Vendedor não definido para a venda do cliente [5]");
}

TEST_F(ReceberTest, NothingForCancelledSalesOrPayments)
{
    auto v = Venda();
    // The first call has a live sale with a cancelled payment, the second a live payment in a
    // cancelled sale, so either mark alone must stop the posting.
    Pagamento(*v, "AP", 10, 1)->SITREG = "*";
    bll->prcGeraFinanceiro(v.get());
    Pagamento(*v, "AP", 10, 1);
    v->SITREG = "*";
    bll->prcGeraFinanceiro(v.get());
    EXPECT_EQ(Titulos(), "");
}

TEST_F(ReceberTest, PostingTwiceFailsAndTheRollbackKeepsTheFirstTitles)
{
    auto v = Venda();
    Pagamento(*v, "AP", 100, 2);
    bll->prcGeraFinanceiro(v.get());
    // DUPRID is included so that titles deleted and written again would not pass for the first
    // ones.
    const std::string antes = Titulos("DUPRID, DUPRNUM, DUPRVAL");

    Pagamento(*v, "AP", 30, 1);
    const int id = Destino().StarTransaction();
    EXPECT_EQ(MessageOf([&] { bll->prcGeraFinanceiro(v.get()); }), "Título [A001231] já existe no contas a receber.");
    Destino().Rollback(id);
    EXPECT_EQ(Titulos("DUPRID, DUPRNUM, DUPRVAL"), antes);
}

TEST_F(ReceberTest, ReceivablesOfACancelledSaleAreDeletedUnlessOneIsPaid)
{
    auto v = Venda(123, 3);
    Pagamento(*v, "AP", 90, 3);
    bll->prcGeraFinanceiro(v.get());
    auto outra = Venda(123, 4);  // same number on another terminal
    Pagamento(*outra, "AP", 10, 1);
    bll->prcGeraFinanceiro(outra.get());
    TTestDatabases::Exec(db.Destination(), "UPDATE DUPREC SET DUPRPAG = CURRENT_DATE WHERE DUPRNUM = 'C001232';");

    // One paid title blocks the whole deletion: the count stays at three titles of terminal 3 plus
    // one of terminal 4.
    EXPECT_EQ(MessageOf([&] { bll->Apagar_DupRec_Da_Venda(123); }),
              "A venda [123] tem titúlos no financeiro já quitados");
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from DUPREC"), 4);

    TTestDatabases::Exec(db.Destination(), "UPDATE DUPREC SET DUPRPAG = NULL;");
    // The call gets just the sale number, yet the title of terminal 4 with that number must
    // survive.
    bll->Apagar_DupRec_Da_Venda(123);
    EXPECT_EQ(Titulos("DUPRNUM"), "D001231;|");
}

}  // namespace
