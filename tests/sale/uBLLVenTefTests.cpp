// Card transactions of the local database, and the customer and wallet
// records of the back office: save and load through the business classes,
// the columns stored as NULL for zero, and the card-payment queries.

#include "platform/uDateUtils.h"

#include "persistence/uBLL.h"
#include "persistence/uDBCommand.h"

#include "sale/uBLLVenTef.h"
#include "sale/uModelCarteira.h"
#include "sale/uModelCliente.h"

#include "tests/support/core/uTestDatabases.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::string ScalarTef(TDBConnection& conn, const std::string& sql)
{
    ICommandPtr cmd = conn.CreateCommand();
    cmd->SetCommandText(sql);
    OleVariant r = cmd->ExecuteReader();
    if (r.Rows.empty()) return "<none>";
    return r.Rows.front()[0].IsNull() ? "<null>" : r.Rows.front()[0].AsString();
}

// googletest builds a new fixture object for each test, so each has its own db member. The tests
// count on VENTEF starting empty: they reuse keys such as 3 and expect exact row counts.
class VenTefTest : public ::testing::Test {
protected:
    // Inserts by plain SQL instead of Save, so the test picks W1_ID itself. confirmado is pasted
    // between quotes, so pass a bare "S" or "N".
    void AddTef(int id, int ventp, const char* confirmado)
    {
        TTestDatabases::Exec(
            db.Local(), "INSERT INTO VENTEF (W1_ID, W1_VENTP_ID, W1_CONFIRMADO, W1_CANCELADO, W1_IMPRESSO, W1_AI_ID,"
                        " W1_VALOR_TROCO, W1_VALOR_DESCONTO, W1_VALOR_ORIGINAL) VALUES (" +
                            std::to_string(id) + ", " + std::to_string(ventp) + ", '" + confirmado +
                            "', 'N', 'N', 10, 0, 0, 50)");
    }

    TTestDatabases db;
};

TEST_F(VenTefTest, NewTransactionIsApprovedAndNeitherConfirmedNorCancelled)
{
    TVenTef tef;
    EXPECT_EQ(tef.W1_AI_ID, 10);
    EXPECT_FALSE(tef.W1_CONFIRMADO);
    EXPECT_FALSE(tef.W1_CANCELADO);
}

TEST_F(VenTefTest, SaveGivesAKeyAndLoadReadsEveryValueBack)
{
    TBLLVenTEf bll(&db.Local(), &db.BackOffice());
    TVenTef tef;
    tef.W1_VENTP_ID = 42;
    tef.W1_PRODUTO = "VISA CRÉDITO";
    // The leading zeros come back only if the value stays text all the way through.
    tef.W1_NSU = "000123456";
    tef.W1_CODIGO_AUTORIZACAO = "A1B2C3";
    tef.W1_QTD_PARCELAS = 3;
    tef.W1_FINALIZACAO = "FIN;0001;20261215";
    tef.W1_CODIGO_RESPOSTA = "00";
    tef.W1_DATA_TRANSACAO = EncodeDate(2026, 12, 15);
    tef.W1_HORA_TRANSACAO = EncodeTime(14, 30, 5, 0);
    tef.W1_VALOR_TOTAL = 123.45;
    tef.W1_VALOR_ORIGINAL = 123.45;
    // Differs from the 10 a new object starts with, so reading 30 back shows that the column was
    // really loaded.
    tef.W1_AI_ID = 30;
    tef.W1_IMPRESSO = true;
    // The key was not set above; Save puts it into the object, and the queries below need it to
    // find the row.
    ASSERT_TRUE(bll.Save(&tef));
    ASSERT_GT(tef.W1_ID, 0);

    // Zero values of the null-if-zero columns are stored as NULL.
    const std::string where = " FROM VENTEF WHERE W1_ID = " + std::to_string(tef.W1_ID);
    EXPECT_EQ(ScalarTef(db.Local(), "SELECT W1_PRE_DATADO" + where), "<null>");
    EXPECT_EQ(ScalarTef(db.Local(), "SELECT W1_TIPO_PARCEMAENTO" + where), "<null>");
    // A false flag is written as "N", unlike the zero values above, which become NULL.
    EXPECT_EQ(ScalarTef(db.Local(), "SELECT W1_CONFIRMADO" + where), "N");

    // Looks the row up by its payment, 42, not by its own key; the W1_ID check then shows it is
    // the row just saved.
    std::unique_ptr<TVenTef> lido = bll.LoadFromVenTp_Id(42);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->W1_ID, tef.W1_ID);
    EXPECT_EQ(lido->W1_PRODUTO, "VISA CRÉDITO");
    EXPECT_EQ(lido->W1_NSU, "000123456");
    EXPECT_EQ(lido->W1_CODIGO_AUTORIZACAO, "A1B2C3");
    EXPECT_EQ(lido->W1_QTD_PARCELAS, 3);
    EXPECT_EQ(lido->W1_FINALIZACAO, "FIN;0001;20261215");
    EXPECT_DOUBLE_EQ(lido->W1_DATA_TRANSACAO, EncodeDate(2026, 12, 15));
    // The time is a fraction of a day, so 1e-6 allows about 0.09 seconds: rounding passes, while
    // an error of one second (about 1.2e-5) fails.
    EXPECT_NEAR(lido->W1_HORA_TRANSACAO, EncodeTime(14, 30, 5, 0), 1e-6);
    EXPECT_DOUBLE_EQ(lido->W1_VALOR_TOTAL, 123.45);
    EXPECT_EQ(lido->W1_AI_ID, 30);
    EXPECT_TRUE(lido->W1_IMPRESSO);
    EXPECT_FALSE(lido->W1_CONFIRMADO);
}

