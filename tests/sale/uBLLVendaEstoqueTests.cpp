// Stock of posted sales on a real destination database: the product's
// quantity out, batches taken oldest validity first (whole batch or what is
// placed at the point of sale), the forced adjustment into batch "PDV", the
// portions given back by a cancelled sale, and failures that leave nothing
// behind once the posting's transaction rolls back.

#include "platform/uSysUtils.h"

#include "sale/uModelCadEmp.h"

#include "tests/sale/uBLLVendaCancelamentoFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Each test builds batches with Lote and a sale with Venda, runs prcBaixaEstoque on it, and reads
// the tables back through Saida, LoteQtde and Consumo. The assertions therefore compare stored
// rows, not values held in memory. Tests that loop over cases share one database, so each pass has
// to clear or reset the rows that the previous pass changed.
class EstoqueTest : public TVendaDestinoTest {
protected:
    // Three starting points for the quantity out: product 1 has 10, product 2 leaves PROSAI null,
    // and product 3 has an explicit 0. Unless a test calls Modo again, it runs with oldest batch
    // first, batch control on and no forced adjustment.
    void SetUp() override
    {
        TVendaDestinoTest::SetUp();
        TTestDatabases::Exec(db.Destination(),
                             "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (1, 'ARROZ', 'ARR5', 10);"
                             "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF) VALUES (2, 'QUEIJO', 'QJM');"
                             "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROSAI) VALUES (3, 'OLEO', 'OLG', 0);");
        Modo(teLoteMaisVelho, true, false);
    }

    // Writes into the configuration and issuer objects the fixture holds, so a mode stays in force
    // until the next call. Looping tests set it again on every pass.
    void Modo(TTipoEstoque tipo, bool controlaLote, bool forcar)
    {
        configuracao->TipoEstoque = tipo;
        configuracao->ForcarLoteEstoque = forcar;
        emitente->CONTR_LOTE = controlaLote;
    }
    // The part at the point of sale is included in qtde, not added to it: 10 with noPdv 2 is a
    // batch of 10, of which 2 are placed there. Both amounts are written with four decimals, so
    // 1.2344 arrives intact.
    void Lote(int procod, const std::string& lote, double qtde, const std::string& validade, double noPdv = 0,
              const std::string& bloqueado = "N")
    {
        TTestDatabases::Exec(db.Destination(),
                             "INSERT INTO PROLOTE (PROCOD, LOTE, QTDE, H7_QLOCALPDV, DTVALID, LOTEBLOQ) VALUES (" +
                                 std::to_string(procod) + ", '" + lote + "', " + FloatToStrFixed(qtde, 4, Ponto()) +
                                 ", " + FloatToStrFixed(noPdv, 4, Ponto()) + ", '" + validade + "', '" + bloqueado +
                                 "');");
    }
    // SQL literals need a dot whatever the machine's locale; a decimal comma would split one
    // number into two values of the INSERT. It changes a local copy and leaves the global settings
    // alone.
    static TFormatSettings Ponto()
    {
        TFormatSettings fs = FormatSettings();
        fs.DecimalSeparator = '.';
        fs.ThousandSeparator = '\0';
        return fs;
    }

    // Sale 100 of terminal 3 with items (product, quantity, record state),
    // its item rows already posted on the destination.
    std::unique_ptr<TVenda> Venda(const std::vector<std::tuple<int, double, std::string>>& itens,
                                  const std::string& sitreg = "V")
    {
        // SEQ follows the position in the list, starting at 1, and this is the number the expected
        // Consumo strings begin with.
        auto v = std::make_unique<TVenda>();
        v->NVENDA = 100;
        v->NCAIXA = kCaixa;
        v->SITREG = sitreg;
        int seq = 0;
        for (const auto& [procod, qtde, estado] : itens) {
            TVendaItem* item = v->Itens.Add();
            item->SEQ = ++seq;
            item->NVENDA = 100;
            item->NCAIXA = kCaixa;
            item->CODPROD = procod;
            item->QTDE = qtde;
            item->SITREG = estado;
            // The literal 3 has to agree with kCaixa. Every call inserts the same sale, terminal
            // and SEQ numbers again, so tests that build a sale per pass delete VENPR first.
            TTestDatabases::Exec(db.Destination(), "INSERT INTO VENPR (NVENDA, SEQ, NCAIXA, CODPROD) VALUES (100, " +
                                                       std::to_string(seq) + ", 3, " + std::to_string(procod) + ");");
        }
        return v;
    }

