// Product lookups on a real back-office database: by internal code, barcode
// and package barcode, with the values derived from the cached tables and the
// promotional prices by quantity.

#include "persistence/uDBCommand.h"

#include "sale/uBLLProduto.h"
#include "sale/uDMTBs.h"
#include "sale/uModelProduto.h"

#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Looks up products on a back-office database filled from this text. The fixture seeds first, then
// creates the cached tables, publishes them through the global DMTBs and builds the lookup object
// last. A loaded product takes its decimals, its group and maker blocks and its tax rates from the
// unit, group, maker and TB001 rows its own columns refer to. Product 1 is an ordinary national
// article, product 2 is imported and blocked in every way, and product 3 points at a group and a
// tax code without a usable row. The final test covers the choice of price table and needs no
// database.
const char* kSeed = R"(
INSERT INTO CADUND (UNDCOD, UNDNOME, CASADEC) VALUES ('KG', 'Quilo', 3);
INSERT INTO CADUND (UNDCOD, UNDNOME, CASADEC) VALUES ('UN', 'Unidade', 0);
INSERT INTO CADGRU (GRUCOD, GRUNOME, NOTVENDA) VALUES (1, 'Mercearia', 'N');
INSERT INTO CADGRU (GRUCOD, GRUNOME, NOTVENDA) VALUES (2, 'Bebidas alcoólicas', 'S');
INSERT INTO CADFAB (FABCOD, FABNOME, BLOQVEN) VALUES (10, 'Fabricante livre', 'N');
INSERT INTO CADFAB (FABCOD, FABNOME, BLOQVEN) VALUES (20, 'Fabricante bloqueado', 'S');
INSERT INTO TB001 (E8_ID, E8_CODIGO, E8_EX, E8_TABELA, E8_ALIQNAC, E8_ALIQIMP, E8_ESTADUAL, E8_MUNICIPAL)
    VALUES (1, '19059090', '', 0, 7.5, 12.25, 17, 0.5);
-- Rows the cache leaves out: another table and an exception code.
INSERT INTO TB001 (E8_ID, E8_CODIGO, E8_EX, E8_TABELA, E8_ALIQNAC, E8_ALIQIMP, E8_ESTADUAL, E8_MUNICIPAL)
    VALUES (2, '22030000', '', 1, 99, 99, 99, 99);
INSERT INTO TB001 (E8_ID, E8_CODIGO, E8_EX, E8_TABELA, E8_ALIQNAC, E8_ALIQIMP, E8_ESTADUAL, E8_MUNICIPAL)
    VALUES (3, '22030000', '01', 0, 88, 88, 88, 88);
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROORIEMB, PROUNI, PROTAB1, PROTAB2, PROTAB3, PROTAB12,
                    PROCLASS, B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, QTDE_EMB,
                    B8_FN_CST_IBS_CBS, B8_FM_ID, B8_CRETPISCOFINS, PROCONTRESTOQUE)
    VALUES (1, 'BISCOITO ÁGUA E SAL', 'REF-1', '7891000100103', '17891000100100', 'UN', 4.5, 4.2, 4.0, 3.1,
            '1905.90.90', '0', 0, 'N', 'N', 1, 99, 12, '410', 7, 'S', 'S');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROUNI, PROTAB1, PROCLASS, B8_J3_COD_ORIGEM,
                    TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB)
    VALUES (2, 'WHISKY IMPORTADO', 'REF-2', '5000000000001', 'UN', 120, '19059090', '1', 0, 'S', 'S', 2, 20);
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROUNI, PROTAB1, PROCLASS, B8_J3_COD_ORIGEM,
                    TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB)
    VALUES (3, 'QUEIJO A GRANEL', 'REF-3', '2000000000003', 'KG', 39.9, '22030000', '0', 0, 'N', 'N', 3, 10);
