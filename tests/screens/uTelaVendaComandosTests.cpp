// The sale screen's keys and commands on the real window: the key table
// with scripted sub-screens, closing, holds (also of a sale whose payment
// screen failed with a card transaction made), payment that issues and
// posts, the quick sale's confirmation, and the checks made on opening.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "persistence/uDBCommand.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"
#include "sale/uTipoSat.h"

#include "sat/uSatNulo.h"

#include "devices/tef/uTEFProxy.h"

#include "screens/sale/uControllerVenda.h"

#include "tests/screens/uTelaVendaFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Drives the sale window through real key events and checks what comes back: the sub-screens
// opened, the errors shown, the message boxes asked and the rows left in the databases. A test
// sets up parameters, stored sales and scripted answers first, then calls Abrir, which runs the
// given callback on the open window and returns an empty text, or the message that refused the
// opening. Sub-screens, boxes and the card program are doubles that log their calls, so a check
// compares the part of a log added since a remembered position. Setup has to come before Abrir
// wherever the opening checks depend on it. What must outlive the window is copied to locals by
// the callback or read back through bll.
const char* const kParametros = R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (305, 'Tela de pedidos', 1, '1', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (349, 'Venda rapida', 1, '0', 'x', 1);
)";

// Every change of a card transaction's status, in order.
const char* const kHistoricoVenTef = R"(
CREATE TABLE VENTEF_HISTORICO (SEQ INTEGER NOT NULL, W1_VENTP_ID INTEGER, W1_AI_ID INTEGER);
CREATE GENERATOR GEN_VENTEF_HISTORICO;
SET TERM ^ ;
CREATE TRIGGER VENTEF_HISTORICO_AIU FOR VENTEF AFTER INSERT OR UPDATE AS
BEGIN
  IF (INSERTING OR NEW.W1_AI_ID IS DISTINCT FROM OLD.W1_AI_ID) THEN
    INSERT INTO VENTEF_HISTORICO VALUES (GEN_ID(GEN_VENTEF_HISTORICO, 1), NEW.W1_VENTP_ID, NEW.W1_AI_ID);
END^
SET TERM ; ^
)";

// A card program that approves everything and writes its calls down.
class TTEFRoteiro : public ITEF {
public:
    // Method names in call order. Tests hold the object through their own shared pointer so they
    // can read this after the screen has used it.
    std::vector<std::string> Chamadas;
    // Approves by building a transaction for the full payment value, and the caller owns the
    // result. The payment's VenTP_ID is copied at this moment, and it is the key by which the hold
    // test later finds the status history, so the payment needs its id before this call.
    std::unique_ptr<TVenTef> AdicionarPagamento(TVenda*, TPagamento* pPagamento) override
    {
        Chamadas.push_back("AdicionarPagamento");
        auto t = std::make_unique<TVenTef>();
        t->W1_VENTP_ID = pPagamento->VenTP_ID;
        t->W1_NSU = "123";
        t->W1_VALOR_ORIGINAL = pPagamento->VALOR;
        t->W1_VALOR_TOTAL = pPagamento->VALOR;
        return t;
    }
    // Reports success without touching the transaction it is given.
    bool CancelarPagamento(TVenTef*, TImpressoraProxy*) override
    {
        Chamadas.push_back("CancelarPagamento");
        return true;
    }
    // This and the refusal below only log. They leave W1_AI_ID alone, so the status changes seen
    // in VENTEF_HISTORICO are made by the code under test and not by this double.
    void ConfirmaPagamento(TVenTef*) override { Chamadas.push_back("ConfirmaPagamento"); }
    void NaoConfirmaPagamento(TVenTef*) override { Chamadas.push_back("NaoConfirmaPagamento"); }
    // Neither logged nor acted on, so a receipt print does not disturb checks on the last call.
    void ImprimirComprovante(TVenTef*, TImpressoraProxy*) override {}
    void FuncoesAdm(TImpressoraProxy*) override { Chamadas.push_back("FuncoesAdm"); }
    void TratarPendentes(TModelList<TVenTef>&) override {}
};

// Adds to the base fixture the two parameter rows, a ready-made issued sale and a reader for the
// sub-screen log.
class TelaVendaComandos : public TTelaVendaTest {
protected:
    void SetUp() override
    {
        TTelaVendaTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // inserts below would still run on a fixture that was not set up.
        if (IsSkipped()) return;
        TTestDatabases::Exec(db.BackOffice(), kParametros);
    }
    // Only updates, so an id without a row in PARAMETRO changes nothing and raises no error;
    // kParametros supplies 305 and 349. The value is placed between quotes as it stands and must
    // not contain one. Call it before the key or opening that reads the parameter.
    void Parametro(int id, const std::string& valor)
    {
        TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '" + valor +
                                                  "' WHERE M6_ID = " + std::to_string(id) + ";");
    }
    // A sale issued in the local database (status 40) of this cash session.
    int VendaEmitida(const std::string& sitreg = "V")
    {
        // The object dies when the method returns, so callers get just the number and must load
        // the sale again to look at it.
        std::unique_ptr<TVenda> v = Venda({1});
        v->STCOD = 40;
        v->SITREG = sitreg;
        v->NUM_SERIE_EQUIP = "900004019";  // the simulator's serial
        bll->Save(v.get());
        return v->NVENDA;
    }
    // Joins the calls logged since desde with "; " and moves desde to the end of the log, so the
    // next use reports only newer calls. With "VendasPendentes" and "Pesquisar x" added it returns
    // "VendasPendentes; Pesquisar x"; with nothing added it returns "".
    std::string Novas(size_t& desde) const
    {
        std::string r;
        for (size_t i = desde; i < telas.Chamadas.size(); ++i) r += (r.empty() ? "" : "; ") + telas.Chamadas[i];
        desde = telas.Chamadas.size();
        return r;
    }
};

