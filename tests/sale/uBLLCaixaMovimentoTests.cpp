// Cash movements of an open session on real embedded databases: supplies and
// withdrawals checked against the wallet's balance, validation, receipts,
// the statement and the copies to the destination database.

#include "platform/uFiles.h"

#include "tests/sale/uCaixaTestFixture.h"

#include <fstream>
#include <sstream>
#include <tuple>

namespace {

// Runs cash movements through the object returned by Movimento() and checks them by counting rows
// with SQL conditions and by reading the calls recorded in impressora. A test opens a session with
// Abrir before it expects a movement to be accepted, since without one the calls are refused.
// Opening with an amount writes a movement of its own, while Abrir(0) writes none, and the
// expected counts depend on this. Tests that check receipts clear the recorded calls after their
// setup.
class CaixaMovimentoTest : public TCaixaTestBase {
public:
    int Sessao() const { return configuracao->CaixaControle()->S1_ID; }
};

struct TCasoRetirada {
    // Becomes the suffix of the generated test name, so GoogleTest needs it to be unique and free
    // of spaces and punctuation.
    const char* nome;
    int carteira;
    double valor;
    // The test reads its first character to choose the branch, so it must not be null.
    const char* mensagem;  // empty: accepted
};

class RetiradaTest : public CaixaMovimentoTest, public ::testing::WithParamInterface<TCasoRetirada> {};

TEST_P(RetiradaTest, IsCheckedAgainstTheWalletsBalance)
{
    const TCasoRetirada& c = GetParam();
    Abrir(100);
    Movimento()->Suprimento(20.5, kDinheiro, ana, "TROCO", "");  // cash balance 120.50
    // Drops what the setup printed, so that the size checks below count the withdrawal's receipt
    // alone.
    impressora->Chamadas.clear();
    const int64_t antes = Contar(db.Local(), "CAIXA_MOVIMENTO");

    std::string msg = OutcomeOf([&] { Movimento()->Retirada(c.valor, c.carteira, ana, "BANCO", "malote 7"); });

    // A refused withdrawal must leave neither a row nor a receipt behind.
    if (*c.mensagem) {
        EXPECT_EQ(msg, c.mensagem);
        EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), antes);
        EXPECT_TRUE(impressora->Chamadas.empty());
    } else {
        EXPECT_EQ(msg, "<no exception>");
        // Contar takes the table name with the condition appended, so one count checks all these
        // columns on the same row.
        EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'RETIRADA' and S2_ENTSAI = 'S'"
                                     " and S2_DESCRICAO = 'BANCO' and S2_OBS = 'malote 7' and S2_ENVIADO = 'N'"
                                     " and S2_S1_ID = " +
                                         std::to_string(Sessao())),
                  1);
        ASSERT_EQ(impressora->Chamadas.size(), 1u);
        // The receipt names the operation "Sangria", although the row stores 'RETIRADA'.
        EXPECT_EQ(impressora->Chamadas[0].Operacao, "Sangria");
        EXPECT_DOUBLE_EQ(impressora->Chamadas[0].Valor, c.valor);
        EXPECT_EQ(impressora->Chamadas[0].Usuario, "ANA");
    }
}

// The opening 100 plus the supply of 20.50 gives 120.50 in cash: withdrawing exactly that passes
// and 120.51 is refused. The card case shows that balances are kept per wallet, because 0.01 is
// refused there while the cash is still untouched.
INSTANTIATE_TEST_SUITE_P(Casos, RetiradaTest,
                         ::testing::Values(TCasoRetirada{"SaldoExato", TCaixaTestBase::kDinheiro, 120.5, ""},
                                           TCasoRetirada{"UmCentavoAMais", TCaixaTestBase::kDinheiro, 120.51,
                                                         "Valor solicitado (120,51) maior que o disponível (120,50)"},
                                           TCasoRetirada{"MilharFormatado", TCaixaTestBase::kDinheiro, 1234.5,
                                                         "Valor solicitado (1.234,50) maior que o disponível (120,50)"},
                                           TCasoRetirada{"CarteiraSemMovimento", TCaixaTestBase::kCartao, 0.01,
                                                         "Valor solicitado (0,01) maior que o disponível (0,00)"}),
                         [](const ::testing::TestParamInfo<TCasoRetirada>& i) { return std::string(i.param.nome); });