INSERT INTO PRECO_PROMOCIONAL (CJ_ID, CJ_PROCOD, CJ_QUANTIDADE, CJ_PRECO) VALUES (1, 1, 50, 3.0);
INSERT INTO PRECO_PROMOCIONAL (CJ_ID, CJ_PROCOD, CJ_QUANTIDADE, CJ_PRECO) VALUES (2, 1, 1, 4.4);
INSERT INTO PRECO_PROMOCIONAL (CJ_ID, CJ_PROCOD, CJ_QUANTIDADE, CJ_PRECO) VALUES (3, 1, 10, 3.9);
INSERT INTO PRECO_PROMOCIONAL (CJ_ID, CJ_PROCOD, CJ_QUANTIDADE, CJ_PRECO) VALUES (4, 2, 5, 100);
)";

class BLLProdutoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seed goes in before the cached tables are created, so that they start out with these
        // rows.
        TTestDatabases::Exec(db.BackOffice(), kSeed);
        tbs = std::make_unique<TDMTBs>(&db.BackOffice());
        tbs->DataModuleCreate();
        // The global is a plain pointer to the object that tbs owns, so it is valid only while tbs
        // is.
        DMTBs = tbs.get();
        bll = std::make_unique<TBLLProduto>(&db.Local(), &db.BackOffice());
    }
    void TearDown() override
    {
        // Taken down in reverse order of building, and the global is cleared so that no later test
        // finds a pointer to a destroyed object.
        bll.reset();
        tbs.reset();
        DMTBs = nullptr;
    }

    // Declared first and so destroyed last: the two objects below were given pointers to its
    // connections.
    TTestDatabases db;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLProduto> bll;
};

TEST_F(BLLProdutoTest, LoadFillsColumnsAndDerivedValues)
{
    auto p = bll->LoadProduto(1);
    EXPECT_EQ(p->ProCod, 1);
    EXPECT_EQ(p->ProNome, "BISCOITO ÁGUA E SAL");
    EXPECT_EQ(p->ProRef, "REF-1");
    EXPECT_EQ(p->ProOri, "7891000100103");
    EXPECT_DOUBLE_EQ(p->ProTab1, 4.5);
    EXPECT_DOUBLE_EQ(p->ProTab12, 3.1);
    EXPECT_DOUBLE_EQ(p->QTDE_EMB, 12);
    EXPECT_EQ(p->B8_FN_CST_IBS_CBS, "410");  // all three digits of the code
    EXPECT_EQ(p->B8_FM_ID, 7);
    EXPECT_TRUE(p->B8_CRETPISCOFINS);
    EXPECT_FALSE(p->INATIVO);
    EXPECT_FALSE(p->BLOQVEN);
    // From the unit row: "UN" has 0 decimal places, while "KG", checked on product 3, has 3.
    EXPECT_EQ(p->Casadec, 0);
    // Group with NOTVENDA "N" and a maker without a row: neither blocks.
    EXPECT_FALSE(p->GrupoBloqueado);
    EXPECT_FALSE(p->FabricanteBloqueado);
    // National origin, NCM stored with dots: the national rate by the digits.
    EXPECT_DOUBLE_EQ(p->AliqLei12741, 7.5);
    // The product stores '1905.90.90' and TB001 '19059090'. That row holds 7.5 for national and
    // 12.25 for imported goods, and the general and the federal rate both carry the one chosen.
    EXPECT_DOUBLE_EQ(p->AliqLei12741_Federal, 7.5);
    EXPECT_DOUBLE_EQ(p->AliqLei12741_Estadual, 17);
    EXPECT_DOUBLE_EQ(p->AliqLei12741_Municipal, 0.5);

    // The generic load answers the same record.
    std::unique_ptr<TBaseData> b = bll->Load(1);
    // The cast gives null for any other type, so this checks that the generic load builds a real
    // TProduto.
    ASSERT_NE(dynamic_cast<TProduto*>(b.get()), nullptr);
}