// One row of the key table. Two values are not compared literally: "Pesquisar" as the screen
// matches by its beginning, and "*" as the error stands for exactly one error of whatever text.
struct TCasoTecla {
    const char* nome;
    int tecla;
    Qt::KeyboardModifiers mod;
    const char* texto;    // what the key types ("" for function keys)
    const char* chamada;  // the screen opened ("" none)
    const char* erro;     // the error shown ("" none)
    bool digitada;        // the character reached the command box
};

// Runs the whole table in one window on one sale, so a key that alters the sale or leaves text
// behind would also upset the rows after it. Afterwards the same window is used for the help list
// and for the attempts to close it.
TEST_F(TelaVendaComandos, EveryKeyOfTheTableRunsItsOperationAndIsConsumed)
{
    // Kept in a local as well as in TEF, since the ITEF interface gives no access to the call log.
    auto tef = std::make_shared<TTEFRoteiro>();
    TEF = tef;
    TEFProxy = std::make_shared<TTEFProxy>(&db.Local(), &db.BackOffice());
    // Answers authorisation requests with a supervisor, with no screen involved. The function is
    // static state of TTEFProxy and would carry over into later tests, hence the reset at the end.
    TTEFProxy::SetAutorizacao([] { return Supervisor().Usuario(); });
    // Letters appear in both cases because the command must not depend on Shift, while the payment
    // screen must still receive the upper-case key: "a" gives "Pagamento A". The letter b is the
    // counter-example, a character with no command that has to stay in the box.
    const TCasoTecla casos[] = {
        {"M: price check", Qt::Key_M, Qt::NoModifier, "M", "ConsultaPreco", "", false},
        {"m: price check too", Qt::Key_M, Qt::NoModifier, "m", "ConsultaPreco", "", false},
        {"F: item cancellation", Qt::Key_F, Qt::NoModifier, "F", "CancelarItem", "", false},
        {"G: item cancellation", Qt::Key_G, Qt::NoModifier, "G", "CancelarItem", "", false},
        {"g: item cancellation too", Qt::Key_G, Qt::NoModifier, "g", "CancelarItem", "", false},
        {"f: item cancellation too", Qt::Key_F, Qt::NoModifier, "f", "CancelarItem", "", false},
        {"A: payment", Qt::Key_A, Qt::NoModifier, "A", "Pagamento A", "", false},
        {"C: payment", Qt::Key_C, Qt::NoModifier, "C", "Pagamento C", "", false},
        {"D: payment", Qt::Key_D, Qt::NoModifier, "D", "Pagamento D", "", false},
        {"J: payment", Qt::Key_J, Qt::NoModifier, "J", "Pagamento J", "", false},
        {"a: payment with the upper-case key", Qt::Key_A, Qt::NoModifier, "a", "Pagamento A", "", false},
        {"d: payment with the upper-case key", Qt::Key_D, Qt::NoModifier, "d", "Pagamento D", "", false},
        {"u: quick sale restored too", Qt::Key_U, Qt::NoModifier, "u", "", "*", false},
        {"b, no command, is typed", Qt::Key_B, Qt::NoModifier, "b", "", "", true},
        {"U: quick sale restored, not a number", Qt::Key_U, Qt::NoModifier, "U", "", "*", false},
        {"F2: reprint, no sale issued in the session", Qt::Key_F2, Qt::NoModifier, "", "", "Venda não localizada",
         false},
        {"Shift+F2: reprint", Qt::Key_F2, Qt::ShiftModifier, "", "", "Venda não localizada", false},
        {"Alt+F2: reprint", Qt::Key_F2, Qt::AltModifier, "", "", "Venda não localizada", false},
        {"Ctrl+F2: finished sales", Qt::Key_F2, Qt::ControlModifier, "", "VendasEfetuadas", "", false},
        {"F3: quick-sale import", Qt::Key_F3, Qt::NoModifier, "", "ImportarVendaRapida 0", "", false},
        {"F4: order import", Qt::Key_F4, Qt::NoModifier, "", "ImportarPedido", "", false},
        {"Shift+F4: order import", Qt::Key_F4, Qt::ShiftModifier, "", "ImportarPedido", "", false},
        {"F5: product search", Qt::Key_F5, Qt::NoModifier, "", "Pesquisar", "", false},
        {"F6 with items: refused", Qt::Key_F6, Qt::NoModifier, "", "",
         "Não é permitido a troca do cliente. Esta venda já possui itens.", false},
        {"F7: seller search", Qt::Key_F7, Qt::NoModifier, "", "Pesquisar", "", false},
        {"F8: item discount", Qt::Key_F8, Qt::NoModifier, "", "DescontoNoItem", "", false},
        {"Ctrl+F8: item discount", Qt::Key_F8, Qt::ControlModifier, "", "DescontoNoItem", "", false},
        {"F9: consumer", Qt::Key_F9, Qt::NoModifier, "", "IdentificarConsumidor", "", false},
        {"F10: delivery", Qt::Key_F10, Qt::NoModifier, "", "EnderecoEntrega", "", false},
        {"F12 with a sale: refused", Qt::Key_F12, Qt::NoModifier, "", "",
         "Existe uma venda em andamento não é possível listar as vendas pendentes", false},
        {"Ctrl+F3: card functions", Qt::Key_F3, Qt::ControlModifier, "", "", "", false},
        {"Ctrl+F12: coming soon", Qt::Key_F12, Qt::ControlModifier, "", "", "", false},
    };
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                  // Two items are needed: with a single live one, F and G would be refused instead
                  // of opening the cancellation screen.
                  Digitar(tela, "7890000000011");
                  Digitar(tela, "7890000000088");
                  ASSERT_TRUE(ctl.Venda());
                  ASSERT_EQ(ctl.Venda()->QTITENS, 2);
                  // The log already holds whatever opening and typing produced, so the first row
                  // starts counting from here.
                  size_t desde = telas.Chamadas.size();
                  // Called for its side effect: it empties the collected errors, so the next call
                  // returns only what a row caused.
                  Erros();
                  for (const TCasoTecla& c : casos) {
                      SCOPED_TRACE(c.nome);
                      // The b row leaves its character in the box, which would otherwise fail the
                      // text check of the row that follows.
                      tela.edtComando->clear();
                      const size_t caixasAntes = caixas->Caixas.size();
                      const size_t tefAntes = tef->Chamadas.size();
                      SendKey(tela.edtComando, c.tecla, c.mod, QString::fromUtf8(c.texto));
                      const std::string chamadas = Novas(desde);
                      // What follows the name in the log is left out of the comparison. rfind with
                      // position 0 tests for a beginning, and an empty log yields npos, so a
                      // search that never opened still fails.
                      if (std::string(c.chamada) == "Pesquisar")
                          EXPECT_EQ(chamadas.rfind("Pesquisar ", 0), 0u) << chamadas;
                      else
                          EXPECT_EQ(chamadas, c.chamada);
                      const std::vector<std::string> erros = Erros();
                      // Three cases: "*" wants one error of any text, a filled text wants exactly
                      // that one error, and an empty text wants none, so an unexpected message
                      // fails the row too.
                      if (std::string(c.erro) == "*") EXPECT_EQ(erros.size(), 1u);
                      else if (*c.erro)
                          EXPECT_EQ(erros, std::vector<std::string>{c.erro});
                      else
                          EXPECT_EQ(erros, std::vector<std::string>{});
                      // A consumed key leaves the box empty; only a row marked digitada may find
                      // its character there.
                      EXPECT_EQ(tela.edtComando->text().toStdString(), c.digitada ? c.texto : "");
                      // Ctrl+F3 opens no sub-screen and shows no error, so the card program's log
                      // is the only sign that the key did anything.
                      if (c.tecla == Qt::Key_F3 && c.mod == Qt::ControlModifier) {
                          EXPECT_EQ(tef->Chamadas.size(), tefAntes + 1) << "the card program's functions ran";
                      }
                      // This key shows itself only as a message box. The size is asserted first,
                      // because back() on an empty list is undefined.
                      if (c.tecla == Qt::Key_F12 && c.mod == Qt::ControlModifier) {
                          ASSERT_EQ(caixas->Caixas.size(), caixasAntes + 1);
                          EXPECT_EQ(caixas->Caixas.back().texto, "Em Breve -> GRPTV");
                      }
                  }
                  EXPECT_EQ(ctl.Venda()->QTITENS, 2) << "the sale is as it was";
                  // Ctrl+F3 is the last row to reach the card program, so no later key may have
                  // called it again.
                  EXPECT_EQ(tef->Chamadas.back(), "FuncoesAdm");

                  // F1 opens the help list; Enter on an entry runs it; F1 again hides it.
                  SendKey(tela.edtComando, Qt::Key_F1);
                  EXPECT_TRUE(tela.AjudaVisivel());
                  const QStringList acoes = tela.Acoes();
                  // Entries 8 and 14 are picked by position below, so a change in the list's
                  // length stops the test here instead of running the wrong entry.
                  ASSERT_EQ(acoes.size(), 18);
                  EXPECT_EQ(acoes[8].toStdString(), "F9 CPF/CNPJ");
                  tela.TreeView1->setCurrentItem(tela.TreeView1->topLevelItem(8));
                  SendKey(tela.TreeView1, Qt::Key_Return);
                  EXPECT_EQ(Novas(desde), "IdentificarConsumidor") << "the unbound entry runs its key's operation";
                  // Focus goes back to the list first, so the second run does not depend on where
                  // the first entry's screen left it.
                  tela.TreeView1->setFocus();
                  tela.TreeView1->setCurrentItem(tela.TreeView1->topLevelItem(14));
                  SendKey(tela.TreeView1, Qt::Key_Return);
                  EXPECT_EQ(Novas(desde), "CancelarItem");
                  SendKey(tela.edtComando, Qt::Key_F1);
                  EXPECT_FALSE(tela.AjudaVisivel());

                  // Escape and the close button leave a screen with a sale open.
                  SendKey(tela.edtComando, Qt::Key_Escape);
                  EXPECT_TRUE(tela.isVisible());
                  tela.close();
                  EXPECT_TRUE(tela.isVisible());
                  // Ends the open sale, which makes the next attempt to close a test of a screen
                  // with no sale.
                  Sair(tela, ctl, telas);
                  // The close button does not close a free screen either.
                  tela.close();
                  EXPECT_TRUE(tela.isVisible());
              }),
              "");
    // Removes the scripted supervisor from the static hook so that later tests do not inherit it.
    TTEFProxy::SetAutorizacao(nullptr);
}

