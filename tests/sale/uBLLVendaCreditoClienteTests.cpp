// Customer store credit on a real back-office database: the rounded balance,
// credits and debits with their movement rows and history lines, the refused
// debit that writes nothing, two attachments spending the same credit, and a
// customer whose history has grown long.

#include "platform/uDateUtils.h"

#include "persistence/uDBCommand.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace {

class CreditoClienteTest : public ::testing::Test {
protected:
    TTestDatabases db;

    void SetUp() override
    {
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO CADCLI (CLICOD, CLINOME, CLICREDITO) VALUES (1, 'MARIA', 50);"
                             "INSERT INTO CADCLI (CLICOD, CLINOME, CLICREDITO) VALUES (2, 'JOSE', 10.004);"
                             "INSERT INTO CADCLI (CLICOD, CLINOME) VALUES (3, 'ANA');");
    }

    static std::string Texto(TDBConnection& conn, const std::string& sql)
    {
        ICommandPtr cmd = conn.CreateCommand();
        cmd->SetCommandText(sql);
        TDataPacket rows = cmd->ExecuteReader();
        if (rows.Rows.empty() || rows.Rows[0][0].IsNull()) return "<null>";
        return rows.Rows[0][0].AsString();
    }
    int Movimentos(int cliente)
    {
        return std::stoi(Texto(db.BackOffice(),
                               "SELECT COUNT(*) FROM CLI_CREDITO_MOVIM WHERE DV_CLICOD = " + std::to_string(cliente)));
    }
    double Credito(int cliente)
    {
        ICommandPtr cmd = db.BackOffice().CreateCommand();
        cmd->SetCommandText("SELECT CLICREDITO FROM CADCLI WHERE CLICOD = " + std::to_string(cliente));
        return cmd->ExecuteReader().Rows[0][0].AsDouble();
    }
    std::string Historico(int cliente)
    {
        return Texto(db.BackOffice(), "SELECT CLIOBSCRED FROM CADCLI WHERE CLICOD = " + std::to_string(cliente));
    }
};

TEST_F(CreditoClienteTest, BalanceIsRoundedAndMissingCustomersHaveNone)
{
    TCli_Credito_MovimBll bll(&db.BackOffice(), "ANA");
    EXPECT_DOUBLE_EQ(bll.Saldo(1), 50);
    EXPECT_DOUBLE_EQ(bll.Saldo(2), 10.00);
    EXPECT_DOUBLE_EQ(bll.Saldo(3), 0);   // null balance
    EXPECT_DOUBLE_EQ(bll.Saldo(99), 0);  // no such customer
}

TEST_F(CreditoClienteTest, CreditIsRoundedStoredAndHeadsTheHistory)
{
    TCli_Credito_MovimBll bll(&db.BackOffice(), "ANA");
    bll.Credito(12.345, "Cancelamento da venda 7 do Caixa 3", 3, true);

    EXPECT_DOUBLE_EQ(Credito(3), 12.35);
    const std::string hoje = FormatDateTime("dd/mm/yy", Date());
    // A null history gets the line followed by its line break.
    EXPECT_EQ(Historico(3), "CONCEDIDO EM " + hoje + " R$ 12,35 Cancelamento da venda 7 do Caixa 3\r\n");

    ICommandPtr cmd = db.BackOffice().CreateCommand();
    cmd->SetCommandText("SELECT DV_ID, DV_CLICOD, DV_USUARIO, DV_VALOR, DV_TIPO, DV_DESCRICAO, DV_DATA,"
                        " DV_DH_INCLUSAO FROM CLI_CREDITO_MOVIM");
    TDataPacket rows = cmd->ExecuteReader();
    ASSERT_EQ(rows.Rows.size(), 1u);
    const auto& r = rows.Rows[0];
    EXPECT_GT(r[0].AsInteger(), 0);
    EXPECT_EQ(r[1].AsInteger(), 3);
    EXPECT_EQ(r[2].AsString(), "ANA");
    EXPECT_DOUBLE_EQ(r[3].AsDouble(), 12.35);
    EXPECT_EQ(r[4].AsString(), "C");
    EXPECT_EQ(r[5].AsString(), "Cancelamento da venda 7 do Caixa 3");
    EXPECT_EQ(int(r[6].AsDateTime()), int(Date()));
    EXPECT_GE(r[7].AsDateTime(), r[6].AsDateTime());
}