TEST_F(BLLProdutoTest, InactiveAndBlockedProductComesBackWithItsFlags)
{
    auto p = bll->LoadProduto(2);
    // The lookup does not refuse such a product. It returns it with the flags set, so the caller
    // has to test them before selling.
    EXPECT_TRUE(p->INATIVO);
    EXPECT_TRUE(p->BLOQVEN);
    // Both blocks come from other tables: group 2 has NOTVENDA 'S' and maker 20 has BLOQVEN 'S'.
    EXPECT_TRUE(p->GrupoBloqueado);
    EXPECT_TRUE(p->FabricanteBloqueado);
    // Imported goods take the imported federal rate.
    EXPECT_DOUBLE_EQ(p->AliqLei12741, 12.25);
    EXPECT_DOUBLE_EQ(p->AliqLei12741_Federal, 12.25);

    auto kg = bll->LoadProduto(3);
    EXPECT_EQ(kg->Casadec, 3);
    // Only table-0 rows without an exception code are cached: no rate.
    EXPECT_DOUBLE_EQ(kg->AliqLei12741, 0);
    // The code 22030000 exists only in the two rows left out of the cache, with rates of 99 and
    // 88, so either figure here would mean that one of them got in.
    EXPECT_DOUBLE_EQ(kg->AliqLei12741_Estadual, 0);
    EXPECT_FALSE(kg->GrupoBloqueado);  // group without a row
}

struct TOrigemCase {
    const char* origem;
    double federal;
};
class BLLProdutoOrigemTest : public BLLProdutoTest, public ::testing::WithParamInterface<TOrigemCase> {};

TEST_P(BLLProdutoOrigemTest, OriginChoosesNationalOrImportedRate)
{
    // Built by hand with just the tax code and the origin: the method fills the rates in place
    // from these two fields and the cached table.
    TProduto p;
    p.PROCLASS = "19059090";
    p.B8_J3_COD_ORIGEM = GetParam().origem;
    bll->PreencheAliq_Lei_12741(p);
    EXPECT_DOUBLE_EQ(p.AliqLei12741_Federal, GetParam().federal) << GetParam().origem;
    EXPECT_DOUBLE_EQ(p.AliqLei12741, GetParam().federal);
}
// Origins 0, 3, 4 and 5 take the national 7.5; 1, 2, 6, 8 and an empty origin take the imported
// 12.25.
INSTANTIATE_TEST_SUITE_P(Origens, BLLProdutoOrigemTest,
                         ::testing::Values(TOrigemCase{"0", 7.5}, TOrigemCase{"3", 7.5}, TOrigemCase{"4", 7.5},
                                           TOrigemCase{"5", 7.5}, TOrigemCase{"1", 12.25}, TOrigemCase{"2", 12.25},
                                           TOrigemCase{"6", 12.25}, TOrigemCase{"8", 12.25}, TOrigemCase{"", 12.25}));

TEST_F(BLLProdutoTest, UnknownCodeRaisesAfterReload)
{
    try {
        bll->LoadProduto(999);
        // Reached only if nothing was raised. FAIL records the failure and returns from the test;
        // it does not throw, so the catch below cannot swallow it.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Produto código interno [999] não localizado!");
    }
}

TEST_F(BLLProdutoTest, CacheSeesBackOfficeChangesDuringTheRun)
{
    // Added after start-up: found after the reload.
    TTestDatabases::Exec(db.BackOffice(),
                         "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROTAB1, TP_REG, INATIVO, BLOQVEN) "
                         "VALUES (50, 'NOVO', 'REF-50', 2.5, 0, 'N', 'N');");
    // Code 50 was not there when SetUp created the cache, so it can only be found if the lookup
    // goes back to the database.
    EXPECT_DOUBLE_EQ(bll->LoadProduto(50)->ProTab1, 2.5);
    // A price changed in the back office: the cached row is re-read.
    TTestDatabases::Exec(db.BackOffice(), "UPDATE CADPRO SET PROTAB1 = 5.25, BLOQVEN = 'S' WHERE PROCOD = 1;");
    // Product 1 was cached with 4.5 and not blocked; both new values must arrive, although the
    // code was already in the cache.
    auto p = bll->LoadProduto(1);
    EXPECT_DOUBLE_EQ(p->ProTab1, 5.25);
    EXPECT_TRUE(p->BLOQVEN);
    // Moves the cached table to product 1 to show that the load refreshed the cached row too, not
    // only the object returned. No other product has the price 5.25.
    tbs->cdsCadPro->Locate("PROCOD", Variant(1));
    EXPECT_DOUBLE_EQ(tbs->cdsCadPro->FieldByName("PROTAB1").AsFloat(), 5.25);
}

