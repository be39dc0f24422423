// Cash sessions end to end on real embedded databases with a separate
// destination database: opening with a change fund, pre-closing per wallet,
// closing with counted amounts, the refusals that must leave nothing
// written, and the copies that reach the destination.

#include "tests/sale/uCaixaTestFixture.h"

#include <functional>
#include <vector>

namespace {

// Runs cash sessions from opening to closing over local, back-office and destination databases,
// with a recording printer, and checks what each step left behind. An opening commits locally,
// marks the terminal row at the destination, prints and then sends the copy, so a failure midway
// leaves the earlier steps standing. A closing is stricter: a refusal, even by the destination's
// terminal row, must leave the session open and nothing written. The tests read the outcome from
// the databases, from the shared configuracao and caixaPDV objects, and from this observer, which
// counts notifications and records the open flag it sees at that moment.
class TObservador : public IObserverConfig {
public:
    void UpdateConfig() override
    {
        ++Vezes;
        Aberto = configuracao->CaixaAberto;
    }
    int Vezes = 0;
    bool Aberto = false;
};

// Shared steps and queries for the session tests. MovimentarDia gives the standard day that most
// closing tests start from, PreFechamento builds its lines for the current session, and the
// destination queries read the row of terminal 3.
class CaixaSessaoTest : public TCaixaTestBase {
protected:
    // Open with 100.00, supply 50.00 cash, a card sale of 42.00, withdraw
    // 30.00 cash: cash 150 in / 30 out, card 42 in.
    void MovimentarDia()
    {
        Abrir(100);
        auto mov = Movimento();
        mov->Suprimento(50, kDinheiro, ana, "TROCO", "");
        mov->CriarLancamento(42, "E", kCartao, ana, "VENDA NÚMERO 1", "", "VENDA");
        mov->Retirada(30, kDinheiro, ana, "BANCO", "");
    }
    TModelList<TCaixaFechamento> PreFechamento() { return Caixa()->GetPreFechamento(configuracao->CaixaControle()); }
    // Returns a pointer into the list, or null when the wallet has no line. The list must outlive
    // the pointer, and deleting the line ends its use.
    static TCaixaFechamento* Linha(TModelList<TCaixaFechamento>& l, int carcod)
    {
        for (TCaixaFechamento* f : l)
            if (f->S4_CARCOD == carcod) return f;
        return nullptr;
    }
    std::string SitregDestino() { return Texto(db.Destination(), "select SITREG from CAIXAPDV where NRCAIXA = 3"); }
    double ProximoDestino()
    {
        return Valor(db.Destination(), "select H4_VALOR_PROXIMO from CAIXAPDV where NRCAIXA = 3").AsDouble();
    }
};

TEST_F(CaixaSessaoTest, OpeningWritesSessionAndFundThenMarksTerminalOpenPrintsAndSends)
{
    // The observer is registered by address and lives on this stack frame, so it is removed again
    // at the end of the test.
    TObservador obs;
    configuracao->RegisterObserver(&obs);
    Caixa()->AbrirCaixa(ana, 150);

    ASSERT_TRUE(configuracao->CaixaAberto);
    TCaixaControle* s = configuracao->CaixaControle();
    ASSERT_TRUE(s);
    EXPECT_EQ(obs.Vezes, 1);
    EXPECT_TRUE(obs.Aberto);
    EXPECT_EQ(s->S1_SITUACAO, "A");
    EXPECT_EQ(s->S1_NRCAIXA, kCaixa);
    EXPECT_EQ(s->S1_USUOPID_ABERTURA, "ANA");
    EXPECT_DOUBLE_EQ(s->S1_VALOR_EFETIVO, 150);
    EXPECT_DOUBLE_EQ(s->S1_VALOR_ANTERIOR, 20);  // what the last closing left
    // The expected date comes from the database's own clock. It is a date without a time of day,
    // so equality also shows that the opening date carries none.
    EXPECT_EQ(s->S1_DATA_ABERTURA, Valor(db.Local(), "select current_date from rdb$database").AsDateTime());

    const std::string id = std::to_string(s->S1_ID);
    // One count over all the columns checks the fund as a whole: a single entry of 150 in the cash
    // wallet, tied to the session by its id. A wrong value in any column would give 0.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_S1_ID = " + id +
                                     " and S2_TIPO_OPERACAO = 'ABERTURA'"
                                     " and S2_ENTSAI = 'E' and S2_VALOR = 150 and S2_CARCOD = 1 and S2_NRCAIXA = 3"
                                     " and S2_DESCRICAO = 'FUNDO DE TROCO' and S2_USUOPID = 'ANA'"),
              1);
    EXPECT_EQ(SitregDestino(), "A");
    EXPECT_EQ(Valor(db.Destination(), "select NRPERADORCX from CAIXAPDV where NRCAIXA = 3").AsInt64(), 7);

    ASSERT_EQ(impressora->Chamadas.size(), 1u);
    EXPECT_EQ(impressora->Chamadas[0].Operacao, "ImprimirAbertura");
    EXPECT_DOUBLE_EQ(impressora->Chamadas[0].Valor, 150);

    // The session was copied to the destination (with the "N" it had) and
    // marked sent locally; the back office database itself got nothing.
    EXPECT_EQ(Texto(db.Destination(), "select S1_SITUACAO || S1_ENVIADO from CAIXA_CONTROLE where S1_NRCAIXA = 3"
                                      " and S1_ID = " +
                                          id),
              "AN");
    EXPECT_EQ(Texto(db.Local(), "select S1_ENVIADO from CAIXA_CONTROLE where S1_ID = " + id), "S");
    EXPECT_EQ(Contar(db.BackOffice(), "CAIXA_CONTROLE"), 0);
    configuracao->RemoveObserver(&obs);
}