// With no sale on the screen the same keys change meaning: F and G turn to the last issued sale,
// F12 lists pending ones and Escape closes the window.
TEST_F(TelaVendaComandos, WithoutASaleKeysActOnTheLastSaleAndEscapeCloses)
{
    // Set inside the callback, where the window can still be asked, and checked after Abrir has
    // returned.
    bool fechou = false;
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                  size_t desde = telas.Chamadas.size();
                  Erros();
                  // F with no sale: the last sale's cancellation, none yet.
                  SendKey(tela.edtComando, Qt::Key_F, Qt::NoModifier, "F");
                  EXPECT_EQ(Erros(), std::vector<std::string>{"Venda não localizada"});
                  // Saved while the window is already open, so G must look up the last sale when
                  // pressed and not when the screen opened.
                  const int nvenda = VendaEmitida();
                  SendKey(tela.edtComando, Qt::Key_G, Qt::NoModifier, "G");
                  EXPECT_EQ(Novas(desde), "CancelamentoVenda " + std::to_string(nvenda) + " senha");
                  // F12 with no sale lists the pending ones; F6 and F7 with
                  // nothing chosen open nothing.
                  SendKey(tela.edtComando, Qt::Key_F12);
                  SendKey(tela.edtComando, Qt::Key_F6);
                  SendKey(tela.edtComando, Qt::Key_F7);
                  // Position 0 means the text begins this way: F12's list came first and a search
                  // directly after it. Anything further in the log is not compared.
                  EXPECT_EQ(Novas(desde).find("VendasPendentes; Pesquisar"), 0u);
                  EXPECT_FALSE(ctl.Venda());
                  // F11 with no sale does nothing.
                  SendKey(tela.edtComando, Qt::Key_F11);
                  EXPECT_EQ(Novas(desde), "");
                  // Covers G, F12, F6, F7 and F11 together, since the errors were last emptied
                  // after F.
                  EXPECT_EQ(Erros(), std::vector<std::string>{});
                  SendKey(tela.edtComando, Qt::Key_Escape);
                  fechou = !tela.isVisible();
              }),
              "");
    EXPECT_TRUE(fechou);
}