TEST_F(BLLProdutoTest, BarcodeSearches)
{
    // The second argument decides what an unknown barcode does: false raises, true returns null.
    auto p = bll->BuscarPorCodigoDeBarras("7891000100103", false);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ProCod, 1);
    EXPECT_EQ(bll->BuscarPorCodigoDeBarras("0000000000000", true), nullptr);
    // A quote in the code is a value, not part of the statement.
    EXPECT_EQ(bll->BuscarPorCodigoDeBarras("1' or '1'='1", true), nullptr);
    try {
        bll->BuscarPorCodigoDeBarras("0000000000000", false);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Código de Barras 0000000000000 não Localizado");
    }

    // Searches the package barcode column, PROORIEMB. The product comes back with QTDE_EMB, here
    // 12 units to the package.
    auto emb = bll->BuscarPorCodigoDeBarrasDaEmbalagem("17891000100100");
    ASSERT_TRUE(emb);
    EXPECT_EQ(emb->ProCod, 1);
    EXPECT_DOUBLE_EQ(emb->QTDE_EMB, 12);
    // The product barcode is not a package barcode, and the package search
    // always raises.
    try {
        bll->BuscarPorCodigoDeBarrasDaEmbalagem("7891000100103");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Código de Barras 7891000100103 não Localizado");
    }
}

// The price is that of the highest quantity tier not above the quantity sold, or 0 when no tier is
// reached. Product 1 has tiers at 1, 10 and 50, seeded in the order 50, 1, 10 so that row order
// cannot give the right answer by chance. A quantity of 49.999 still pays the 3.9 of tier 10,
// while 50 pays 3.0.
TEST_F(BLLProdutoTest, PromotionalPriceOfTheLargestTierReached)
{
    struct {
        int procod;
        // A price of 0 means no promotion: 0.5 is below product 1's first tier, 4 is below product
        // 2's only tier at 5, and product 3 has none.
        double qtd, preco;
    } casos[] = {{1, 0.5, 0},  {1, 1, 4.4},   {1, 9.5, 4.4}, {1, 10, 3.9}, {1, 49.999, 3.9},
                 {1, 50, 3.0}, {1, 100, 3.0}, {2, 4, 0},     {2, 5, 100},  {3, 1000, 0}};
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(bll->PrecoPromocional(c.procod, c.qtd), c.preco) << c.procod << " x " << c.qtd;
}

TEST(ProdutoTest, GetPrecoByPriceTable)
{
    TProduto p;
    // Pointers to the twelve price fields in table order, so that price table t sits at index t -
    // 1.
    double* tabs[12] = {&p.ProTab1, &p.ProTab2, &p.ProTab3, &p.ProTab4,  &p.ProTab5,  &p.ProTab6,
                        &p.ProTab7, &p.ProTab8, &p.ProTab9, &p.ProTab10, &p.ProTab11, &p.ProTab12};
    // Gives each field its own price: table 1 gets 10 and table 12 gets 21, hence the 9 + t
    // expected below.
    for (int i = 0; i < 12; ++i) *tabs[i] = 10 + i;
    for (int t = 1; t <= 12; ++t) EXPECT_DOUBLE_EQ(p.GetPreco(t), 9 + t) << t;
    // A number outside 1 to 12 falls back to the price of table 1, which is 10.
    for (int t : {0, 13, -1, 100}) EXPECT_DOUBLE_EQ(p.GetPreco(t), 10) << t;
}

}  // namespace