TEST_F(CaixaSessaoTest, OpeningWithoutFundWritesNoMovementAndNeedsNoCashWallet)
{
    // The parameter names the cash wallet. Only a fund needs it, because only a fund writes a
    // movement; the refusal cases further down show that an opening with 80 fails when it is set
    // to 0.
    TTestDatabases::Exec(db.BackOffice(), "DELETE FROM PARAMETRO WHERE M6_ID = 55;");
    Caixa()->AbrirCaixa(ana, 0);
    EXPECT_TRUE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_SITUACAO = 'A'"), 1);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), 0);
}

// One refused opening: preparar brings about the reason after the fixture is ready, and nome
// becomes the suffix of the test's name.
struct TRecusaAbertura {
    const char* nome;
    std::function<void(TCaixaTestBase&)> preparar;
    const char* mensagem;
    int64_t sessoesAntes;  // sessions the preparation itself left
};

class CaixaAberturaRecusadaTest : public CaixaSessaoTest, public ::testing::WithParamInterface<TRecusaAbertura> {};

TEST_P(CaixaAberturaRecusadaTest, RefusesAndLeavesNothingWritten)
{
    const TRecusaAbertura& c = GetParam();
    c.preparar(*this);
    // Preparing may itself open a session and print its receipt, so the calls are cleared here and
    // the state is recorded only afterwards. The checks below then see the refused attempt alone.
    impressora->Chamadas.clear();
    const bool abertoAntes = configuracao && configuracao->CaixaAberto;
    const std::string sitreg = SitregDestino();

    EXPECT_EQ(MessageOf([&] { Caixa()->AbrirCaixa(ana, 80); }), c.mensagem);

    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE"), c.sessoesAntes);
    // The attempt uses 80 while the prepared opening uses 10, so the value is enough to tell a
    // movement of the refused attempt from an earlier one.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_VALOR = 80"), 0);
    // The guard allows for a preparation that leaves no configuration at all.
    if (configuracao) {
        EXPECT_EQ(configuracao->CaixaAberto, abertoAntes);
    }
    EXPECT_EQ(SitregDestino(), sitreg);
    EXPECT_TRUE(impressora->Chamadas.empty());
    // A refusal must also end its transaction; one left open would still count here.
    EXPECT_EQ(db.Local().TransactionCount(), 0);
}