// Each row opens a new window, holds a one-item sale with F11 and compares the outcome for one
// pair of supervisor and note answers.
TEST_F(TelaVendaComandos, F11PutsTheSaleOnHoldWithItsNoteAfterASupervisor)
{
    // An empty usuario means the authorisation was given up, and an empty obs means the note box
    // was cancelled. That differs from an empty note, which is why both are optional. The nota
    // value is compared only in rows with pendente set.
    struct TCaso {
        const char* nome;
        std::optional<TQuemAutoriza> usuario;
        std::optional<std::string> obs;
        const char* erro;
        bool pendente;
        const char* nota;
    };
    const TCaso casos[] = {
        {"given up", std::nullopt, std::string("x"), "", false, "ANTIGA"},
        {"not a supervisor", Supervisor(false), std::string("x"), "Operações, somente para usuários supervisor", false,
         "ANTIGA"},
        {"a new note", Supervisor(), std::string("ENTREGAR AMANHA"), "", true, "ENTREGAR AMANHA"},
        {"the note box cancelled keeps the note", Supervisor(), std::nullopt, "", true, "ANTIGA"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                      Digitar(tela, "7890000000011");
                      ASSERT_TRUE(ctl.Venda());
                      // Gives the sale an earlier note, so that the prompt can be seen to offer it
                      // and a cancelled note box can be seen to keep it.
                      ctl.Venda()->C2_OBS = "ANTIGA";
                      // Taken before F11, because a successful hold leaves ctl.Venda() null.
                      const int nvenda = ctl.Venda()->NVENDA;
                      telas.Usuario = c.usuario;
                      telas.Observacao = c.obs;
                      Erros();
                      SendKey(tela.edtComando, Qt::Key_F11);
                      const std::vector<std::string> erros = Erros();
                      EXPECT_EQ(erros, *c.erro ? std::vector<std::string>{c.erro} : std::vector<std::string>{});
                      // The sale leaves the screen exactly when it was held; after a refusal it
                      // must still be open.
                      EXPECT_EQ(ctl.Venda() == nullptr, c.pendente);
                      if (c.pendente) {
                          EXPECT_EQ(telas.PromptVisto, "OBS: [ANTIGA]");
                          EXPECT_EQ(tela.lblDisplayPrincipal->text().toStdString(),
                                    "Venda número " + std::to_string(nvenda) + " está pendente");
                          // Read back from the database to show that the note, status 10 and the
                          // item were stored and not just changed in memory.
                          auto relida = bll->LoadVenda(nvenda);
                          EXPECT_EQ(relida->C2_OBS, c.nota);
                          EXPECT_EQ(relida->STCOD, 10);
                          EXPECT_EQ(relida->Itens.Count(), 1);
                      }
                      Sair(tela, ctl, telas);
                  }),
                  "");
    }
}