    // Null comes back as -1 to keep it apart from a real 0. Credits can push the quantity out
    // below zero, so a new test should avoid an expected balance of exactly -1.
    double Saida(int procod)
    {
        Variant v = Valor(db.Destination(), "select PROSAI from CADPRO where PROCOD = " + std::to_string(procod));
        return v.IsNull() ? -1 : v.AsDouble();
    }
    // Looks the batch up by name alone, without the product, so batch names must be unique across
    // all products within a test.
    double LoteQtde(const std::string& lote, const char* coluna = "QTDE")
    {
        return Valor(db.Destination(), std::string("select ") + coluna + " from PROLOTE where LOTE = '" + lote + "'")
            .AsDouble();
    }
    // Each field ends in ";" and each row in "|", with an empty string when no portion was
    // recorded. Ordering by validity within a line makes the text independent of the order in
    // which the rows were inserted.
    std::string Consumo()
    {
        return Linhas(db.Destination(), "select SEQ, H6_LOTE, H6_QTD from VENPRLOTE order by SEQ, H6_DTVALID");
    }
};

// Forced control is on in every case, so an untouched L1 and an empty Consumo show that forcing
// alone starts no batch work. From 10, a debit of 4 gives 14 and a credit of 4 gives 6.
TEST_F(EstoqueTest, OnlyTheQuantityOutMovesWithoutBatchWork)
{
    struct Caso {
        const char* nome;
        TTipoEstoque tipo;
        bool controlaLote;
        int procod;
        const char* estadoItem;
        TCredDeb direcao;
        double saida;  // -1: null
    } casos[] = {
        {"normal stock", teNormal, true, 1, "", cbDebito, 14},
        {"company without batches", teLoteMaisVelho, false, 1, "", cbDebito, 14},
        {"cancelled sale puts it back", teNormal, true, 1, "", cbCredito, 6},
        {"product without stock control", teLoteMaisVelho, true, 2, "", cbDebito, -1},
        {"cancelled item", teLoteMaisVelho, true, 1, "*", cbDebito, 10},
    };
    // Inserted once, outside the loop, because no case may change it: every pass must still find
    // 8.
    Lote(1, "L1", 8, "2027-01-01");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTestDatabases::Exec(db.Destination(), "UPDATE CADPRO SET PROSAI = 10 WHERE PROCOD = 1; DELETE FROM VENPR;");
        Modo(c.tipo, c.controlaLote, true);
        auto v = Venda({{c.procod, 4, c.estadoItem}});
        bll->prcBaixaEstoque(v.get(), c.direcao);
        EXPECT_DOUBLE_EQ(Saida(c.procod), c.saida);
        EXPECT_DOUBLE_EQ(LoteQtde("L1"), 8);
        EXPECT_EQ(Consumo(), "");
    }
}

// L2 is inserted before L1, so taking batches in insertion order would fail here. BLOQ has the
// earliest validity of all but is blocked and must be passed over. The 4 sold are the 3 of L1 plus
// 1 of L2, which leaves L2 with 4.
TEST_F(EstoqueTest, OldestValidityIsTakenFirst)
{
    Lote(1, "L2", 5, "2027-06-01");
    Lote(1, "L1", 3, "2027-01-01");
    Lote(1, "BLOQ", 9, "2026-12-01", 0, "S");
    auto v = Venda({{1, 4, ""}});
    bll->prcBaixaEstoque(v.get(), cbDebito);
    EXPECT_DOUBLE_EQ(Saida(1), 14);
    EXPECT_DOUBLE_EQ(LoteQtde("L1"), 0);
    EXPECT_DOUBLE_EQ(LoteQtde("L2"), 4);
    EXPECT_DOUBLE_EQ(LoteQtde("BLOQ"), 9);
    EXPECT_EQ(Consumo(), "1;L1;3;|1;L2;1;|");
    // The portion keeps a copy of its batch's validity. Both sides are read through Linhas, so the
    // date's text format does not matter.
    EXPECT_EQ(Linhas(db.Destination(), "select H6_DTVALID from VENPRLOTE where H6_LOTE = 'L1'"),
              Linhas(db.Destination(), "select DTVALID from PROLOTE where LOTE = 'L1'"));
}

