// The lookup data module's caches and the search data module's quick searches
// on a real back-office database.

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uBuscaRapida.h"
#include "shell/uDMPesquisas.h"

#include "sale/uDMTBs.h"
#include "sale/uModelCarteira.h"
#include "sale/uModelProduto.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each row serves a check further down. Among the wallets, 1 and 2 are ordinary, 3 is kept from
// the point of sale, 4 is a debit one ('D') and 5 has no D6_S9_CMP. Product 1 can be sold and
// product 2 is inactive. Changing a row shifts the counts expected by several tests.
const char* kSeed = R"(
INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE, I5_CFOP_PDV)
    VALUES ('060', 'N', '500', 'S', 'S', '5405');
INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('01', 'S', 'V', 'S');
INSERT INTO NATOPE (NATCOD, NATNOME) VALUES (5102, 'VENDA');
INSERT INTO CADCON (CONAPELIDO, CONNOME) VALUES ('VENDAS', 'Receita de vendas');
INSERT INTO TB028 (ZU_ID, ZU_CODIGO, ZU_NOME) VALUES (3, 'PIX01', 'Carteira digital');
INSERT INTO TB030 (FM_ID, FM_CST_IBS_CBS, FM_CCLASSTRIB) VALUES (7, '410', '410999');
INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP, D6_ACIONA_TEF, D6_ZU_ID, D6_DISPONIVEL_PDVSIST)
    VALUES (1, 'DINHEIRO', 'C', '01', 'N', NULL, 'S');
INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP, D6_ACIONA_TEF, D6_ZU_ID, D6_DISPONIVEL_PDVSIST)
    VALUES (2, 'CARTAO CREDITO', 'C', '03', 'S', 3, 'S');
INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP, D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST)
    VALUES (3, 'CHEQUE BACK OFFICE', 'C', '02', 'N', 'N');
INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_S9_CMP, D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST)
    VALUES (4, 'CREDIARIO', 'D', '05', 'N', 'S');
INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, D6_ACIONA_TEF, D6_DISPONIVEL_PDVSIST)
    VALUES (5, 'SEM MEIO', 'C', 'N', 'S');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROTAB1, TP_REG, INATIVO, BLOQVEN)
    VALUES (1, 'ARROZ', 'A1', 20, 0, 'N', 'N');
INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROTAB1, TP_REG, INATIVO, BLOQVEN)
    VALUES (2, 'FEIJAO', 'F1', 8, 0, 'S', 'N');
)";

// GoogleTest builds a new fixture for each test, so each one gets its own databases with the seed
// freshly loaded and may drop tables or change rows without affecting the others.
class DMTBsTest : public ::testing::Test {
protected:
    void SetUp() override { TTestDatabases::Exec(db.BackOffice(), kSeed); }
    TTestDatabases db;
};

TEST_F(DMTBsTest, CachesOpenWithTheirRows)
{
    TDMTBs tbs(&db.BackOffice());
    // The constructor just receives the connection; the caches open here, so this call has to come
    // before their rows are used.
    tbs.DataModuleCreate();
    // One known row per cache: finding it shows that the cache is open on the right table and
    // filled. The data sets belong to tbs, and the pointers here are borrowed.
    struct {
        TClientDataSet* cds;
        const char* chave;
        Variant valor;
    } casos[] = {{tbs.cdsTB005, "I5_COD_CST", "060"}, {tbs.cdsTB003, "I3_COD_CST", "01"},
                 {tbs.cdsNATOPE, "NATCOD", 5102},     {tbs.cdsCadCon, "CONAPELIDO", "VENDAS"},
                 {tbs.cdsCadPro, "PROCOD", 2},        {tbs.cdsCadCar, "CARCOD", 2},
                 {tbs.cdsTB028, "ZU_ID", 3},          {tbs.cdsTB030, "FM_ID", 7}};
    for (auto& c : casos) {
        // Stops the test if a cache is closed, because searching a closed data set would hide the
        // real cause behind a second error.
        ASSERT_TRUE(c.cds->Active()) << c.chave;
        EXPECT_TRUE(c.cds->Locate(c.chave, c.valor)) << c.chave;
    }
    EXPECT_EQ(tbs.cdsTB005->FieldByName("I5_CFOP_PDV").AsString(), "5405");
    // Wallets the back office keeps away from the point of sale are not cached.
    EXPECT_EQ(tbs.cdsCadCar->RecordCount(), 4);
    EXPECT_FALSE(tbs.cdsCadCar->Locate("CARCOD", Variant(3)));
}