TEST_F(CreditoClienteTest, DebitOfTheWholeBalanceLeavesZeroAndOneCentMoreIsRefused)
{
    TCli_Credito_MovimBll bll(&db.BackOffice(), "ANA");
    // 10.004 reads as 10.00: 10.01 is more than the customer has.
    EXPECT_EQ(MessageOf([&] { bll.Debito(10.01, "Venda 1 cx 3", 2, true, true); }), "Saldo insuficiente!");
    EXPECT_EQ(Movimentos(2), 0);
    EXPECT_EQ(Historico(2), "<null>");
    EXPECT_EQ(db.BackOffice().TransactionCount(), 0);

    bll.Debito(50, "Venda 2 cx 3", 1, true, true);
    EXPECT_DOUBLE_EQ(bll.Saldo(1), 0);
    EXPECT_EQ(Movimentos(1), 1);
    EXPECT_EQ(Texto(db.BackOffice(), "SELECT DV_TIPO FROM CLI_CREDITO_MOVIM"), "D");
    EXPECT_EQ(Historico(1).rfind("UTILIZADO EM ", 0), 0u);

    // Without the check the balance may go below zero (the caller decided).
    bll.Debito(5, "Ajuste", 1, false, true);
    EXPECT_DOUBLE_EQ(bll.Saldo(1), -5);
}

TEST_F(CreditoClienteTest, TwoTerminalsCannotOverdrawTheSameCredit)
{
    // Both read 50.00 before either writes; the check lives in the update, so
    // only the first debit of 30.00 goes through.
    auto outra = db.NewConnection(TTestDatabases::dbBackOffice);
    TCli_Credito_MovimBll a(&db.BackOffice(), "ANA");
    TCli_Credito_MovimBll b(outra.get(), "BIA");
    ASSERT_DOUBLE_EQ(a.Saldo(1), 50);
    ASSERT_DOUBLE_EQ(b.Saldo(1), 50);
    a.Debito(30, "Venda 1 cx 1", 1, true, true);
    EXPECT_EQ(MessageOf([&] { b.Debito(30, "Venda 9 cx 2", 1, true, true); }), "Saldo insuficiente!");
    EXPECT_DOUBLE_EQ(a.Saldo(1), 20);
    EXPECT_EQ(Movimentos(1), 1);
}