// A sale left at 20 by a payment screen that failed after a card charge:
// the hold undoes the charge with the card program first, and a confirmed
// charge keeps the sale open.
TEST_F(TelaVendaComandos, F11OnASaleInPaymentUndoesItsCardChargeOrRefusesAConfirmedOne)
{
    // The trigger has to exist before the first card transaction is written, or the history would
    // miss its opening status.
    TTestDatabases::Exec(db.Local(), kHistoricoVenTef);
    auto tef = std::make_shared<TTEFRoteiro>();
    TEF = tef;
    TEFProxy = std::make_shared<TTEFProxy>(&db.Local(), &db.BackOffice());
    for (bool confirmada : {false, true}) {
        SCOPED_TRACE(confirmada ? "confirmed" : "approved");
        // Both rounds share one card program, so a call left from the first could satisfy a check
        // in the second.
        tef->Chamadas.clear();
        // Runs in place of the payment screen and leaves the sale at 20 with a card payment for
        // the full total. It refers to the loop variable confirmada, so it is valid only during
        // its own round.
        telas.AoPagar = [&](TVenda& v) {
            bll->MudarStatus(&v, 20);
            TPagamento* p = bll->AdicionaPagamento(&v, 2, v.VALTOTAL);
            // The payment is stored before the card program is asked, because the transaction
            // refers to it by VenTP_ID; the second save comes after the transaction was added.
            bll->Save(&v);
            TEFProxy->AdicionaPagamento(&v, p);
            bll->Save(&v);
            if (confirmada) TEFProxy->ConfirmaPagamentos(&v);
        };
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                      Digitar(tela, "7890000000011");
                      SendKey(tela.edtComando, Qt::Key_C, Qt::NoModifier, "C");
                      ASSERT_TRUE(ctl.Venda());
                      ASSERT_EQ(ctl.Venda()->STCOD, 20);
                      ASSERT_EQ(ctl.Venda()->Pagamentos.Count(), 1);
                      // Both numbers are copied now, as the hold may remove the payment and
                      // release the sale.
                      const int ventp = ctl.Venda()->Pagamentos[0]->VenTP_ID;
                      const int nvenda = ctl.Venda()->NVENDA;
                      telas.Observacao = std::string("CARTAO");
                      Erros();
                      SendKey(tela.edtComando, Qt::Key_F11);
                      // Joins the statuses in trigger order, so rows 10, 50 and 70 become "10 50
                      // 70". Reading only the final status could not show that the charge passed
                      // through the steps between.
                      ICommandPtr cmd = db.Local().CreateCommand();
                      cmd->SetCommandText("SELECT W1_AI_ID FROM VENTEF_HISTORICO WHERE W1_VENTP_ID = " +
                                          std::to_string(ventp) + " ORDER BY SEQ");
                      std::string historico;
                      for (const auto& r : cmd->ExecuteReader().Rows)
                          historico += (historico.empty() ? "" : " ") + r[0].AsString();
                      // Approved but not confirmed: the hold goes through, and the stored sale
                      // returns to 10 with its payment removed and the new note saved.
                      if (!confirmada) {
                          EXPECT_EQ(Erros(), std::vector<std::string>{});
                          EXPECT_EQ(historico, "10 50 70") << "undone by the card program";
                          EXPECT_NE(std::find(tef->Chamadas.begin(), tef->Chamadas.end(), "NaoConfirmaPagamento"),
                                    tef->Chamadas.end());
                          EXPECT_FALSE(ctl.Venda());
                          auto relida = bll->LoadVenda(nvenda);
                          EXPECT_EQ(relida->STCOD, 10);
                          EXPECT_EQ(relida->Pagamentos.Count(), 0);
                          EXPECT_EQ(relida->C2_OBS, "CARTAO");
                      } else {
                          EXPECT_EQ(Erros(),
                                    std::vector<std::string>{"Já existe pagamentos confirmados.\rConclua a venda!"});
                          ASSERT_TRUE(ctl.Venda()) << "the sale stays open";
                          EXPECT_EQ(ctl.Venda()->STCOD, 20);
                          // The refusal must leave the database as it was too, with the confirmed
                          // payment still recorded.
                          EXPECT_EQ(bll->LoadVenda(nvenda)->Pagamentos.Count(), 1);
                          // Left for the test's end as the payment would.
                          bll->MudarStatus(ctl.Venda(), 40);
                          bll->Save(ctl.Venda());
                          // Without this J would run the script again and add a second payment and
                          // charge to the same sale.
                          telas.AoPagar = nullptr;
                          SendKey(tela.edtComando, Qt::Key_J, Qt::NoModifier, "J");
                      }
                      Sair(tela, ctl, telas);
                  }),
                  "");
    }
}