// The cast in the first case is valid because the object handed to preparar is the running test,
// which derives from CaixaSessaoTest. That case expects one session, its own, while the others
// expect none.
INSTANTIATE_TEST_SUITE_P(
    Casos, CaixaAberturaRecusadaTest,
    ::testing::Values(
        TRecusaAbertura{"JaAberto",
                        [](TCaixaTestBase& t) { static_cast<CaixaSessaoTest&>(t).Caixa()->AbrirCaixa(t.ana, 10); },
                        "O Caixa já está aberto", 1},
        TRecusaAbertura{"SemCarteiraDinheiro",
                        [](TCaixaTestBase& t) {
                            TTestDatabases::Exec(t.db.BackOffice(),
                                                 "UPDATE PARAMETRO SET M6_VALOR = '0' WHERE M6_ID = 55;");
                        },
                        "Configure o parametro 55 no KIVO Corp", 0},
        TRecusaAbertura{"SemOperador", [](TCaixaTestBase&) { usuarioLogado.reset(); }, "Usuário não está logado", 0},
        TRecusaAbertura{"SemCaixa", [](TCaixaTestBase&) { configuracao->NRCaixa = 0; },
                        "Não existe um caixa configurado", 0}),
    [](const ::testing::TestParamInfo<TRecusaAbertura>& i) { return std::string(i.param.nome); });

TEST_F(CaixaSessaoTest, DestinationRefusingTheOpenMarkKeepsTheCommittedSessionButSkipsReceiptAndSending)
{
    // The destination now refuses updates of the terminal row. The local session is committed by
    // then, so it stands unsent, and the steps after the mark, receipt and copy, do not run.
    Recusar(db.Destination(), "CAIXAPDV", "UPDATE");
    std::string msg = MessageOf([&] { Caixa()->AbrirCaixa(ana, 50); });
    EXPECT_NE(msg.find("Recusado pelo servidor"), std::string::npos) << msg;

    EXPECT_TRUE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_SITUACAO = 'A' and S1_ENVIADO = 'N'"), 1);
    EXPECT_EQ(SitregDestino(), "F");
    EXPECT_TRUE(impressora->Chamadas.empty());
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_CONTROLE"), 0);
    // The failed update must not leave its transaction open on the destination either.
    EXPECT_EQ(db.Destination().TransactionCount(), 0);
}

TEST_F(CaixaSessaoTest, PrintFailureAfterOpeningIsRaisedWhileTheSessionStands)
{
    impressora->Falha = "Impressora sem papel";
    EXPECT_EQ(MessageOf([&] { Caixa()->AbrirCaixa(ana, 50); }), "Impressora sem papel");
    EXPECT_TRUE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_SITUACAO = 'A'"), 1);
    // The mark is already at the destination although printing failed, which shows that it is
    // written before the receipt.
    EXPECT_EQ(SitregDestino(), "A");
}

TEST_F(CaixaSessaoTest, PreClosingSumsEachWalletsEntriesAndExits)
{
    MovimentarDia();
    TModelList<TCaixaFechamento> l = PreFechamento();
    ASSERT_EQ(l.Count(), 2);
    TCaixaFechamento* din = Linha(l, kDinheiro);
    TCaixaFechamento* car = Linha(l, kCartao);
    ASSERT_TRUE(din && car);
    // Entries are the fund of 100 plus the supply of 50. With the withdrawal of 30 the balance is
    // 120, and the three movements make QTD 3.
    EXPECT_DOUBLE_EQ(din->S4_VALOR_ENTRADAS, 150);
    EXPECT_DOUBLE_EQ(din->S4_VALOR_SAIDAS, 30);
    EXPECT_DOUBLE_EQ(din->S4_VALOR_SALDO, 120);
    EXPECT_EQ(din->QTD, 3);
    EXPECT_EQ(din->TPVenda, "01");
    EXPECT_DOUBLE_EQ(car->S4_VALOR_SALDO, 42);
    EXPECT_EQ(car->QTD, 1);
    EXPECT_EQ(car->TPVenda, "03");
    for (TCaixaFechamento* f : l) {
        EXPECT_EQ(f->S4_S1_ID, configuracao->CaixaControle()->S1_ID);
        EXPECT_EQ(f->S4_NRCAIXA, kCaixa);
        // The lines are only computed at this point: the id stays 0 until a closing writes them,
        // and the counted amount stays 0 until someone fills it in.
        EXPECT_EQ(f->S4_ID, 0);
        EXPECT_DOUBLE_EQ(f->S4_VALOR_DIGITADO, 0);
    }
}

