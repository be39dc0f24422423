// The finished-sales list of the open cash session driven by keys and
// buttons on the real screen: its order and counts, the reprint of each
// kind of sale, the supervisor rules, posting, the separation slip, the
// labels, the cancellation handed to its screen, and the copy into a quick
// sale. Sales are issued on the SAT simulator and printed on the recording
// printer.

#include "platform/ui/uDBGrid.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "screens/sale/uControllerVendaEfetuada.h"
#include "screens/sale/uViewVendaEfetuada.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uVendasListasFixture.h"
#include "tests/screens/uVendasListasRoteiro.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Fixture that runs the real list screen under a script. The list opens inside the controller's
// constructor and blocks there, so a test hands its key presses to Abrir as a function and usually
// copies what it saw into local strings, to be compared once the screen has closed. The
// cancellation screen is replaced by a callback that records each request.
class VendasEfetuadas : public TVendasListasTest {
protected:
    // Opens the list after the authorisation (code and password) and runs
    // the script on it (the script closes it). The message that stopped
    // the opening, "" when it opened.
    std::string Abrir(const std::string& codSenha, std::function<void(TfViewVendaEfetuada*)> roteiro)
    {
        // Queued before the controller exists, because its constructor does not return until the
        // list closes. The ASSERT inside the lambda leaves only the lambda, so a wrong window
        // skips the script without ending the test body.
        Autorizar(codSenha, [roteiro](QWidget* modal) {
            auto* v = qobject_cast<TfViewVendaEfetuada*>(modal);
            ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
            ShowAndActivate(v);
            roteiro(v);
        });
        try {
            // Constructing the controller is the whole run; no further call is made on it. A
            // refused opening arrives as an exception, whose text becomes the result of Abrir.
            TControllerVendaEfetuada controller(
                [this](int n, bool senha, TSatProxy* proxy) {
                    // A request for sale 12 with the password flag set and no proxy is recorded as
                    // "12 senha".
                    Cancelamentos.push_back(std::to_string(n) + (senha ? " senha" : " sem senha") +
                                            (proxy ? " proxy" : ""));
                    // Calling an empty std::function throws, and tests that expect no cancellation
                    // leave AoCancelar unset.
                    if (AoCancelar) AoCancelar(n);
                },
                &db.Local(), &db.BackOffice());
        } catch (const std::exception& e) {
            // Scripts still waiting are dropped on both ways out, so that one left unused by a
            // refused opening cannot answer a later window.
            CancelModalScripts();
            return e.what();
        }
        CancelModalScripts();
        return "";
    }
    // Cells end with "|" and rows with ";", the reverse of what Linhas returns. Column 3 holds the
    // time of the sale, which changes from run to run, so it is left out unless asked for.
    static std::string Lista(TfViewVendaEfetuada* v, bool comHora = false)
    {
        std::string s;
        for (int r = 0; r < v->DBGrid1->model()->rowCount(); ++r) {
            for (int c = 0; c < v->DBGrid1->model()->columnCount(); ++c)
                if (c != 3 || comHora) s += v->DBGrid1->Texto(r, c).toStdString() + "|";
            s += ";";
        }
        return s;
    }
    static std::string Status(TfViewVendaEfetuada* v)
    {
        return v->StatusBar0->text().toStdString() + " / " + v->StatusBar1->text().toStdString();
    }
    // Selects a sale by moving the dataset behind the grid, so the script does not depend on the
    // row where the sale is shown.
    static void Linha(TfViewVendaEfetuada* v, int nvenda) { v->cdsVendas().Locate("NVENDA", Variant(nvenda)); }
    // A sale issued on the device in this session, printed.
    std::unique_ptr<TVenda> Emitida(const std::vector<int>& produtos)
    {
        auto v = Venda(produtos);
        EmitirVenda(*bll, *v);
        // Loaded again after the issue, so the caller compares the screen with the stored values,
        // the fiscal number among them, and not with the object used for issuing.
        return bll->LoadVenda(v->NVENDA);
    }
    std::string N(const TVenda& v) const { return std::to_string(v.NVENDA); }
    std::string Doc(const TVenda& v) const { return std::to_string(v.NRCUPFISCAL); }