// Follows one sale from the item code to the back office. The scripted payment does the issuing,
// and the screen has to post the sale, clear itself and show the change.
TEST_F(TelaVendaComandos, APaymentThatIssuesPostsTheSaleAndShowsTheChange)
{
    // Switches on sending, on which the posting checked at the end relies.
    caixaPDV->TRANSMITIR_VENDA = true;
    // Filled by the payment script, since the screen no longer holds the sale once the payment is
    // finished.
    int nvenda = 0;
    telas.AoPagar = [&](TVenda& v) {
        bll->MudarStatus(&v, 20);
        // Pays 30 on purpose, more than the total, so that there is change: a sale of 25.90 gives
        // 30 - 25.90 = 4.10, displayed as "TROCO 4,10".
        bll->AdicionaPagamento(&v, 1, 30);
        bll->MudarStatus(&v, 40);
        // Status 40 alone does not mark the sale as finished: one at 40 with "P" is still offered
        // as pending on opening.
        v.SITREG = "V";
        v.VALTROCO = 30 - v.VALTOTAL;
        bll->Save(&v);
        nvenda = v.NVENDA;
    };
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                  Digitar(tela, "7890000000011");
                  Erros();
                  SendKey(tela.edtComando, Qt::Key_A, Qt::NoModifier, "A");
                  EXPECT_EQ(Erros(), std::vector<std::string>{});
                  EXPECT_FALSE(ctl.Venda());
                  EXPECT_EQ(tela.lblDisplayPrincipal->text().toStdString(), "TROCO 4,10");
                  EXPECT_EQ(tela.memCupom->toPlainText().toStdString(), "");
              }),
              "");
    // Still 0 if the payment script never ran; stopping here keeps the queries below from looking
    // for sale 0.
    ASSERT_GT(nvenda, 0);
    EXPECT_GE(bll->LoadVenda(nvenda)->STCOD, 90) << "posted to the back office";
    ICommandPtr cmd = db.BackOffice().CreateCommand();
    cmd->SetCommandText("SELECT COUNT(1) FROM VEND WHERE NVENDA = " + std::to_string(nvenda));
    // Exactly one row: the sale arrived and was not posted twice.
    EXPECT_EQ(cmd->ExecuteReader().Rows[0][0].AsInteger(), 1);
}

// Parameter 349 chooses the confirmation: in these rows 0 and 3 do nothing, 1 asks a Yes/No
// question and 2 asks for a supervisor.
TEST_F(TelaVendaComandos, VGeneratesAQuickSaleOnlyWhenParameter349Confirms)
{
    // The respostas are the answers handed to boxes titled "Atenção"; an empty list goes with rows
    // where no question is expected.
    struct TCaso {
        const char* nome;
        const char* p349;
        std::optional<TQuemAutoriza> usuario;
        std::vector<TModalResult> respostas;
        const char* caixa;  // the question asked ("" none)
        const char* erro;
    };
    const TCaso casos[] = {
        {"0: nothing", "0", Supervisor(), {}, "", ""},
        {"3: nothing", "3", Supervisor(), {}, "", ""},
        {"1 answered No",
         "1",
         Supervisor(),
         {mrNo},
         "Cancelar a última venda efetuada e gerar uma cópia no módulo de venda rápida ?",
         ""},
        {"1 answered Yes on a cancelled sale",
         "1",
         Supervisor(),
         {mrYes},
         "Cancelar a última venda efetuada e gerar uma cópia no módulo de venda rápida ?",
         "Venda já cancelada"},
        {"2 given up", "2", std::nullopt, {}, "", ""},
        {"2 not a supervisor", "2", Supervisor(false), {}, "", ""},
        {"2 a supervisor on a cancelled sale", "2", Supervisor(), {}, "", "Venda já cancelada"},
    };
    // One sale already cancelled serves all rows. A confirmed V gets as far as the "Venda já
    // cancelada" error, which proves the confirmation was accepted while leaving the sale
    // unchanged for the next row.
    VendaEmitida("*");
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        Parametro(349, c.p349);
        telas.Usuario = c.usuario;
        caixas->Respostas["Atenção"] = c.respostas;
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda&) {
                      // Boxes shown while opening lie before this position and are not taken for
                      // the question.
                      const size_t antes = caixas->Caixas.size();
                      Erros();
                      SendKey(tela.edtComando, Qt::Key_V, Qt::NoModifier, "V");
                      std::string pergunta;
                      // Titles are compared exactly, so "ATENÇÃO", used by the opening checks,
                      // does not count. The text stays empty when nothing was asked, which is what
                      // the rows with no question expect.
                      for (size_t i = antes; i < caixas->Caixas.size(); ++i)
                          if (caixas->Caixas[i].titulo == "Atenção") pergunta = caixas->Caixas[i].texto;
                      EXPECT_EQ(pergunta, c.caixa);
                      EXPECT_EQ(Erros(), *c.erro ? std::vector<std::string>{c.erro} : std::vector<std::string>{});
                      EXPECT_EQ(tela.edtComando->text().toStdString(), "");
                  }),
                  "");
    }
    // With a sale open it is refused before anything is asked.
    Parametro(349, "1");
    // The parameter is 1, which would normally ask; getting only the error shows that the open
    // sale is checked first.
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                  Digitar(tela, "7890000000011");
                  Erros();
                  SendKey(tela.edtComando, Qt::Key_V, Qt::NoModifier, "V");
                  EXPECT_EQ(Erros(),
                            std::vector<std::string>{"Não é possível usar esta função com uma venda em andamento"});
                  Sair(tela, ctl, telas);
              }),
              "");
}