TEST_F(CaixaSessaoTest, PreClosingOfAWalletWithOnlyAnExitIsNegativeAndBadSessionsAreRefused)
{
    // An opening without a fund writes no movement, so the card wallet is the only one with a
    // line. A wallet gets a line from its movements, not from being registered.
    Abrir(0);
    // A cancellation of a sale paid in an earlier session.
    Movimento()->CriarLancamento(19.9, "S", kCartao, ana, "CANCELAMENTO DA VENDA NÚMERO 8", "Cancelamento de venda",
                                 "CANCELAMENTO");
    TModelList<TCaixaFechamento> l = PreFechamento();
    ASSERT_EQ(l.Count(), 1);
    EXPECT_DOUBLE_EQ(l[0]->S4_VALOR_ENTRADAS, 0);
    // There are no entries to offset the exit, so the balance is 0 - 19.9; it is not cut off at
    // zero.
    EXPECT_DOUBLE_EQ(l[0]->S4_VALOR_SALDO, -19.9);

    EXPECT_EQ(MessageOf([&] { Caixa()->GetPreFechamento(nullptr); }), "Informe o controle de caixa");
    // This session exists only in memory, and its situation "F" is enough for the refusal.
    TCaixaControle fechado;
    fechado.S1_SITUACAO = "F";
    EXPECT_EQ(MessageOf([&] { Caixa()->GetPreFechamento(&fechado); }), "O caixa já está fechado");
}