TEST_F(DMTBsTest, GetCarteiraFromTheCache)
{
    TDMTBs tbs(&db.BackOffice());
    tbs.DataModuleCreate();
    auto c = tbs.GetCarteira(2);
    EXPECT_EQ(c->CARCOD, 2);
    EXPECT_EQ(c->CARTIPO, "CARTAO CREDITO");
    // The column holds 'S', which the model turns into a boolean.
    EXPECT_TRUE(c->D6_ACIONA_TEF);
    EXPECT_EQ(c->D6_ZU_ID, 3);
    // Not available at the point of sale, or unknown: an empty wallet.
    for (int carcod : {3, 999}) {
        auto vazia = tbs.GetCarteira(carcod);
        EXPECT_EQ(vazia->CARCOD, 0) << carcod;
        EXPECT_EQ(vazia->CARTIPO, "") << carcod;
    }
}

TEST_F(DMTBsTest, CacheThatCannotOpenRaisesAndLeavesTheLaterOnesClosed)
{
    // TB001 opens after the products and before CadUnd and TB030. Dropping it makes the opening
    // fail midway: what was opened stays open and the rest is not reached, so the order in
    // DataModuleCreate matters to this test.
    TTestDatabases::Exec(db.BackOffice(), "DROP TABLE TB001;");
    TDMTBs tbs(&db.BackOffice());
    EXPECT_THROW(tbs.DataModuleCreate(), Exception);
    EXPECT_TRUE(tbs.cdsCadPro->Active());
    EXPECT_FALSE(tbs.cdsTB001->Active());
    EXPECT_FALSE(tbs.cdsCadUnd->Active());
    EXPECT_FALSE(tbs.cdsTB030->Active());
    // A wallet is still handed out, empty.
    EXPECT_EQ(tbs.GetCarteira(1)->CARCOD, 0);
}

TEST_F(DMTBsTest, ModulesWithoutConnectionUseTheConnectionModule)
{
    TDMConexaoFixture dm;
    // The settings file must exist before CreateDMConexao, which connects according to it.
    // Pointing it at db is what lets the modules below, built without a connection, find the
    // seeded product.
    dm.WriteIniFor(db);
    CreateDMConexao();
    TDMTBs tbs;
    tbs.DataModuleCreate();
    EXPECT_EQ(tbs.GetProduto(1)->ProNome, "ARROZ");
    TDMPesquisas pesq;
    pesq.DataModuleCreate();
    EXPECT_EQ(pesq.brProduto->ExisteValorLista(Variant(1)).AsString(), "ARROZ");
    FreeDMConexao();
}

// Lookups made inside a transaction of the back-office connection (a sale
// being posted runs its items' lookups in one) still see what another
// terminal committed a moment before.
TEST_F(DMTBsTest, LookupsInsideATransactionSeeEveryCommittedChange)
{
    TDMTBs tbs(&db.BackOffice());
    tbs.DataModuleCreate();
    auto outro = db.NewConnection(TTestDatabases::dbBackOffice);
    // The returned id identifies this transaction; it is used below to check that the transaction
    // is still open and then to commit it.
    const int id = db.BackOffice().StarTransaction();
    EXPECT_DOUBLE_EQ(tbs.GetProduto(1)->ProTab1, 20);
    TTestDatabases::Exec(*outro, "UPDATE CADPRO SET PROTAB1 = 21.5 WHERE PROCOD = 1;"
                                 "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROTAB1, TP_REG, INATIVO, BLOQVEN)"
                                 " VALUES (9, 'SAL', 'S1', 3, 0, 'N', 'N');");
    // The product cache was opened while the price was still 20, and the transaction began before
    // the change. Reading 21.5 therefore takes a new query that is bound neither to the cache nor
    // to a snapshot from the start of the transaction.
    EXPECT_DOUBLE_EQ(tbs.GetProduto(1)->ProTab1, 21.5);
    EXPECT_EQ(tbs.GetProduto(9)->ProNome, "SAL");
    // An unknown product raises, unlike an unknown wallet, which comes back empty.
    EXPECT_THROW(tbs.GetProduto(77), Exception);
    // The failed lookup must not end the caller's transaction, as a sale in progress would lose
    // its work.
    EXPECT_TRUE(db.BackOffice().HasTransaction(id));
    db.BackOffice().Commit(id);
}