TEST_F(CreditoClienteTest, ADebitWaitingOnAnotherTerminalsDebitAnswersWithTheBalanceItLeft)
{
    // a's debit is not committed when b's arrives: b waits on the row, the
    // server refuses it when a commits, and b runs again on the new balance:
    // "Saldo insuficiente!" or its debit, never the server's conflict text.
    for (const double valorB : {30.0, 15.0}) {
        SCOPED_TRACE(valorB);
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICREDITO = 50 WHERE CLICOD = 1;"
                                              " DELETE FROM CLI_CREDITO_MOVIM;");
        auto outra = db.NewConnection(TTestDatabases::dbBackOffice);
        auto monitor = db.NewConnection(TTestDatabases::dbBackOffice);
        TCli_Credito_MovimBll a(&db.BackOffice(), "ANA");
        const int t = db.BackOffice().StarTransaction();
        a.Debito(30, "Venda 1 cx 1", 1, true, false);

        std::string resultado = "<no exception>";
        std::thread terminalB([&] {
            TCli_Credito_MovimBll b(outra.get(), "BIA");
            try {
                b.Debito(valorB, "Venda 9 cx 2", 1, true, true);
            } catch (const Exception& e) {
                resultado = e.Message();
            }
        });
        // b is waiting on the row once its update shows as running.
        for (int i = 0; i < 2000; ++i) {
            const int esperando =
                TTestDatabases::Valor(
                    *monitor,
                    "select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                    " and MON$SQL_TEXT containing 'CLICREDITO'")
                    .AsInteger();
            if (esperando > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        db.BackOffice().Commit(t);
        terminalB.join();
        if (valorB > 20) {
            EXPECT_EQ(resultado, "Saldo insuficiente!");
            EXPECT_DOUBLE_EQ(a.Saldo(1), 20);
            EXPECT_EQ(Movimentos(1), 1);
        } else {
            EXPECT_EQ(resultado, "<no exception>");
            EXPECT_DOUBLE_EQ(a.Saldo(1), 5);
            EXPECT_EQ(Movimentos(1), 2);
        }
    }
}

TEST_F(CreditoClienteTest, OwnTransactionSettingStaysAndTheCallersTransactionDecides)
{
    TCli_Credito_MovimBll bll(&db.BackOffice(), "ANA");
    int id = db.BackOffice().StarTransaction();
    bll.Debito(20, "Venda 3 cx 3", 1, true, false);
    EXPECT_FALSE(bll.CommitTransaction());
    db.BackOffice().Rollback(id);
    EXPECT_DOUBLE_EQ(bll.Saldo(1), 50);  // the caller's rollback undid it
    EXPECT_EQ(Movimentos(1), 0);

    bll.Credito(5, "Cancelamento", 1, true);
    EXPECT_TRUE(bll.CommitTransaction());
    EXPECT_EQ(db.BackOffice().TransactionCount(), 0);
    EXPECT_DOUBLE_EQ(bll.Saldo(1), 55);
}

TEST_F(CreditoClienteTest, FailuresAreWrappedAndLeaveNothingBehind)
{
    TCli_Credito_MovimBll bll(&db.BackOffice(), "ANA");
    // A credit for a customer that does not exist would record a movement of
    // a balance that exists nowhere.
    EXPECT_EQ(MessageOf([&] { bll.Credito(5, "x", 99, true); }), "CCM001: Cliente [99] não localizado");
    EXPECT_EQ(Movimentos(99), 0);
    // The movement row cannot be written: the balance update goes back too.
    TTestDatabases::Exec(db.BackOffice(), "DROP TABLE CLI_CREDITO_MOVIM;");
    EXPECT_EQ(MessageOf([&] { bll.Credito(5, "x", 1, true); }).rfind("CCM001: ", 0), 0u);
    EXPECT_DOUBLE_EQ(bll.Saldo(1), 50);
    EXPECT_EQ(Historico(1), "<null>");
    EXPECT_EQ(db.BackOffice().TransactionCount(), 0);
}

TEST_F(CreditoClienteTest, LongHistoryKeepsGrowingNewestFirst)
{
    // Far past what any VARCHAR column could hold.
    std::string antigo;
    for (int i = 0; i < 400; ++i)
        antigo += "CONCEDIDO EM 01/01/20 R$ 1,00 Movimento antigo numero " + std::to_string(i) + "\r\n";
    {
        ICommandPtr cmd = db.BackOffice().CreateCommand();
        cmd->SetCommandText("UPDATE CADCLI SET CLIOBSCRED = :H WHERE CLICOD = 1");
        cmd->Params().ParamByName("H").SetAsBlob(antigo);
        cmd->ExecuteCommand();
    }
    TCli_Credito_MovimBll bll(&db.BackOffice(), "ANA");
    for (int i = 0; i < 20; ++i) bll.Debito(1.5, "Venda " + std::to_string(i) + " cx 3", 1, true, true);
    bll.Credito(0.25, "Estorno com 'aspas'", 1, true);

    EXPECT_DOUBLE_EQ(bll.Saldo(1), 20.25);
    EXPECT_EQ(Movimentos(1), 21);
    const std::string h = Historico(1);
    const std::string hoje = FormatDateTime("dd/mm/yy", Date());
    EXPECT_EQ(h.rfind("CONCEDIDO EM " + hoje + " R$ 0,25 Estorno com 'aspas'\r\nUTILIZADO EM " + hoje +
                          " R$ 1,50 Venda 19 cx 3\r\n",
                      0),
              0u);
    EXPECT_EQ(h.size(), antigo.size() + 21 * 2 +
                            std::string("CONCEDIDO EM dd/mm/yy R$ 0,25 Estorno com 'aspas'").size() +
                            20 * std::string("UTILIZADO EM dd/mm/yy R$ 1,50 Venda  cx 3").size() + 10 + 10 * 2);
    EXPECT_EQ(h.substr(h.size() - antigo.size()), antigo);
}

}  // namespace