TEST_F(VenTefTest, LoadFromPaymentTakesTheFirstRowOrNothing)
{
    // Two transactions share payment 10; the load must answer row 3 and not fail over the second.
    AddTef(3, 10, "N");
    AddTef(7, 10, "S");
    TBLLVenTEf bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TVenTef> tef = bll.LoadFromVenTp_Id(10);
    ASSERT_TRUE(tef);
    EXPECT_EQ(tef->W1_ID, 3);
    // A payment without a transaction gives a null pointer, not an exception, so callers must test
    // the result.
    EXPECT_EQ(bll.LoadFromVenTp_Id(11), nullptr);
}

TEST_F(VenTefTest, PendingPaymentsAreTheUnconfirmedOnes)
{
    AddTef(1, 10, "N");
    AddTef(2, 11, "S");
    AddTef(3, 12, "N");
    TBLLVenTEf bll(&db.Local(), &db.BackOffice());
    TModelList<TVenTef> pendentes = bll.PagamentosPendentes();
    // Stops the test here on a wrong count, since the lines below index both elements.
    ASSERT_EQ(pendentes.Count(), 2);
    std::vector<int> ids{pendentes[0]->W1_ID, pendentes[1]->W1_ID};
    // Sorted first so that the test does not depend on the order in which the list comes back.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 3}));
    // Holds whichever row comes first, because AddTef gives every row an original value of 50.
    EXPECT_EQ(pendentes[0]->W1_VALOR_ORIGINAL, 50);
}

TEST_F(VenTefTest, CustomerAndWalletRoundTrip)
{
    // The general TBaseBLL is used here with the class information of the record, and the test
    // supplies the keys itself.
    TBaseBLL clientes(&TCliente::ClassInfo(), &db.BackOffice(), "CAIXA5");
    TCliente cli;
    cli.CliCod = 15;
    cli.CLIUF = "SP";
    cli.CLINOME = "Consumidor Açaí";
    cli.CliTab = "2";
    ASSERT_TRUE(clientes.Save(&cli));
    // CLICGC was never assigned: the empty text is stored as NULL and must read back as empty
    // text, not as an error.
    EXPECT_EQ(ScalarTef(db.BackOffice(), "SELECT CLICGC FROM CADCLI WHERE CLICOD = 15"), "<null>");
    std::unique_ptr<TBaseData> c = clientes.Load(15);
    // Load returns the base type. The pointer from the cast only borrows the object, which c keeps
    // alive.
    auto* lidoCli = dynamic_cast<TCliente*>(c.get());
    ASSERT_NE(lidoCli, nullptr);
    EXPECT_EQ(lidoCli->CLINOME, "Consumidor Açaí");
    EXPECT_EQ(lidoCli->CLIUF, "SP");
    EXPECT_EQ(lidoCli->CliTab, "2");
    EXPECT_EQ(lidoCli->CLICGC, "");

    TBaseBLL carteiras(&TCarteira::ClassInfo(), &db.BackOffice(), "CAIXA5");
    TCarteira car;
    car.CARCOD = 4;
    car.CARTIPO = "CARTÃO CRÉDITO";
    car.CARDEBCRE = "C";
    car.ACEITATROCO = "N";
    car.TPVENDA = "AP";
    car.D6_S9_CMP = "03";
    car.D6_QTD_MAX_PARCELA = 6;
    car.D6_ACIONA_TEF = true;
    car.D6_ESCOLHER_PARCELAS = true;
    car.PERTXADM = 2.5;
    ASSERT_TRUE(carteiras.Save(&car));
    // The same rule in the wallet's table: the unset D6_ZU_ID becomes NULL, while the unset flag
    // CUPVINCULADO becomes "N".
    EXPECT_EQ(ScalarTef(db.BackOffice(), "SELECT D6_ZU_ID FROM CADCAR WHERE CARCOD = 4"), "<null>");
    EXPECT_EQ(ScalarTef(db.BackOffice(), "SELECT CUPVINCULADO FROM CADCAR WHERE CARCOD = 4"), "N");
    std::unique_ptr<TBaseData> w = carteiras.Load(4);
    auto* lidaCar = dynamic_cast<TCarteira*>(w.get());
    ASSERT_NE(lidaCar, nullptr);
    EXPECT_EQ(lidaCar->CARTIPO, "CARTÃO CRÉDITO");
    EXPECT_EQ(lidaCar->ACEITATROCO, "N");
    EXPECT_EQ(lidaCar->TPVENDA, "AP");
    EXPECT_EQ(lidaCar->D6_QTD_MAX_PARCELA, 6);
    EXPECT_TRUE(lidaCar->D6_ACIONA_TEF);
    EXPECT_TRUE(lidaCar->D6_ESCOLHER_PARCELAS);
    EXPECT_FALSE(lidaCar->CUPVINCULADO);
    EXPECT_DOUBLE_EQ(lidaCar->PERTXADM, 2.5);
}

}  // namespace