// The pre-closing keeps each wallet's entries and exits to the cent: two
// supplies of 0.10 and 0.20 are 0.30, and all of it can be withdrawn.
TEST_F(CaixaMovimentoTest, ThePreClosingStoresRoundedSums)
{
    Abrir(0);
    Movimento()->Suprimento(0.10, kCartao, ana, "TROCO", "");
    Movimento()->Suprimento(0.20, kCartao, ana, "TROCO", "");
    // Asks for the pre-closing again on each call, so the second check sees the withdrawal made in
    // between.
    auto linhaDoCartao = [this] {
        TModelList<TCaixaFechamento> linhas = Caixa()->GetPreFechamento(configuracao->CaixaControle());
        for (TCaixaFechamento* l : linhas)
            if (l->S4_CARCOD == kCartao)
                return std::make_tuple(l->S4_VALOR_ENTRADAS, l->S4_VALOR_SAIDAS, l->S4_VALOR_SALDO);
        // Returned when the card has no line; it matches neither expected tuple, so a missing line
        // fails the test.
        return std::make_tuple(-1.0, -1.0, -1.0);
    };
    // The tuples compare doubles exactly. A plain 0.10 + 0.20 gives 0.30000000000000004 and would
    // fail here, so the sum has to be rounded.
    EXPECT_EQ(linhaDoCartao(), std::make_tuple(0.3, 0.0, 0.3));
    Movimento()->Retirada(0.30, kCartao, ana, "BANCO", "");
    EXPECT_EQ(linhaDoCartao(), std::make_tuple(0.3, 0.3, 0.0));
}

TEST_F(CaixaMovimentoTest, SupplyIsSavedAsAnEntryAndPrinted)
{
    Abrir(0);
    impressora->Chamadas.clear();
    Movimento()->Suprimento(35, kCartao, ana, "REFORCO", "pedido do gerente");
    // The condition uses stored values: 2 is the code of kCartao and 3 the terminal of the
    // fixture's session.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'SUPRIMENTO' and S2_ENTSAI = 'E'"
                                 " and S2_VALOR = 35 and S2_CARCOD = 2 and S2_NRCAIXA = 3 and S2_USUOPID = 'ANA'"
                                 " and S2_DATA = current_date"),
              1);
    ASSERT_EQ(impressora->Chamadas.size(), 1u);
    EXPECT_EQ(impressora->Chamadas[0].Operacao, "Suprimento");
    EXPECT_EQ(impressora->Chamadas[0].Sessao, Sessao());
    EXPECT_EQ(impressora->Chamadas[0].Carteira, kCartao);
}

TEST_F(CaixaMovimentoTest, InvalidMovementsAndAClosedSessionAreRefusedBeforeAnythingIsWritten)
{
    // The same object is used before and after Abrir, so it has to look up the session on each
    // call and not keep the state found at its creation.
    auto mov = Movimento();
    // No session open yet.
    EXPECT_EQ(MessageOf([&] { mov->Suprimento(10, kDinheiro, ana, "", ""); }), "O caixa está fechado");
    EXPECT_EQ(MessageOf([&] { mov->Retirada(10, kDinheiro, ana, "", ""); }), "O caixa está fechado");
    EXPECT_EQ(MessageOf([&] { mov->CriarLancamento(10, "E", kDinheiro, ana, "", "", "VENDA"); }),
              "O caixa está fechado");

    Abrir(0);
    impressora->Chamadas.clear();
    // A value of 0 is also a blank required column for the base validation.
    const std::string zero = "Campo Valor em branco\r\nValor inválido para o movimento\r\n";
    EXPECT_EQ(MessageOf([&] { mov->Suprimento(0, kDinheiro, ana, "", ""); }), zero);
    EXPECT_EQ(MessageOf([&] { mov->Retirada(0, kDinheiro, ana, "", ""); }), zero);
    // Unlike 0, a value of -5 does not count as blank, so only the movement's own message appears.
    EXPECT_EQ(MessageOf([&] { mov->CriarLancamento(-5, "E", kDinheiro, ana, "", "", "VENDA"); }),
              "Valor inválido para o movimento\r\n");
    EXPECT_EQ(MessageOf([&] { mov->CriarLancamento(5, "X", kDinheiro, ana, "", "", "VENDA"); }),
              "Valor inválido no campo S2_ENTSAI\r\n");
    // Abrir(0) adds no row, so a count of 0 proves that none of the refused calls wrote one.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), 0);
    EXPECT_TRUE(impressora->Chamadas.empty());
}

TEST_F(CaixaMovimentoTest, PrintFailureAfterASupplyIsRaisedWhileTheMovementStaysSaved)
{
    Abrir(0);
    // Set after Abrir, so the failure hits the supply's receipt and not the opening.
    impressora->Falha = "Impressora desligada";
    // The message says the supply is recorded: the operator must not type it again.
    EXPECT_EQ(MessageOf([&] { Movimento()->Suprimento(12, kDinheiro, ana, "", ""); }),
              "O suprimento foi registrado, mas o comprovante não foi impresso:\r\nImpressora desligada");
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'SUPRIMENTO'"), 1);
}