TEST_F(CaixaSessaoTest, ClosingWithCountedAmountsWritesLinesExitsAndOnlyTheValueForTheNextOperator)
{
    MovimentarDia();
    // The cash count matches its balance of 120, but the card is counted as 0 against a balance of
    // 42. The closing accepts the difference, so the counts need not match the balances.
    TModelList<TCaixaFechamento> l = PreFechamento();
    Linha(l, kDinheiro)->S4_VALOR_DIGITADO = 120;
    Linha(l, kCartao)->S4_VALOR_DIGITADO = 0;
    // The terminal loaded its row long ago; the back office changed the
    // numbering since, and the closing must not write the old one back.
    caixaPDV->H4_NFCE_NNF = 1;
    // The expected 500 and "EPSON" below are the values in the destination's own row. Changing the
    // copy in memory would expose a closing that writes the whole row back instead of only the
    // cash state.
    caixaPDV->H4_NOME_IMPRESSORA = "OUTRA";
    TObservador obs;
    configuracao->RegisterObserver(&obs);
    const int sessao = configuracao->CaixaControle()->S1_ID;
    const std::string id = std::to_string(sessao);
    // The opening has already printed, so the calls are cleared to leave only the closing's.
    impressora->Chamadas.clear();

    Caixa()->FecharCaixa(ana, l, 80);

    // Terminal state after the commit.
    EXPECT_FALSE(configuracao->CaixaAberto);
    ASSERT_TRUE(configuracao->CaixaControle());
    // The closed session stays available as the current one, with its id unchanged and its
    // situation now "F".
    EXPECT_EQ(configuracao->CaixaControle()->S1_ID, sessao);
    EXPECT_EQ(configuracao->CaixaControle()->S1_SITUACAO, "F");
    EXPECT_EQ(obs.Vezes, 1);
    EXPECT_FALSE(obs.Aberto);
    EXPECT_DOUBLE_EQ(caixaPDV->H4_VALOR_PROXIMO, 80);

    // Local database.
    EXPECT_EQ(Texto(db.Local(), "select S1_SITUACAO || S1_USUOPID_FECHAMENTO from CAIXA_CONTROLE where S1_ID = " + id),
              "FANA");
    EXPECT_DOUBLE_EQ(Valor(db.Local(), "select S1_VALOR_PROXIMO from CAIXA_CONTROLE where S1_ID = " + id).AsDouble(),
                     80);
    EXPECT_FALSE(Valor(db.Local(), "select S1_DATA_FECHAMENTO from CAIXA_CONTROLE where S1_ID = " + id).IsNull());
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO where S4_S1_ID = " + id), 2);
    // The closing writes the new ids into the caller's own list.
    EXPECT_GT(Linha(l, kDinheiro)->S4_ID, 0);
    // Only the counted cash left the drawer; the card counted 0 writes none.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'FECHAMENTO DE CAIXA'"), 1);
    // The exit is the full counted 120. The 80 left for the next operator is not subtracted; it is
    // kept separately as the next value on the session and the terminal.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_TIPO_OPERACAO = 'FECHAMENTO DE CAIXA' and S2_ENTSAI = 'S'"
                                 " and S2_VALOR = 120 and S2_CARCOD = 1 and S2_S1_ID = " +
                                     id + " and S2_DESCRICAO = 'Lançamento para fechamento do caixa'"),
              1);

    // Destination: the terminal row is closed with the value, the rest as
    // the back office left it; session and lines copied.
    EXPECT_EQ(SitregDestino(), "F");
    EXPECT_DOUBLE_EQ(ProximoDestino(), 80);
    EXPECT_EQ(Valor(db.Destination(), "select H4_NFCE_NNF from CAIXAPDV where NRCAIXA = 3").AsInt64(), 500);
    EXPECT_EQ(Texto(db.Destination(), "select H4_NOME_IMPRESSORA from CAIXAPDV where NRCAIXA = 3"), "EPSON");
    EXPECT_EQ(Texto(db.Destination(), "select S1_SITUACAO from CAIXA_CONTROLE where S1_NRCAIXA = 3 and S1_ID = " + id),
              "F");
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_FECHAMENTO where S4_NRCAIXA = 3 and S4_S1_ID = " + id), 2);
    EXPECT_DOUBLE_EQ(
        Valor(db.Destination(), "select S4_VALOR_DIGITADO from CAIXA_FECHAMENTO where S4_CARCOD = 1").AsDouble(), 120);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO where S4_ENVIADO = 'S'"), 2);
    // The session had been sent when it was opened. The closing changes it, so the copy goes again
    // and no session is left marked "N".
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_ENVIADO = 'N'"), 0);

    ASSERT_EQ(impressora->Chamadas.size(), 1u);
    EXPECT_EQ(impressora->Chamadas[0].Operacao, "ImprimirFechamento");
    EXPECT_EQ(impressora->Chamadas[0].Usuario, "ANA");
    EXPECT_EQ(impressora->Chamadas[0].Carteiras.size(), 2u);
    configuracao->RemoveObserver(&obs);

    // Closed is closed.
    EXPECT_EQ(MessageOf([&] { Caixa()->FecharCaixa(ana, l, 0); }), "Caixa já está fechado");
}

TEST_F(CaixaSessaoTest, LeavingExactlyTheCountedCashWithOnlyIssuedSalesIsAccepted)
{
    // The limit is inclusive: with 80 counted, leaving 80 is accepted, while the refusal cases
    // show 100 being rejected against the same count.
    Abrir(80);
    // Issued and posted sales do not hold the closing back.
    // Nor does an NFC-e sale at 35 without payments (the first row a
    // contingency copy left behind).
    TTestDatabases::Exec(db.Local(), "INSERT INTO VEND (NVENDA, STCOD) VALUES (1, 40);"
                                     "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (2, 90, 'V');"
                                     "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (3, 40, 'V');"
                                     "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (4, 35, 'P');");
    // Only the fund moved in this session, so the list has a single cash line with a balance of
    // 80.
    TModelList<TCaixaFechamento> l = PreFechamento();
    Linha(l, kDinheiro)->S4_VALOR_DIGITADO = 80;
    Caixa()->FecharCaixa(ana, l, 80);
    EXPECT_FALSE(configuracao->CaixaAberto);
    EXPECT_DOUBLE_EQ(ProximoDestino(), 80);
}