    std::vector<std::string> Cancelamentos;
    // Runs after the request is recorded and before control returns to the list, so what it
    // changes in the database is there when the list goes on.
    std::function<void(int)> AoCancelar;
};

// Sales with a fiscal number come first, highest number on top; those without one follow by
// payment, latest first.
TEST_F(VendasEfetuadas, ListsTheSessionsIssuedSalesByDocumentThenPaymentWithTheirCounts)
{
    auto a = Emitida({1});
    auto b = Emitida({8});
    // Two sales without a fiscal number: the one paid last comes first.
    auto c = VendaNoStatus({8, 8}, 40, "V");
    auto d = VendaNoStatus({1}, 50, "V");
    // The payment ids run against the order of creation: c was made before d but gets 900 against
    // 100, so only an order by payment puts c first. Marking d as sent leaves three of the four
    // listed sales to transmit.
    TTestDatabases::Exec(db.Local(), "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR) VALUES (900, " + N(*c) +
                                         ", 1, 3, 5);"
                                         "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, VALOR) VALUES (100, " +
                                         N(*d) +
                                         ", 1, 3, 25.9);"
                                         "UPDATE VEND SET STATUS_ENVIADO = 1 WHERE NVENDA = " +
                                         N(*d) + ";");
    // Not listed: still typed, and issued in another session.
    VendaNoStatus({1}, 30);
    auto outra = VendaNoStatus({1}, 50, "V");
    // Only the session number differs from a sale that would be listed, so its absence shows that
    // the list filters by session.
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET CTRLABERTURA = 99 WHERE NVENDA = " + N(*outra) + ";");

    std::string titulo, lista, comHora, status, legenda, botoes;
    ASSERT_EQ(Abrir("029999",
                    [&](TfViewVendaEfetuada* v) {
                        titulo = v->windowTitle().toStdString();
                        lista = Lista(v);
                        comHora = Lista(v, true);
                        status = Status(v);
                        legenda = v->lblLegendaCancelada->text().toStdString() + " / " +
                                  v->lblLegendaNormal->text().toStdString();
                        for (QPushButton* btn : {v->btnImprimir, v->btnCancelar, v->btnTransmitir, v->btnSeparar,
                                                 v->btnVendaRapida, v->btnFechar})
                            botoes += btn->text().toStdString() + "|";
                        SaveScreenshot(v, "vendas-efetuadas");
                        SendKey(v->DBGrid1, Qt::Key_Escape);
                    }),
              "");
    EXPECT_EQ(titulo, "Vendas Efetuadas");
    // The expected text puts b above a, which holds only if the device gave b the higher number.
    ASSERT_GT(b->NRCUPFISCAL, a->NRCUPFISCAL);
    // The last three cells are the total, the number of items and the sent flag. Sale c, with two
    // items of 2.50, ends in "5,00|2||", while d, already sent, ends in "25,90|1|1|".
    EXPECT_EQ(lista, "V|" + Doc(*b) + "|" + N(*b) + "|CONSUMIDOR FINAL|2,50|1||;" + "V|" + Doc(*a) + "|" + N(*a) +
                         "|CONSUMIDOR FINAL|25,90|1||;" + "V||" + N(*c) + "|CONSUMIDOR FINAL|5,00|2||;" + "V||" +
                         N(*d) + "|CONSUMIDOR FINAL|25,90|1|1|;");
    // The time cannot be foreseen, so only its form, two digits, a colon and two digits, is
    // checked, and only on the first row.
    EXPECT_TRUE(
        QRegularExpression("^V\\|\\d+\\|\\d+\\|\\d\\d:\\d\\d\\|").match(QString::fromStdString(comHora)).hasMatch())
        << comHora;
    EXPECT_EQ(status, "4 Vendas efetuadas / 3 Vendas não transmitidas");
    EXPECT_EQ(legenda, "ST = * -> Venda Cancelada / ST = V -> Venda Normal");
    EXPECT_EQ(botoes, "(F2) Imprimir|(G) Cancelar|(F3) Transmitir|(F4) Separar|(F5) Venda Rapida|(esc) Fechar|");
    EXPECT_EQ(Erros(), std::vector<std::string>{});
}