TEST_F(CaixaMovimentoTest, CashPaymentLessItsChangeIsOneSaleMovementInTheCallersTransaction)
{
    Abrir(0);
    auto mov = Movimento();
    // The sale finishing writes the payment of 50.00 with 8.00 of change.
    int id = db.Local().StarTransaction();
    // The movement must join the transaction the caller has open: if it committed by itself, the
    // rollback below would leave a row behind.
    mov->CriarLancamento(50 - 8, "E", kDinheiro, ana, "VENDA NÚMERO 12", "", "VENDA");
    db.Local().Rollback(id);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), 0);

    id = db.Local().StarTransaction();
    mov->CriarLancamento(50 - 8, "E", kDinheiro, ana, "VENDA NÚMERO 12", "", "VENDA");
    db.Local().Commit(id);
    // The payment of 50 less 8 of change is stored as a single entry of 42.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_VALOR = 42 and S2_TIPO_OPERACAO = 'VENDA'"), 1);
}

TEST_F(CaixaMovimentoTest, StatementListsTheSessionsMovementsInTheOrderTheyHappened)
{
    // The opening amount is itself a movement, which is why the statement has three lines and
    // starts with ABERTURA.
    Abrir(10);
    auto mov = Movimento();
    mov->Suprimento(5, kDinheiro, ana, "A", "");
    mov->Retirada(3, kDinheiro, ana, "B", "");
    TModelList<TCaixaMovimento> l = mov->ExtratoCaixa(Sessao());
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l[0]->S2_TIPO_OPERACAO, "ABERTURA");
    EXPECT_EQ(l[1]->S2_TIPO_OPERACAO, "SUPRIMENTO");
    EXPECT_EQ(l[2]->S2_TIPO_OPERACAO, "RETIRADA");
    // A session id without movements gives an empty list.
    EXPECT_EQ(mov->ExtratoCaixa(Sessao() + 1).Count(), 0);
}

TEST_F(CaixaMovimentoTest, PendingMovementsAreSentOneByOneAndARefusedOneIsLoggedAndLeftForLater)
{
    TTempFolder pasta;
    // The log is written under the program's folder and name, so both are pointed at the temporary
    // folder before anything is sent.
    SetProgramFolder(pasta.Path());
    SetProgramName("KIVOSat");
    {
        // The unnamed stream creates an empty log and closes it at the end of the statement, so
        // the file exists before sending starts.
        std::ofstream(pasta.File("KIVOSat.Log"));
    }

    Abrir(10);
    auto mov = Movimento();
    mov->Suprimento(13, kDinheiro, ana, "", "");
    mov->Suprimento(14, kDinheiro, ana, "", "");
    // Refuses only the supply of 13, which was recorded before the 14; the 14 arriving anyway
    // shows that sending goes on after a failure.
    Recusar(db.Destination(), "CAIXA_MOVIMENTO", "INSERT", "NEW.S2_VALOR = 13");

    mov->EnviarMovimentosPendentes();

    // The two copies are the opening of 10 and the supply of 14.
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_MOVIMENTO where S2_NRCAIXA = 3"), 2);
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_MOVIMENTO where S2_ENVIADO = 'N'"), 2);  // copied before marking
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_ENVIADO = 'S'"), 2);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_ENVIADO = 'N' and S2_VALOR = 13"), 1);
    // The refused insert must not leave its transaction open on the destination.
    EXPECT_EQ(db.Destination().TransactionCount(), 0);
    std::stringstream log;
    log << std::ifstream(pasta.File("KIVOSat.Log")).rdbuf();
    EXPECT_NE(log.str().find("erro -> "), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Recusado pelo servidor"), std::string::npos) << log.str();

    // Sent again once the destination accepts: the copy is updated, not doubled.
    Aceitar(db.Destination());
    // Marks all three movements as pending again. Two already have a copy and the 13 does not, so
    // the destination must end with 3 rows, not 5.
    TTestDatabases::Exec(db.Local(), "UPDATE CAIXA_MOVIMENTO SET S2_ENVIADO = 'N';");
    mov->EnviarMovimentosPendentes();
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_MOVIMENTO"), 3);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_ENVIADO = 'N'"), 0);

    // These settings outlive the test object, so they are cleared to keep later tests from using
    // the temporary folder.
    SetProgramFolder("");
    SetProgramName("");
}

}  // namespace