// The refusal comes before the item cancellation screen opens, so the log of sub-screens must gain
// nothing.
TEST_F(TelaVendaComandos, CancellingTheOnlyLiveItemIsRefused)
{
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& ctl) {
                  Digitar(tela, "7890000000011");
                  Erros();
                  size_t desde = telas.Chamadas.size();
                  SendKey(tela.edtComando, Qt::Key_F, Qt::NoModifier, "F");
                  EXPECT_EQ(Erros(), std::vector<std::string>{"Não é possível cancelar o único item deste cupom"});
                  EXPECT_EQ(Novas(desde), "");
                  Sair(tela, ctl, telas);
              }),
              "");
}

// ---- opening

TEST_F(TelaVendaComandos, AClosedCashSessionRefusesTheScreen)
{
    // Set before Abrir, because the session is checked during opening. The refusal is Abrir's
    // return value, and the callback must never run.
    configuracao->CaixaAberto = false;
    bool aberta = false;
    EXPECT_EQ(Abrir([&](TfViewVenda3&, TControllerVenda&) { aberta = true; }), "Caixa fechado");
    EXPECT_FALSE(aberta);
}

// The warning cannot be passed with No: the box returns until it is answered Yes.
TEST_F(TelaVendaComandos, TheDeviceStatusWarningIsAskedUntilYes)
{
    // Puts the simulator in an operating state that triggers the warning; the file must be in
    // place before the screen opens.
    WriteFileBytes(simulador.File("satsim.ini"), "PastaEstado=.\nEstadoOperacao=4\n");
    // Two No answers and then a Yes, which makes three boxes in all.
    caixasVenda->NaoAoAviso = 2;
    EXPECT_EQ(Abrir(nullptr), "");
    // Picks the warning out by its question, so other boxes shown during opening do not affect the
    // count.
    std::vector<TCaixasRoteiro::TCaixa> avisos;
    for (const auto& c : caixas->Caixas)
        if (c.texto.find("Está ciente") != std::string::npos) avisos.push_back(c);
    // Also guards the access to the first element below.
    ASSERT_EQ(avisos.size(), 3u);
    EXPECT_NE(avisos[0].texto.find("\r\nEstado de operação do SAT ["), std::string::npos) << avisos[0].texto;
    EXPECT_NE(avisos[0].texto.find("\r\n\r\nEstá ciente da menssage acima?"), std::string::npos);
    EXPECT_EQ(avisos[0].titulo, "ATENÇÃO");
    EXPECT_EQ(avisos[0].botoes, mbYesNo);
}

// Checks both sides of the limit: 10 unsent sales ask nothing, 11 ask.
TEST_F(TelaVendaComandos, MoreThanTenPendingSendsAskFirst)
{
    caixaPDV->TRANSMITIR_VENDA = true;
    for (int n : {10, 11}) {
        SCOPED_TRACE(n);
        // Sales left from the previous round would add to the count, and n has to be exact at the
        // limit.
        TTestDatabases::Exec(db.Local(), "DELETE FROM VEND;");
        for (int i = 0; i < n; ++i) VendaEmitida();
        caixas->Caixas.clear();
        // Not sent now: asked again on closing.
        caixas->Respostas["ATENÇÃO"] = {mrNo, mrNo};
        EXPECT_EQ(Abrir(nullptr), "");
        int perguntas = 0;
        for (const auto& c : caixas->Caixas)
            if (c.texto.find("vendas não transmitidas, deseja envia-las agora?") != std::string::npos) {
                ++perguntas;
                // The fixed 11 is enough, because the round with 10 sales must show no such box at
                // all.
                EXPECT_EQ(c.texto.rfind("Existem 11 vendas", 0), 0u);
                EXPECT_EQ(c.botoes, mbYesNo);
            }
        EXPECT_EQ(perguntas, n > 10 ? 2 : 0) << "asked on opening and on closing";
    }
}

// One row for the rule that decides, from the age of the oldest unsent sale and the weekday,
// whether the screen opens freely, needs a supervisor or is refused.
struct TCasoNFCe {
    const char* nome;
    int idade;      // days of the oldest unsent sale, today counted
    int diaSemana;  // 1 Sunday ... 7 Saturday
    TDecisaoNFCePendente decisao;
};