// One refused closing. preparar also receives the lines, so a case can change the counted amounts
// or remove a line as well as alter the databases. A mensagem ending in a carriage return is
// compared only as a prefix.
struct TRecusaFechamento {
    const char* nome;
    std::function<void(TCaixaTestBase&, TModelList<TCaixaFechamento>&)> preparar;
    double proximo;
    const char* mensagem;
};

class CaixaFechamentoRecusadoTest : public CaixaSessaoTest, public ::testing::WithParamInterface<TRecusaFechamento> {};

// Gives the sale a number and a status only; cases that depend on SITREG or on payments insert
// their rows themselves.
void Venda(TCaixaTestBase& t, int nvenda, int stcod)
{
    TTestDatabases::Exec(t.db.Local(), "INSERT INTO VEND (NVENDA, STCOD) VALUES (" + std::to_string(nvenda) + ", " +
                                           std::to_string(stcod) + ");");
}

TEST_P(CaixaFechamentoRecusadoTest, RefusesWithTheMessageAndLeavesEverythingAsItWas)
{
    const TRecusaFechamento& c = GetParam();
    MovimentarDia();
    TModelList<TCaixaFechamento> l = PreFechamento();
    // Each count is set to its balance, 120 in cash and 42 on the card, so nothing is wrong with
    // the lines until preparar changes something. The refusal can then only come from the case
    // itself.
    for (TCaixaFechamento* f : l) f->S4_VALOR_DIGITADO = f->S4_VALOR_SALDO;
    c.preparar(*this, l);
    // The day has already written movements, so the comparison is with this number and not with
    // zero. It is taken after preparar for the same reason.
    const int64_t movimentos = Contar(db.Local(), "CAIXA_MOVIMENTO");
    impressora->Chamadas.clear();

    // A message ending in CR is followed by the server's own text.
    const std::string esperado = c.mensagem;
    const std::string msg = MessageOf([&] { Caixa()->FecharCaixa(ana, l, c.proximo); });
    if (esperado.back() == '\r') EXPECT_EQ(msg.rfind(esperado, 0), 0u) << msg;
    else
        EXPECT_EQ(msg, esperado);

    EXPECT_TRUE(configuracao->CaixaAberto);
    EXPECT_EQ(configuracao->CaixaControle()->S1_SITUACAO, "A");
    // 20 is the value from before this session. The object in memory must keep it, just as the
    // destination's row does below.
    EXPECT_DOUBLE_EQ(caixaPDV->H4_VALOR_PROXIMO, 20);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_SITUACAO = 'A'"), 1);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), 0);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO"), movimentos);
    // The lines must not keep ids from a write that was undone, or the same list could not be
    // closed again as if it were new.
    for (TCaixaFechamento* f : l) EXPECT_EQ(f->S4_ID, 0);
    // The destination's terminal row is untouched.
    EXPECT_EQ(SitregDestino(), "A");
    EXPECT_DOUBLE_EQ(ProximoDestino(), 20);
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_FECHAMENTO"), 0);
    EXPECT_TRUE(impressora->Chamadas.empty());
    EXPECT_EQ(db.Local().TransactionCount(), 0);
    EXPECT_EQ(db.Destination().TransactionCount(), 0);
}