// Of the 5 sold only 2 can be taken, so the missing 3 enter batch "PDV" through an adjustment and
// are consumed at once, leaving that batch at 0.
TEST_F(EstoqueTest, ForcedControlCoversTheShortfallWithBatchPDV)
{
    for (TTipoEstoque tipo : {teLoteMaisVelho, teLoteNoPdv}) {
        SCOPED_TRACE(tipo == teLoteNoPdv ? "at the point of sale" : "oldest batch");
        TTestDatabases::Exec(db.Destination(),
                             "DELETE FROM PROLOTE; DELETE FROM VENPRLOTE; DELETE FROM ACERTOS; DELETE FROM VENPR;");
        Modo(tipo, true, true);
        const bool noPdv = tipo == teLoteNoPdv;
        // At the point of sale only 2 of the 10 are placed there.
        Lote(1, "L1", noPdv ? 10 : 2, "2027-01-01", noPdv ? 2 : 0);
        auto v = Venda({{1, 5, ""}});
        bll->prcBaixaEstoque(v.get(), cbDebito);

        // "PDV" carries today's validity, so it goes first.
        EXPECT_EQ(Consumo(), "1;PDV;3;|1;L1;2;|");
        EXPECT_DOUBLE_EQ(LoteQtde("PDV"), 0);
        EXPECT_DOUBLE_EQ(LoteQtde("L1"), noPdv ? 8 : 0);
        if (noPdv) {
            EXPECT_DOUBLE_EQ(LoteQtde("L1", "H7_QLOCALPDV"), 0);
            EXPECT_DOUBLE_EQ(LoteQtde("PDV", "H7_QLOCALPDV"), 0);
        }
        EXPECT_EQ(Valor(db.Destination(), "select DTVALID from PROLOTE where LOTE = 'PDV'").AsDateTime(), Date());
        // Exactly one adjustment row is expected, for the missing 3 and not for the 5 sold.
        EXPECT_EQ(Linhas(db.Destination(), "select PROCOD, QTDE, QTDVOL, DESCRICAO, UNITARIO, TIPO, LOTE, USUARIO"
                                           " from ACERTOS"),
                  "1;3;0;VENDA NO PDV;0;E;PDV;PDV;|");
    }
}

// With a "PDV" batch already there, the missing 2.5 - 1 = 1.5 is added to that row: no second row
// appears and its old validity of 2026-01-01 stays.
TEST_F(EstoqueTest, ForcedControlRaisesAnExistingPDVBatch)
{
    Modo(teLoteMaisVelho, true, true);
    Lote(1, "PDV", 0, "2026-01-01");
    Lote(1, "L1", 1, "2027-01-01");
    auto v = Venda({{1, 2.5, ""}});
    bll->prcBaixaEstoque(v.get(), cbDebito);
    EXPECT_EQ(Conta(db.Destination(), "select count(*) from PROLOTE where LOTE = 'PDV'"), 1);
    // Selecting the cast from Firebird's one-row table gives the expected date in the same text
    // format as the column.
    EXPECT_EQ(Linhas(db.Destination(), "select DTVALID from PROLOTE where LOTE = 'PDV'"),
              Linhas(db.Destination(), "select cast('2026-01-01' as date) from rdb$database"));
    EXPECT_EQ(Valor(db.Destination(), "select QTDE from ACERTOS").AsDouble(), 1.5);
    EXPECT_DOUBLE_EQ(LoteQtde("PDV"), 0);
    EXPECT_DOUBLE_EQ(LoteQtde("L1"), 0);
}