// The one sale in the database is at status 20, so the list must open empty and not take it for an
// issued one.
TEST_F(VendasEfetuadas, ASessionWithoutSalesListsNoneAndEveryActionDoesNothing)
{
    VendaNoStatus({1}, 20);
    std::string status;
    ASSERT_EQ(Abrir("029999",
                    [&](TfViewVendaEfetuada* v) {
                        status = Status(v);
                        // No prompt, print or box: nothing is selected.
                        SendKey(v->DBGrid1, Qt::Key_F2);
                        SendKey(v->DBGrid1, Qt::Key_G, Qt::NoModifier, "g");
                        // The buttons are clicked as well as the keys, since each way in has to
                        // cope with an empty selection.
                        for (QPushButton* btn :
                             {v->btnImprimir, v->btnCancelar, v->btnTransmitir, v->btnSeparar, v->btnVendaRapida})
                            btn->click();
                        EXPECT_TRUE(v->isVisible());
                        SendKey(v->DBGrid1, Qt::Key_Escape);
                    }),
              "");
    EXPECT_EQ(status, "0 Vendas efetuadas / Nenhuma venda para transmitir");
    // The cancellation callback, the printer and the message boxes each keep a record, and all
    // three must be empty.
    EXPECT_TRUE(Cancelamentos.empty());
    EXPECT_EQ(Impresso(), "");
    EXPECT_EQ(Caixas(), std::vector<std::string>{});
}

TEST_F(VendasEfetuadas, TheLoggedOperatorOpensTheListButOnlyASupervisorReprintsOrPrintsLabels)
{
    auto a = Emitida({1});
    // Another operator is refused, and the list does not open.
    EXPECT_EQ(Abrir("031111", [](TfViewVendaEfetuada*) { ADD_FAILURE() << "the list opened"; }),
              "Operações, somente para usuários supervisor");

    // With this identifier on the logged operator, the code refused just above now opens the list.
    // The reprint and the labels still ask for a supervisor and refuse the same code.
    usuarioLogado->USUOPID = "PEDRO";
    // Without this setting the label button is hidden, and the refusal on it could not be tried.
    caixaPDV->H4_IMPRIMIR_ETIQUETA = true;
    std::string depois;
    ASSERT_EQ(Abrir("031111",
                    [&](TfViewVendaEfetuada* v) {
                        // Each action opens its own prompt and blocks until it is answered, so an
                        // answer is queued before each key or click.
                        Autorizar("031111");
                        SendKey(v->DBGrid1, Qt::Key_F2);
                        Autorizar("031111");
                        v->btnEtiqueta->click();
                        // Giving the prompt up: nothing.
                        WhenModal([](QWidget* m) {
                            auto* login = qobject_cast<TfViewLogin*>(m);
                            ASSERT_NE(login, nullptr);
                            SendKey(login->edtCodSenha, Qt::Key_Escape);
                        });
                        SendKey(v->DBGrid1, Qt::Key_F2);
                        depois = Lista(v) + Status(v);
                        EXPECT_TRUE(v->btnEtiqueta->isEnabled()) << "the button is enabled again after the refusal";
                        SendKey(v->DBGrid1, Qt::Key_Escape);
                    }),
              "");
    // Two refusals, one from F2 and one from the label button; the prompt closed with Escape adds
    // no message.
    EXPECT_EQ(Erros(), std::vector<std::string>(2, "Operações, somente para usuários supervisor"));
    EXPECT_EQ(depois, "V|" + Doc(*a) + "|" + N(*a) +
                          "|CONSUMIDOR FINAL|25,90|1||;1 Vendas efetuadas / 1 Vendas não transmitidas");
    EXPECT_EQ(Impresso(), "");
    EXPECT_TRUE(relatorios->Chamadas.empty());
}