// Each case puts one obstacle in the way of an otherwise valid closing. The sales cases leave 0
// for the next operator, so the rule about the cash left behind plays no part in them. The last
// case uses 10, well within the 120 counted, so only the destination's refusal can stop it.
INSTANTIATE_TEST_SUITE_P(
    Casos, CaixaFechamentoRecusadoTest,
    ::testing::Values(
        TRecusaFechamento{"VendaStatus10", [](TCaixaTestBase& t, auto&) { Venda(t, 1, 10); }, 0,
                          "Existem vendas pendentes. Não é possível realizar o fechamento deste caixa"},
        TRecusaFechamento{"VendaStatus25",
                          [](TCaixaTestBase& t, auto&) {
                              // An issued sale comes first, so the pending one must be found among
                              // the others and not just in the first row.
                              Venda(t, 1, 40);
                              Venda(t, 2, 25);
                          },
                          0, "Existem vendas pendentes. Não é possível realizar o fechamento deste caixa"},
        TRecusaFechamento{"VendaStatus30", [](TCaixaTestBase& t, auto&) { Venda(t, 1, 30); }, 0,
                          "Existem vendas pendentes. Não é possível realizar o fechamento deste caixa"},
        TRecusaFechamento{"VendaEmitidaNaoFinalizada",
                          [](TCaixaTestBase& t, auto&) {
                              // Both sales have status 40 and differ only in SITREG: "V" does not
                              // hold the closing back, "P" does.
                              TTestDatabases::Exec(t.db.Local(),
                                                   "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (1, 40, 'V');"
                                                   "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (2, 40, 'P');");
                          },
                          0, "Existem vendas pendentes. Não é possível realizar o fechamento deste caixa"},
        TRecusaFechamento{"NFCeAssinadaComPagamentos",
                          [](TCaixaTestBase& t, auto&) {
                              // Sales 6 and 7 are alike except that 7 has a payment. The message
                              // names 7, so a sale at 35 without payments is passed over even when
                              // it comes first.
                              TTestDatabases::Exec(t.db.Local(),
                                                   "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (6, 35, 'P');"
                                                   "INSERT INTO VEND (NVENDA, STCOD, SITREG) VALUES (7, 35, 'P');"
                                                   "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, VALOR, CARCOD)"
                                                   " VALUES (1, 7, 1, 10, 1);");
                          },
                          0, "A venda 7 aguarda a consulta da NFC-e. Não é possível realizar o fechamento deste caixa"},
        TRecusaFechamento{"MaisQueODinheiroContado",
                          [](TCaixaTestBase&, TModelList<TCaixaFechamento>& l) {
                              // The cash count drops from 120 to 80, and the 100 asked for is
                              // compared with that count, not with the computed balance.
                              for (TCaixaFechamento* f : l)
                                  if (f->S4_CARCOD == 1) f->S4_VALOR_DIGITADO = 80;
                          },
                          100,
                          "Impossível deixar o valor de R$ 100,00 para o próximo operador se você só tem R$ 80,00"},
        TRecusaFechamento{"ValorSemLinhaDeDinheiro",
                          [](TCaixaTestBase&, TModelList<TCaixaFechamento>& l) {
                              // Deleting from the end keeps the remaining indexes valid, since a
                              // removal shifts only the lines after it.
                              for (int i = l.Count() - 1; i >= 0; --i)
                                  if (l[i]->S4_CARCOD == 1) l.Delete(i);
                          },
                          50,
                          "Para informar um valor para o próximo operador, por favor digite o valor para a carteira "
                          "DINHEIRO"},
        TRecusaFechamento{"SemCarteiraDinheiro",
                          [](TCaixaTestBase& t, auto&) {
                              // The closing needs the cash wallet even when nothing is left for
                              // the next operator, unlike an opening, which does without it when
                              // there is no fund.
                              TTestDatabases::Exec(t.db.BackOffice(),
                                                   "UPDATE PARAMETRO SET M6_VALOR = '0' WHERE M6_ID = 55;");
                          },
                          0, "Configure o parametro 55 no KIVO Corp"},
        TRecusaFechamento{
            "DestinoRecusaACaixaPDV",
            [](TCaixaTestBase& t, auto&) { TCaixaTestBase::Recusar(t.db.Destination(), "CAIXAPDV", "UPDATE"); }, 10,
            "Erro ao atualizar a tabela CaixaPDV no ZIRADodu, Feche o Bosko.exe: \r"}),
    [](const ::testing::TestParamInfo<TRecusaFechamento>& i) { return std::string(i.param.nome); });