// Product 3 has enough stock and comes first in the sale, so the failure on product 1 must also
// leave no trace of product 3's posting. The message reports the 5 - 2 = 3 still missing.
TEST_F(EstoqueTest, ShortBatchesWithoutForcedControlFailAndTheRollbackLeavesNothing)
{
    struct Caso {
        TTipoEstoque tipo;
        const char* mensagem;
    } casos[] = {
        {teLoteMaisVelho,
         "[prcBaixaLoteMaisVelho]: Saldo indisponível nos lotes do produto [Quantidade a completar: 3]"},
        {teLoteNoPdv, "[prcBaixaLoteNoPDV]: Saldo indisponível nos lotes do produto [Quantidade a completar: 3]"},
    };
    Lote(1, "L1", 2, "2027-01-01", 2);
    Lote(3, "O1", 5, "2027-01-01", 5);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        TTestDatabases::Exec(db.Destination(), "DELETE FROM VENPR;");
        Modo(c.tipo, true, false);
        auto v = Venda({{3, 1, ""}, {1, 5, ""}});
        // Batches and sale rows are written before the transaction starts, so the rollback takes
        // back only what prcBaixaEstoque did. That also lets the second case reuse the same
        // batches.
        const int id = Destino().StarTransaction();
        EXPECT_EQ(MessageOf([&] { bll->prcBaixaEstoque(v.get(), cbDebito); }), c.mensagem);
        Destino().Rollback(id);
        EXPECT_DOUBLE_EQ(Saida(1), 10);
        EXPECT_DOUBLE_EQ(Saida(3), 0);
        EXPECT_DOUBLE_EQ(LoteQtde("L1"), 2);
        EXPECT_EQ(Consumo(), "");
        EXPECT_DOUBLE_EQ(LoteQtde("O1"), 5);
        // Still only L1 and O1: without forced control no "PDV" batch may be created.
        EXPECT_EQ(Conta(db.Destination(), "select count(*) from PROLOTE"), 2);
    }
}

// Selling 2 from a batch of 1.2344 takes 1.234 in whole-batch mode and leaves 0.766 for L2; at the
// point of sale it takes 1.2344 and leaves 0.7656. The second portion shows that the remainder is
// worked out from the rounded first one.
TEST_F(EstoqueTest, PortionsAreThreeDecimalsFromWholeBatchesAndFourAtThePointOfSale)
{
    struct Caso {
        TTipoEstoque tipo;
        double primeiro, segundo;
    } casos[] = {{teLoteMaisVelho, 1.234, 0.766}, {teLoteNoPdv, 1.2344, 0.7656}};
    for (const Caso& c : casos) {
        TTestDatabases::Exec(db.Destination(), "DELETE FROM PROLOTE; DELETE FROM VENPRLOTE; DELETE FROM VENPR;");
        Modo(c.tipo, true, false);
        Lote(1, "L1", 1.2344, "2027-01-01", 1.2344);
        Lote(1, "L2", 10, "2027-06-01", 10);
        auto v = Venda({{1, 2, ""}});
        bll->prcBaixaEstoque(v.get(), cbDebito);
        EXPECT_NEAR(Valor(db.Destination(), "select H6_QTD from VENPRLOTE where H6_LOTE = 'L1'").AsDouble(), c.primeiro,
                    1e-9);
        EXPECT_NEAR(Valor(db.Destination(), "select H6_QTD from VENPRLOTE where H6_LOTE = 'L2'").AsDouble(), c.segundo,
                    1e-9);
    }
}