// Four sales cover the cases: fiscal coupon, sale without a fiscal number, cancelled sale, and
// sale with a fiscal number but no archived XML. Each must print its own document and not that of
// another kind.
TEST_F(VendasEfetuadas, F2ReprintsEachKindOfSaleItsOwnWay)
{
    auto fiscal = Emitida({1});
    auto naoFiscal = VendaNoStatus({8}, 50, "V");
    auto cancelada = Emitida({8});
    CancelarVendaEmitida(*bll, cancelada);
    ASSERT_EQ(cancelada->SITREG, "*");
    // Issued, but its XML never reached the archive.
    auto semXml = VendaNoStatus({1}, 50, "V");
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET NRCUPFISCAL = 77 WHERE NVENDA = " + N(*semXml) + ";");

    // The sale pointer is borrowed from the unique_ptrs above, which must outlive the table. An
    // empty marca skips the search for printed text, but ausente must never be empty: find("")
    // returns 0, which would fail the check for npos.
    struct TCaso {
        const TVenda* venda;
        std::string marca;    // printed
        std::string ausente;  // not printed
        std::string erro;
    };
    // The coupon number is padded to six digits, so document 12 is looked for as "EXTRATO No.
    // 000012". The padding is an unsigned subtraction, so the number may have at most six digits.
    const std::vector<TCaso> casos = {
        {fiscal.get(), "EXTRATO No. " + std::string(6 - Doc(*fiscal).size(), '0') + Doc(*fiscal), "CANCELAMENTO", ""},
        {naoFiscal.get(), "Caixa 003 Venda " + N(*naoFiscal), "EXTRATO No.", ""},
        {cancelada.get(), "CANCELAMENTO", "EXTRATO No.", ""},
        {semXml.get(), "", "Corta", "A venda " + N(*semXml) + " está sem arquivo xml"},
    };
    for (const TCaso& caso : casos) {
        // Cleared for each case, or text printed for an earlier sale could satisfy or break the
        // checks of this one.
        imp->Chamadas.clear();
        bool aberta = false;
        ASSERT_EQ(Abrir("029999",
                        [&](TfViewVendaEfetuada* v) {
                            Linha(v, caso.venda->NVENDA);
                            // Queued while the list is already open, so this authorisation answers
                            // the prompt of F2; the one given to Abrir was spent on the opening.
                            Autorizar("029999");
                            SendKey(v->DBGrid1, Qt::Key_F2);
                            // Read before Escape, to show that the list stays open after a reprint
                            // and also after the missing XML error.
                            aberta = v->isVisible();
                            SendKey(v->DBGrid1, Qt::Key_Escape);
                        }),
                  "");
        const std::string impresso = Impresso();
        SCOPED_TRACE("sale " + std::to_string(caso.venda->NVENDA) + "\n" + impresso);
        EXPECT_TRUE(aberta);
        if (!caso.marca.empty()) {
            EXPECT_NE(impresso.find(caso.marca), std::string::npos);
        }
        EXPECT_EQ(impresso.find(caso.ausente), std::string::npos);
        EXPECT_EQ(Erros(), caso.erro.empty() ? std::vector<std::string>{} : std::vector<std::string>{caso.erro});
    }
}

