// Cash sessions on a real local database: the record's round trip with its
// generated key and the search for the terminal's open session.

#include "platform/uDateUtils.h"

#include "sale/uBLLCaixaControle.h"

#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Tests the session record from two sides: one test stores it through Save, while the others
// insert rows directly with SQL so that they can choose ids and states freely. GetControleAberto
// is then the reader under test, called with a terminal number and expected to give one session,
// null or an exception. GoogleTest builds a new fixture, with its own db member, for each test.
class CaixaControleTest : public ::testing::Test {
protected:
    TTestDatabases db;

    // The amount is ten times the id, so it identifies the row that was read: session 3 must come
    // back with 30.
    void Sessao(int id, int nrCaixa, const char* situacao)
    {
        TTestDatabases::Exec(db.Local(),
                             "INSERT INTO CAIXA_CONTROLE (S1_ID, S1_SITUACAO, S1_DATA_ABERTURA, S1_HORA_ABERTURA,"
                             " S1_USUOPID_ABERTURA, S1_NRCAIXA, S1_ENVIADO, S1_VALOR_EFETIVO) VALUES (" +
                                 std::to_string(id) + ", '" + situacao + "', '2026-05-06', '08:15:00', 'ANA', " +
                                 std::to_string(nrCaixa) + ", 'N', " + std::to_string(id * 10) + ");");
    }
};

TEST_F(CaixaControleTest, SessionSavedWithAGeneratedKeyReadsBack)
{
    TBLLCaixaControle bll(&db.Local(), &db.BackOffice());
    TCaixaControle s;
    s.S1_SITUACAO = "A";
    s.S1_DATA_ABERTURA = EncodeDate(2026, 5, 6);
    s.S1_HORA_ABERTURA = EncodeTime(8, 15, 0, 0);
    s.S1_USUOPID_ABERTURA = "ANA";
    s.S1_NRCAIXA = 2;
    s.S1_VALOR_EFETIVO = 50.5;
    s.S1_VALOR_ANTERIOR = 20;
    ASSERT_TRUE(bll.Save(&s));
    // Save writes the generated key into the caller's record, which lets the search result be
    // compared with it below.
    ASSERT_GT(s.S1_ID, 0);

    std::unique_ptr<TCaixaControle> aberto = bll.GetControleAberto(2);
    ASSERT_TRUE(aberto);
    EXPECT_EQ(aberto->S1_ID, s.S1_ID);
    EXPECT_EQ(aberto->S1_USUOPID_ABERTURA, "ANA");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", aberto->S1_DATA_ABERTURA), "06/05/2026");
    EXPECT_EQ(FormatDateTime("hh:nn", aberto->S1_HORA_ABERTURA), "08:15");
    EXPECT_DOUBLE_EQ(aberto->S1_VALOR_EFETIVO, 50.5);
    EXPECT_DOUBLE_EQ(aberto->S1_VALOR_ANTERIOR, 20);
    EXPECT_FALSE(aberto->S1_ENVIADO);
    // A closing date that was never set reads back as 0.
    EXPECT_EQ(aberto->S1_DATA_FECHAMENTO, 0);
}

TEST_F(CaixaControleTest, OpenSessionIsTheTerminalsOnlyOpenOne)
{
    // Terminal 2 has closed sessions on both sides of its open one, so taking its first or last
    // row would fail.
    Sessao(1, 2, "F");
    Sessao(2, 3, "A");  // another terminal
    Sessao(3, 2, "A");
    Sessao(4, 2, "F");
    TBLLCaixaControle bll(&db.Local(), &db.BackOffice());
    std::unique_ptr<TCaixaControle> aberto = bll.GetControleAberto(2);
    ASSERT_TRUE(aberto);
    EXPECT_EQ(aberto->S1_ID, 3);
    EXPECT_EQ(aberto->S1_SITUACAO, "A");
    EXPECT_DOUBLE_EQ(aberto->S1_VALOR_EFETIVO, 30);
    // A terminal without an open session gives null, not an exception.
    EXPECT_EQ(bll.GetControleAberto(5), nullptr);
    EXPECT_EQ(bll.GetControleAberto(0), nullptr);
}

TEST_F(CaixaControleTest, TwoOpenSessionsForOneTerminalAreAFatalError)
{
    Sessao(1, 2, "A");
    Sessao(2, 2, "A");
    TBLLCaixaControle bll(&db.Local(), &db.BackOffice());
    EXPECT_EQ(MessageOf([&] { bll.GetControleAberto(2); }),
              "Erro fatal!\rExiste mais de uma abertura para o mesmo caixa!");
    // The exception must not leave a transaction open on the local database.
    EXPECT_EQ(db.Local().TransactionCount(), 0);
}

}  // namespace