class DMPesquisasTest : public DMTBsTest {
protected:
    void SetUp() override
    {
        // Seeds the database through the base fixture first; the search module is then created on
        // the same connection.
        DMTBsTest::SetUp();
        pesq = std::make_unique<TDMPesquisas>(&db.BackOffice());
        pesq->DataModuleCreate();
    }
    // Titles of the columns whose field name begins with PROTAB, in grid order. SetProTab changes
    // which columns ColunasGrid returns, so the result tells which price tables are offered.
    std::vector<std::string> PrecosVisiveis() const
    {
        std::vector<std::string> r;
        for (const TColunaGrid& c : pesq->brProduto->ColunasGrid())
            if (c.FieldName.rfind("PROTAB", 0) == 0) r.push_back(c.Title);
        return r;
    }
    std::unique_ptr<TDMPesquisas> pesq;
};

TEST_F(DMPesquisasTest, SetProTabShowsOnlyTheChosenPriceTable)
{
    EXPECT_EQ(pesq->ProTab(), 1);
    EXPECT_EQ(PrecosVisiveis(), std::vector<std::string>{"Tabela 1"});
    pesq->SetProTab(3);
    EXPECT_EQ(PrecosVisiveis(), std::vector<std::string>{"Tabela 3"});
    pesq->SetProTab(12);
    EXPECT_EQ(PrecosVisiveis(), std::vector<std::string>{"Tabela 12"});
    // The tables run from 1 to 12. A number just outside either end is accepted without an error
    // and leaves no price column.
    for (int fora : {0, 13}) {
        pesq->SetProTab(fora);
        EXPECT_TRUE(PrecosVisiveis().empty()) << fora;
    }
    // The other columns keep their state: the internal code stays hidden.
    const auto& cols = pesq->brProduto->ColunasGrid();
    // The last call above was SetProTab(13), so just the three columns that are not prices remain.
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].Title, "Referência");
    EXPECT_EQ(cols[1].Title, "Descrição");
    EXPECT_EQ(cols[2].Title, "Cód. Barras");
    EXPECT_EQ(pesq->brProduto->CampoDefaultParaPesquisa(), "PROREF");
    EXPECT_EQ(pesq->brMotivo_Desistencia->CharCase(), ecNormal);
    EXPECT_EQ(pesq->brCarteira->CharCase(), ecUpperCase);
}

// Every quick search runs on a fresh back office: its table and columns
// exist, and an unknown key is simply not found.
TEST_F(DMPesquisasTest, EveryQuickSearchRunsOnAFreshBackOffice)
{
    for (TBuscaRapida* br : {pesq->brCaixaPDV, pesq->brCarteira, pesq->brProduto, pesq->brCliente, pesq->brVendedor,
                             pesq->brCidade, pesq->brMotivo_Desistencia}) {
        // The two checks are nested so that a missing table or column is reported under the
        // table's name and the loop goes on to the next search.
        EXPECT_NO_THROW(EXPECT_FALSE(br->ExisteValorChave("987654"))) << br->NomeTabela();
    }
    // These two get a text key. The others are asked for a number, because text on a numeric key
    // raises a conversion error, as QuickSearchByKey shows.
    for (TBuscaRapida* br : {pesq->brTB018, pesq->brTB019})
        EXPECT_NO_THROW(EXPECT_FALSE(br->ExisteValorChave("ZZ"))) << br->NomeTabela();
}

// Prices of the product search show with the money mask, right-aligned.
TEST_F(DMPesquisasTest, ProductPricesShowWithTheMoneyMask)
{
    pesq->SetProTab(2);
    const TColunaGrid* preco = nullptr;
    for (const TColunaGrid& c : pesq->brProduto->ColunasGrid())
        if (c.FieldName == "PROTAB2") preco = &c;
    // Without the column there would be nothing to dereference below, so the test stops here.
    ASSERT_NE(preco, nullptr);
    EXPECT_TRUE(preco->AlinhadoDireita);
    // The mask uses a dot for thousands, a comma for decimals and two places. Half a cent rounds
    // up to 0,01, and a null price shows as blank, not as 0,00.
    EXPECT_EQ(TextoDaCelula(*preco, Variant(1234.5)), "1.234,50");
    EXPECT_EQ(TextoDaCelula(*preco, Variant(0.005)), "0,01");
    EXPECT_EQ(TextoDaCelula(*preco, Variant()), "");
    // A column without a mask shows its text unchanged.
    const TColunaGrid& descricao = pesq->brProduto->ColunasGrid()[1];
    EXPECT_EQ(TextoDaCelula(descricao, Variant("ARROZ 5KG")), "ARROZ 5KG");
}