TEST_F(VendasEfetuadas, TransmitPostsTheSelectedSaleKeepsItSelectedAndLowersTheCount)
{
    auto a = Emitida({1});
    auto b = Emitida({8});
    // Still open: the posting refuses it.
    auto aberta = VendaNoStatus({8}, 40, "P");
    // Four snapshots are taken: before posting, after a, after the refused sale and after b. The
    // count of sales to transmit goes 3, 2, 2, 1.
    std::vector<std::string> passos;
    int selecionada = 0;
    ASSERT_EQ(Abrir("029999",
                    [&](TfViewVendaEfetuada* v) {
                        passos.push_back(Status(v));
                        Linha(v, a->NVENDA);
                        v->btnTransmitir->click();
                        // Read straight after the posting, because the row has changed by then and
                        // the cursor must still be on the same sale.
                        selecionada = v->getNVendaSelecionado();
                        passos.push_back(Lista(v) + Status(v));
                        Linha(v, aberta->NVENDA);
                        v->btnTransmitir->click();
                        passos.push_back(Lista(v) + Status(v));
                        Linha(v, b->NVENDA);
                        v->btnTransmitir->click();
                        passos.push_back(Status(v));
                        SendKey(v->DBGrid1, Qt::Key_Escape);
                    }),
              "");
    ASSERT_EQ(passos.size(), 4u);
    EXPECT_EQ(passos[0], "3 Vendas efetuadas / 3 Vendas não transmitidas");
    EXPECT_EQ(selecionada, a->NVENDA);
    // Only the row of a gains the sent flag. The open sale shows P and an empty document cell, and
    // still counts among the two left to transmit.
    const std::string depoisDeA = "V|" + Doc(*b) + "|" + N(*b) + "|CONSUMIDOR FINAL|2,50|1||;V|" + Doc(*a) + "|" +
                                  N(*a) + "|CONSUMIDOR FINAL|25,90|1|1|;P||" + N(*aberta) +
                                  "|CONSUMIDOR FINAL|2,50|1||;3 Vendas efetuadas / 2 Vendas não transmitidas";
    EXPECT_EQ(passos[1], depoisDeA);
    EXPECT_EQ(passos[2], depoisDeA) << "a refused posting leaves the list as it was";
    EXPECT_EQ(passos[3], "3 Vendas efetuadas / 1 Vendas não transmitidas");
    const std::vector<std::string> caixasVistas = Caixas();
    ASSERT_EQ(caixasVistas.size(), 1u) << testing::PrintToString(caixasVistas);
    // Only the prefix is compared, so the wording of the refusal may change without breaking the
    // test.
    EXPECT_EQ(caixasVistas[0].rfind("ERRO: ", 0), 0u) << caixasVistas[0];
    // The refused sale must be missing from the destination as well, not just unmarked on the
    // screen.
    EXPECT_EQ(Linhas(db.Destination(), "select NVENDA from VEND order by NVENDA"), N(*a) + ";|" + N(*b) + ";|");
    EXPECT_EQ(Linhas(db.Local(), "select STATUS_ENVIADO from VEND where NVENDA = " + N(*a)), "1;|");
}

TEST_F(VendasEfetuadas, SeparationSlipOnlyAfterPostingAndLabelsOnlyWhereTheTerminalPrintsThem)
{
    auto a = Emitida({1});
    // The first pass only checks that the label button is hidden; the second shows it and goes
    // through the slip and the labels.
    for (bool etiqueta : {false, true}) {
        caixaPDV->H4_IMPRIMIR_ETIQUETA = etiqueta;
        // Starts as the opposite of the expected value, so a script that never ran fails the
        // comparison after the list closes.
        bool visivel = !etiqueta;
        ASSERT_EQ(Abrir("029999",
                        [&](TfViewVendaEfetuada* v) {
                            visivel = v->btnEtiqueta->isVisible();
                            if (etiqueta) {
                                // Clicked before the posting on purpose: this click produces the
                                // single error expected below, and the one after btnTransmitir
                                // must print.
                                v->btnSeparar->click();
                                v->btnTransmitir->click();
                                // Drops what was recorded so far, so the text checked at the end
                                // comes from the second click on btnSeparar or later.
                                imp->Chamadas.clear();
                                v->btnSeparar->click();
                                EXPECT_TRUE(v->btnSeparar->isEnabled());
                                Autorizar("029999");
                                v->btnEtiqueta->click();
                            }
                            SendKey(v->DBGrid1, Qt::Key_Escape);
                        }),
                  "");
        EXPECT_EQ(visivel, etiqueta);
    }
    EXPECT_EQ(Erros(), std::vector<std::string>{"Só é possível imprimir a separação após transmitir a venda"});
    EXPECT_NE(Impresso().find("CONTROLE DE SEPARAÇÃO DE MERCADORIA"), std::string::npos) << Impresso();
    // The labels go through the report module and not the recording printer, so they are counted
    // here, as one call.
    EXPECT_EQ(relatorios->Chamadas.size(), 1u) << testing::PrintToString(relatorios->Chamadas);
}