// Calls the rule directly with made-up dates, so it needs neither window nor database and covers
// weekdays on which the tests are not being run.
TEST(DecisaoNFCePendente, AgeAndWeekdayDecide)
{
    // The rows sit at the edges: on weekdays 2 days pass, 3 and 5 need a supervisor and 6 are
    // refused. At the weekend 6 and even 30 days still need just a supervisor, while Friday counts
    // as a weekday.
    const TCasoNFCe casos[] = {
        {"today, weekday", 1, 4, dnLiberado},     {"2 days, weekday", 2, 2, dnLiberado},
        {"3 days, weekday", 3, 3, dnSupervisor},  {"5 days, weekday", 5, 6, dnSupervisor},
        {"6 days, weekday", 6, 2, dnRecusado},    {"20 days, Friday", 20, 6, dnRecusado},
        {"2 days, Saturday", 2, 7, dnLiberado},   {"3 days, Sunday", 3, 1, dnSupervisor},
        {"6 days, Saturday", 6, 7, dnSupervisor}, {"30 days, Sunday", 30, 1, dnSupervisor},
    };
    for (const TCasoNFCe& c : casos) {
        // A week whose Sunday is 14 December 2025.
        const double hoje = EncodeDateTime(2025, 12, 13 + c.diaSemana, 15, 30, 0, 0);
        // Confirms the date arithmetic first, so a wrong calendar is not mistaken for a wrong
        // decision.
        ASSERT_EQ(DayOfWeek(hoje), c.diaSemana);
        // Dates are counted in days, and today is day one, hence the minus 1. For age 3 on Tuesday
        // the 16th the oldest sale is on the 14th at 08:00: only about 2.3 days before 15:30, yet
        // it must count as 3.
        const double maisAntiga = EncodeDateTime(2025, 12, 13 + c.diaSemana, 8, 0, 0, 0) - (c.idade - 1);
        EXPECT_EQ(DecidirNFCePendentes(maisAntiga, hoje), c.decisao) << c.nome;
    }
}

// Checks that the opening obeys the rule above, using sales stored in the local database and the
// real current date.
TEST_F(TelaVendaComandos, AnNFCeTerminalWithOldUnsentSalesAsksOrRefuses)
{
    auto nfce = std::make_shared<TSatNulo>();
    sat = nfce;
    // Marks the device as an NFC-e one in state shared beyond this test, so it is undone at the
    // end.
    MarcarSatNFCe(nfce);
    const double hoje = Date();
    const int dia = DayOfWeek(hoje);
    // The opening reads today's date, so the result for 7 days depends on the day the test runs:
    // supervisor at the weekend, refusal otherwise.
    const bool fimDeSemana = dia == 1 || dia == 7;
    struct TCaso {
        int idade;
        TDecisaoNFCePendente decisao;
    };
    const TCaso casos[] = {{2, dnLiberado}, {4, dnSupervisor}, {7, fimDeSemana ? dnSupervisor : dnRecusado}};
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.idade);
        TTestDatabases::Exec(db.Local(), "DELETE FROM VEND;");
        // Built here and not with VendaEmitida, because the date and the unsent flag have to be
        // set before the save.
        std::unique_ptr<TVenda> v = Venda({1});
        v->STCOD = 40;
        v->SITREG = "V";
        v->C2_NFCE_TRANSMITIDO = false;
        // Today counts as the first day, so an age of 4 is stored as three days ago.
        v->DTVENDA = hoje - (c.idade - 1);
        bll->Save(v.get());
        caixas->Caixas.clear();
        caixas->Respostas["ATENÇÃO"] = {mrOk};
        // Someone who is not a supervisor answers, so a case that asks for one ends in a refusal
        // with its own message, distinct from both free entry and outright refusal.
        telas.Usuario = Supervisor(false);
        const std::string r = Abrir(nullptr);
        switch (c.decisao) {
        case dnLiberado: EXPECT_EQ(r, ""); break;
        case dnRecusado: EXPECT_EQ(r, "Existem 1 vendas pendentes de envio a mais de 5 dias!"); break;
        case dnSupervisor:
            EXPECT_EQ(r, "Acesso somente para usuários supervisor enquanto modo contingência ligado");
            // The message box must have come before the authorisation; the assert also protects
            // the access to its first entry.
            ASSERT_FALSE(caixas->Caixas.empty());
            EXPECT_EQ(caixas->Caixas[0].texto, "Existem 1 vendas pendentes de envio a mais de 2 dias! \r\n"
                                               "Chame o supervisor para permitir a entrada na tela de vendas");
            break;
        }
    }
    // Clears the shared mark so that later tests do not run as an NFC-e terminal.
    MarcarSatNFCe(nullptr);
}

// The two rows at status 40 differ only in SITREG, which shows that "P" and not the status is what
// makes an issued sale count as pending.
TEST_F(TelaVendaComandos, PendingSalesAreOfferedOnTheFirstActivationIncludingAnIssuedOneNeverFinished)
{
    struct TCaso {
        const char* nome;
        int stcod;
        const char* sitreg;
        bool oferecida;
    };
    const TCaso casos[] = {
        {"none", 0, "", false},
        {"held at 10", 10, "P", true},
        {"issued, never finished", 40, "P", true},
        {"issued and finished", 40, "V", false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTestDatabases::Exec(db.Local(), "DELETE FROM VEND;");
        // Status 0 stands for no sale at all, the case in which the list must not open.
        if (c.stcod) {
            std::unique_ptr<TVenda> v = Venda({1});
            v->STCOD = c.stcod;
            v->SITREG = c.sitreg;
            bll->Save(v.get());
        }
        // The log is shared by all rows, so an earlier row's list would be counted again.
        telas.Chamadas.clear();
        // Lets the event loop run for a while, so that the activation and what it triggers happen
        // before the window closes.
        EXPECT_EQ(Abrir([](TfViewVenda3&, TControllerVenda&) { ProcessEvents(50); }), "");
        // Counts the openings instead of searching for one, so a list offered twice in the same
        // window fails as well.
        const int vezes = int(std::count(telas.Chamadas.begin(), telas.Chamadas.end(), "VendasPendentes"));
        EXPECT_EQ(vezes, c.oferecida ? 1 : 0);
    }
}

}  // namespace