TEST_F(DMPesquisasTest, QuickSearchByKey)
{
    TBuscaRapida& br = *pesq->brCarteira;
    EXPECT_EQ(br.FormWidth(), 600);
    EXPECT_EQ(br.FormHeight(), 410);

    EXPECT_TRUE(br.ExisteValorChave("2"));
    EXPECT_EQ(br.ValorChave().AsInteger(), 2);
    EXPECT_EQ(br.ValorLista().AsString(), "CARTAO CREDITO");
    // The lookup closes the data set after copying key and name, so the values are read from the
    // component and not from the row.
    EXPECT_FALSE(br.ClientDataSet()->Active());

    // The fixed filter applies: a debit wallet and one without a payment
    // code are not offered.
    for (const char* chave : {"4", "5", "999"}) {
        EXPECT_FALSE(br.ExisteValorChave(chave)) << chave;
        EXPECT_TRUE(br.ValorChave().IsNull());
        EXPECT_TRUE(br.ValorLista().IsNull());
    }
    // Typed text is a value, not SQL: on a numeric key it is refused by
    // the conversion instead of matching every row.
    EXPECT_THROW(br.ExisteValorChave("1' or '1'='1"), Exception);
    // The data set must be closed after the exception too, or the next lookup would start from a
    // half-finished one.
    EXPECT_FALSE(br.ClientDataSet()->Active());

    // Chooses a wallet first, so that the null key below can come from nothing but the empty
    // lookup.
    br.ExisteValorChave("1");
    EXPECT_FALSE(br.ExisteValorChave(""));
    EXPECT_TRUE(br.ValorChave().IsNull());

    // Takes the key and returns the name, or null when the filter rejects it, and stores the key
    // in ValorChave along the way.
    EXPECT_EQ(br.ExisteValorLista(Variant(1)).AsString(), "DINHEIRO");
    EXPECT_EQ(br.ValorChave().AsInteger(), 1);
    EXPECT_TRUE(br.ExisteValorLista(Variant(4)).IsNull());  // a debit wallet
    br.ExisteValorLista(Variant(2));
    br.Limpar();
    EXPECT_TRUE(br.ValorChave().IsNull());
    EXPECT_TRUE(br.ValorLista().IsNull());
}

TEST_F(DMPesquisasTest, CountAndFirstOptionFollowTheFixedFilter)
{
    // CARCOD 3 passes this filter (the search does not look at availability).
    EXPECT_EQ(pesq->brCarteira->QuantasOpcoesExistem(), 3);
    // Which wallet comes first is left open; what matters is that the key offered is accepted by
    // the lookup, so both must apply the same filter.
    Variant primeira = pesq->brCarteira->ValorChavePrimeiraOpcao();
    ASSERT_FALSE(primeira.IsNull());
    EXPECT_TRUE(pesq->brCarteira->ExisteValorChave(primeira.AsString()));

    // Product 1 alone, since product 2 is inactive. With one option the first key is certain, so
    // it can be compared directly.
    EXPECT_EQ(pesq->brProduto->QuantasOpcoesExistem(), 1);
    EXPECT_EQ(pesq->brProduto->ValorChavePrimeiraOpcao().AsInteger(), 1);
    EXPECT_FALSE(pesq->brProduto->ExisteValorChave("2"));  // inactive product

    // No product has this value, so the count falls to zero and the first option is null instead
    // of raising an error.
    pesq->brProduto->SetFiltroDefault("and A.INATIVO = 'X'");
    EXPECT_EQ(pesq->brProduto->QuantasOpcoesExistem(), 0);
    EXPECT_TRUE(pesq->brProduto->ValorChavePrimeiraOpcao().IsNull());
}

TEST(BuscaRapidaTest, WithoutDataSetRaises)
{
    TBuscaRapida br;
    br.SetName("brTeste");
    // An empty key is answered before the data set is needed, so a search without one raises only
    // when there is something to look up.
    EXPECT_FALSE(br.ExisteValorChave(""));
    // A try block instead of EXPECT_THROW, because the message is compared too; it must carry the
    // component's name so that the faulty one can be found.
    try {
        br.ExisteValorChave("1");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Configure a propriedade ClientDataSet de brTeste");
    }
}

}  // namespace