TEST_F(EstoqueTest, LinesOfOneProductMoveItsStockTogether)
{
    for (TCredDeb direcao : {cbDebito, cbCredito}) {
        SCOPED_TRACE(direcao == cbDebito ? "debit" : "credit");
        TTestDatabases::Exec(db.Destination(), "UPDATE CADPRO SET PROSAI = 10 WHERE PROCOD = 1;"
                                               " UPDATE CADPRO SET PROSAI = 0 WHERE PROCOD = 3; DELETE FROM VENPR;");
        Modo(teNormal, false, false);
        // Quantities with more than four decimals count as four, line by
        // line; a cancelled line moves nothing.
        auto v = Venda({{1, 1.5, ""}, {3, 2, ""}, {1, 2.25004, ""}, {1, 7, "*"}, {1, 0.00004, ""}});
        bll->prcBaixaEstoque(v.get(), direcao);
        // A credit subtracts without stopping at zero: product 3 goes from 0 to -2.
        const double sinal = direcao == cbDebito ? 1 : -1;
        EXPECT_NEAR(Saida(1), 10 + sinal * 3.75, 1e-9);
        EXPECT_NEAR(Saida(3), sinal * 2, 1e-9);
        // Every line looked at holds a product record of its own.
        for (TVendaItem* item : v->Itens) {
            if (item->SITREG == "*") continue;
            ASSERT_TRUE(item->Produto);
            EXPECT_EQ(item->Produto->ProCod, item->CODPROD);
        }
        EXPECT_NE(v->Itens[0]->Produto.get(), v->Itens[2]->Produto.get());
    }
}

TEST_F(EstoqueTest, CancelledSaleGivesEveryPortionBackOnce)
{
    for (TTipoEstoque tipo : {teLoteMaisVelho, teLoteNoPdv}) {
        TTestDatabases::Exec(db.Destination(), "DELETE FROM PROLOTE; DELETE FROM VENPRLOTE; DELETE FROM VENPR;"
                                               " UPDATE CADPRO SET PROSAI = 10 WHERE PROCOD = 1;");
        Modo(tipo, true, false);
        Lote(1, "L1", 3, "2027-01-01", 3);
        Lote(1, "L2", 5, "2027-06-01", 5);
        auto v = Venda({{1, 2, ""}, {1, 3, ""}});
        bll->prcBaixaEstoque(v.get(), cbDebito);
        // These two are ASSERTs because the credit proves nothing unless the debit first split the
        // portions this way.
        ASSERT_EQ(Consumo(), "1;L1;2;|2;L1;1;|2;L2;2;|");
        ASSERT_DOUBLE_EQ(LoteQtde("L2"), 3);

        v->SITREG = "*";
        bll->prcBaixaEstoque(v.get(), cbCredito);
        EXPECT_DOUBLE_EQ(Saida(1), 10);
        EXPECT_DOUBLE_EQ(LoteQtde("L1"), 3);
        EXPECT_DOUBLE_EQ(LoteQtde("L2"), 5);
        EXPECT_DOUBLE_EQ(LoteQtde("L2", "H7_QLOCALPDV"), 5);
        // The portion rows are gone after the credit, so nothing is left on record to be given
        // back a second time.
        EXPECT_EQ(Consumo(), "");
    }
}

// The recorded portion names a batch that has no PROLOTE row, so there is nowhere to return the 2,
// and the cancellation must fail instead of dropping them.
TEST_F(EstoqueTest, ABatchThatNoLongerExistsStopsTheCancellation)
{
    auto v = Venda({{1, 2, ""}}, "*");
    // The doubled quote is SQL for a single apostrophe. A lookup that put the name into its SQL
    // text unescaped would end in a syntax error instead of the expected message.
    TTestDatabases::Exec(
        db.Destination(),
        "INSERT INTO VENPRLOTE (NVENDA, NCAIXA, SEQ, H6_LOTE, H6_QTD) VALUES (100, 3, 1, 'SUM''IU', 2);");
    const int id = Destino().StarTransaction();
    EXPECT_EQ(MessageOf([&] { bll->prcBaixaEstoque(v.get(), cbCredito); }),
              "[prcCreditaProLote - Lote: SUM'IU]: Lote não localizado");
    Destino().Rollback(id);
    EXPECT_DOUBLE_EQ(Saida(1), 10);
    // The portion was inserted before the transaction began, so it survives the rollback and the
    // record of what is owed to the batch is kept.
    EXPECT_EQ(Consumo(), "1;SUM'IU;2;|");
}

}  // namespace