TEST_F(CaixaSessaoTest, AClosingTheDestinationRefusedCanBeRepeatedOnceItAccepts)
{
    MovimentarDia();
    TModelList<TCaixaFechamento> l = PreFechamento();
    Linha(l, kDinheiro)->S4_VALOR_DIGITADO = 120;
    Recusar(db.Destination(), "CAIXAPDV", "UPDATE");
    std::string msg = MessageOf([&] { Caixa()->FecharCaixa(ana, l, 10); });
    // Our own text comes first and the server's follows it, so the start is compared exactly and
    // the server's part is only searched for.
    EXPECT_EQ(msg.rfind("Erro ao atualizar a tabela CaixaPDV no ZIRADodu, Feche o Bosko.exe: \r", 0), 0u) << msg;
    EXPECT_NE(msg.find("Recusado pelo servidor"), std::string::npos) << msg;

    Aceitar(db.Destination());
    // The same list is used again without a new pre-closing, which works because the refusal left
    // its ids at 0.
    Caixa()->FecharCaixa(ana, l, 10);
    EXPECT_FALSE(configuracao->CaixaAberto);
    // Two lines and not four: the first attempt left none behind.
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO"), 2);
    EXPECT_DOUBLE_EQ(ProximoDestino(), 10);
}

TEST_F(CaixaSessaoTest, ClosingOnADestinationWithoutTheTerminalRowInsertsIt)
{
    Abrir(0);
    TTestDatabases::Exec(db.Destination(), "DELETE FROM CAIXAPDV;");
    // Nothing moved in this session, so the list is empty, and a closing without lines is
    // accepted.
    TModelList<TCaixaFechamento> l = PreFechamento();
    Caixa()->FecharCaixa(ana, l, 0);
    // The missing row is inserted already closed, with the identification "CAIXA 3".
    EXPECT_EQ(Texto(db.Destination(), "select IDENTIFICACAO || SITREG from CAIXAPDV where NRCAIXA = 3"), "CAIXA 3F");
    EXPECT_EQ(Valor(db.Destination(), "select NRPERADORCX from CAIXAPDV where NRCAIXA = 3").AsInt64(), 7);
    // The terminal's own row keeps what it had until the commit told it.
    EXPECT_EQ(caixaPDV->SITREG, "");
    EXPECT_DOUBLE_EQ(caixaPDV->H4_VALOR_PROXIMO, 0);
}

TEST_F(CaixaSessaoTest, WithoutTransmissionNothingReachesTheDestinationAndEverythingStaysUnsent)
{
    caixaPDV->TRANSMITIR_VENDA = false;
    MovimentarDia();
    TModelList<TCaixaFechamento> l = PreFechamento();
    Caixa()->FecharCaixa(ana, l, 0);
    // Sending is also asked for directly, to show that the switch blocks the explicit call as well
    // as the copies made by opening and closing.
    Movimento()->EnviarMovimentosPendentes();
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_CONTROLE"), 0);
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_FECHAMENTO"), 0);
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_MOVIMENTO"), 0);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_ENVIADO = 'S'"), 0);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_FECHAMENTO where S4_ENVIADO = 'S'"), 0);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_MOVIMENTO where S2_ENVIADO = 'S'"), 0);
    // The terminal's cash state still goes to the destination.
    EXPECT_EQ(SitregDestino(), "F");
}

TEST_F(CaixaSessaoTest, ASessionTheDestinationRefusesStaysUnsentWithTheServersText)
{
    // Only the copy of the session is refused here. The terminal's mark is an update of another
    // table and passes, so the opening gets as far as its last step.
    Recusar(db.Destination(), "CAIXA_CONTROLE", "INSERT");
    std::string msg = MessageOf([&] { Caixa()->AbrirCaixa(ana, 0); });
    EXPECT_NE(msg.find("Recusado pelo servidor"), std::string::npos) << msg;
    EXPECT_TRUE(configuracao->CaixaAberto);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_ENVIADO = 'N'"), 1);
    EXPECT_EQ(db.Destination().TransactionCount(), 0);

    Aceitar(db.Destination());
    // The session was left with "N", and that mark is what lets a later call pick it up, send it
    // and change it to "S". The single row at the destination shows that the first attempt left
    // nothing there.
    Caixa()->EnviarControlesPendentes();
    EXPECT_EQ(Contar(db.Destination(), "CAIXA_CONTROLE"), 1);
    EXPECT_EQ(Contar(db.Local(), "CAIXA_CONTROLE where S1_ENVIADO = 'N'"), 0);
}

}  // namespace