TEST_F(VendasEfetuadas, GCancelsThroughTheCancellationScreenAndTheListShowsTheStar)
{
    auto a = Emitida({1});
    // Does the work of the cancellation screen: it loads the sale by the number received and
    // cancels it in the database. The star can then appear only if the list reads the sale again
    // after the callback.
    AoCancelar = [&](int n) {
        EXPECT_EQ(n, a->NVENDA);
        std::unique_ptr<TVenda> venda = bll->LoadVenda(n);
        CancelarVendaEmitida(*bll, venda);
    };
    std::string depoisDoSete, depois;
    ASSERT_EQ(Abrir("029999",
                    [&](TfViewVendaEfetuada* v) {
                        // The keypad's 7 is not the letter G.
                        SendKey(v->DBGrid1, Qt::Key_7, Qt::KeypadModifier, "7");
                        depoisDoSete = Lista(v);
                        SendKey(v->DBGrid1, Qt::Key_G, Qt::NoModifier, "g");
                        depois = Lista(v) + Status(v);
                        SendKey(v->DBGrid1, Qt::Key_Escape);
                    }),
              "");
    EXPECT_EQ(depoisDoSete, "V|" + Doc(*a) + "|" + N(*a) + "|CONSUMIDOR FINAL|25,90|1||;");
    // A single entry proves that the keypad's 7 asked for nothing. "senha" without "proxy" means
    // that the list passed the password flag as true and no proxy.
    EXPECT_EQ(Cancelamentos, std::vector<std::string>{N(*a) + " senha"});
    // A cancelled sale stays in the list and in both counts; only its first cell changes, from V
    // to the star.
    EXPECT_EQ(depois, "*|" + Doc(*a) + "|" + N(*a) +
                          "|CONSUMIDOR FINAL|25,90|1||;1 Vendas efetuadas / 1 Vendas não transmitidas");
    EXPECT_EQ(Erros(), std::vector<std::string>{});
}

TEST_F(VendasEfetuadas, QuickSaleCopiesTheSelectedSaleAndTellsItsNumber)
{
    // Two products, so that the copy has to bring over more than the first item; the count of
    // CUPPRO rows below must be 2.
    auto a = Emitida({1, 8});
    ASSERT_EQ(Abrir("029999",
                    [&](TfViewVendaEfetuada* v) {
                        v->btnVendaRapida->click();
                        SendKey(v->DBGrid1, Qt::Key_Escape);
                    }),
              "");
    EXPECT_EQ(Caixas(), std::vector<std::string>{"Atenção: Gerado venda rápida número 1"});
    // The quick sale is written to the back office with status P, and its CUPNUMDIA is the number
    // told in the message.
    EXPECT_EQ(Linhas(db.BackOffice(), "select CUPNUMDIA, CUPSTATUS from CUPRES"), "1;P;|");
    EXPECT_EQ(Linhas(db.BackOffice(), "select count(*) from CUPPRO"), "2;|");
    (void)a;
}

}  // namespace
