// The quick-sale import, driven by keys on the real screen over today's and
// yesterday's quick sales of the back office: the open list and the chosen
// ones, the numbers refused, cancelled items, the import, a quick sale
// whose order-pad number is not its daily number, and the sale screen
// taking the sale of an import given up after a later quick sale failed.

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uDBGrid.h"

#include "shell/ui/uSmartEdit.h"

#include "sale/uModelVenda.h"

#include "screens/orders/uControllerBuscaVendaRapida.h"
#include "screens/orders/uViewEscolheVendaRapida2.h"

#include "tests/screens/uPedidosFixture.h"
#include "tests/screens/uTelaVendaFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Fixture of the quick-sale import. Its helpers turn the list of open sales, the chosen items and
// the stored statuses into strings, so that a test can compare the screen before and after a key.
class BuscaVendaRapida : public TPedidosTest {
protected:
    void SetUp() override
    {
        TPedidosTest::SetUp();
        // Arguments are the sale's key, its daily number, its order-pad number, the day counted
        // from today, and the lines. A fourth value of "*" in a line marks it cancelled.
        VendaRapida(1, 1, 1, 0, {{1, 1, 25.90}});
        VendaRapida(2, 2, 2, 0, {{3, 2, 7.99}, {1, 1, 25.90}});
        // The cancelled line of 39.90 does not count: 2 x 25.90 + 7.99 = 59.79 is what the list
        // must show for this sale.
        VendaRapida(3, 3, 3, 0, {{1, 2, 25.90}, {2, 1, 39.90, "*"}, {3, 1, 7.99}});
        // Key 4 with daily number 5 gives two distinct traps: 5 exists, but not today, and 4
        // exists as a key but not as a daily number. Both must be refused.
        VendaRapida(4, 5, 5, -1, {{1, 1, 25.90}});  // yesterday's
    }
    // Opens the screen with a number typed before (0: none) and runs the
    // script on it; answers whether the operator confirmed.
    bool Abrir(std::unique_ptr<TVenda>& venda, int numero, std::function<void(TfViewEscolheVendaRapida2*)> roteiro)
    {
        // Armed before the controller is built, because its constructor runs the screen to the
        // end. UsuarioConfirmou is asked only after that.
        WhenModal([roteiro](QWidget* modal) {
            auto* v = qobject_cast<TfViewEscolheVendaRapida2*>(modal);
            ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
            ShowAndActivate(v);
            roteiro(v);
        });
        TControllerBuscaVendaRapida busca(venda, numero, *bll);
        return busca.UsuarioConfirmou();
    }
    static void Numero(TfViewEscolheVendaRapida2* v, const char* texto)
    {
        // The field may already hold the number of the list's first row, so it is emptied to keep
        // the typed digits from joining it.
        v->edtNumero->Clear();
        TypeText(v->edtNumero->Edit(), texto);
        SendKey(v->edtNumero->Edit(), Qt::Key_Return);
    }
    static std::string Abertas(TfViewEscolheVendaRapida2* v)
    {
        std::string s;
        TClientDataSet& ds = v->cdsVendas();
        for (int r = 0; r < ds.RecordCount(); ++r)
            s += ds.RecordValue(r, ds.FieldByName("CUPNUMDIA").Index()).AsString() + " ";
        return s;
    }
    // Reads the text the grid displays, with its decimal commas, and not the dataset's values, so
    // formatting is tested too.
    static std::string Linha(TDBGrid* g, int r)
    {
        std::string s;
        for (int c = 0; c < g->model()->columnCount(); ++c) s += g->Texto(r, c).toStdString() + "|";
        return s;
    }
    static std::string Escolhidos(TfViewEscolheVendaRapida2* v)
    {
        std::string s;
        for (int r = 0; r < v->DBGridItens->model()->rowCount(); ++r) s += Linha(v->DBGridItens, r) + "\n";
        return s;
    }
    std::string Status() { return Retaguarda("select CUPNUM, CUPSTATUS from CUPRES order by CUPNUM"); }
};

// Opens with number 2 already chosen, tries the arrows and three refused numbers, adds number 3
// and confirms with the keyboard. The screen is read both before and after the second choice, so
// lists, labels and total can be compared.
TEST_F(BuscaVendaRapida, ChoosesTodaysQuickSalesByNumberAndImportsTheirLiveItems)
{
    std::unique_ptr<TVenda> venda;
    std::string abertas, linha3, rotulo, status, escolhidos, numeroAoAbrir, aposSetas;
    std::string abertas2, rotulo2, status2, escolhidos2, total2, aposF5, numeroAposErro;
    bool confirmarAoAbrir = false, confirmarFocado = false;
    std::vector<std::string> recusas;
    const bool confirmou = Abrir(venda, 2, [&](TfViewEscolheVendaRapida2* v) {
        abertas = Abertas(v);
        linha3 = Linha(v->DBGridVendas, 0);
        rotulo = v->lblVendasAbertas->text().toStdString();
        status = v->StatusBar0->text().toStdString();
        escolhidos = Escolhidos(v);
        confirmarAoAbrir = v->btnConfirmar->isEnabled();
        // Takes the selected text, not the whole text: this proves that the proposed number is
        // selected and that typing would replace it.
        numeroAoAbrir = v->edtNumero->Edit()->selectedText().toStdString();
        // The open list is 3, 1. Down gives 1, a second Down stays on 1, and Up returns to 3,
        // which makes "113".
        SendKey(v->edtNumero->Edit(), Qt::Key_Down);
        aposSetas = v->edtNumero->Text();
        SendKey(v->edtNumero->Edit(), Qt::Key_Down);  // not past the end
        aposSetas += v->edtNumero->Text();
        SendKey(v->edtNumero->Edit(), Qt::Key_Up);
        aposSetas += v->edtNumero->Text();

        Numero(v, "2");  // chosen already
        numeroAposErro = v->edtNumero->Text();
        Numero(v, "5");  // yesterday's
        Numero(v, "4");  // none
        // Collects the three refusals now, so that the check for no boxes at the end speaks only
        // of what follows.
        recusas = NovasCaixas();

        Numero(v, "3");
        abertas2 = Abertas(v);
        rotulo2 = v->lblVendasAbertas->text().toStdString();
        status2 = v->StatusBar0->text().toStdString();
        escolhidos2 = Escolhidos(v);
        total2 = v->lblTotal->text().toStdString();
        // Reloading must not bring back the chosen sales 2 and 3, which are still open in the
        // database at this point.
        SendKey(v->edtNumero->Edit(), Qt::Key_F5);
        aposF5 = Abertas(v) + v->lblVendasAbertas->text().toStdString();
        SaveScreenshot(v, "venda-rapida");

        // Enter on an empty number means that choosing is over and moves the focus to the confirm
        // button. The Enter after it confirms.
        v->edtNumero->Clear();
        SendKey(v->edtNumero->Edit(), Qt::Key_Return);
        confirmarFocado = v->btnConfirmar->hasFocus();
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_EQ(abertas, "3 1 ") << "today's open ones, newest first, without the chosen 2 nor yesterday's";
    EXPECT_EQ(linha3, "3|3|1|10:15|59,79|4|MARIA DA SILVA|12345678909|");
    EXPECT_EQ(rotulo, "2 Vendas em aberto");
    EXPECT_EQ(status, "1 Venda selecionada");
    EXPECT_EQ(escolhidos, "2|OLEO A GRANEL|OLG|2|LT|7,99|0,00|15,98|\n2|ARROZ 5KG|ARR5|1|UN|25,90|0,00|25,90|\n");
    EXPECT_TRUE(confirmarAoAbrir);
    EXPECT_EQ(numeroAoAbrir, "3") << "the list's first row, selected";
    EXPECT_EQ(aposSetas, "113");
    EXPECT_EQ(numeroAposErro, "");
    EXPECT_EQ(recusas, (std::vector<std::string>{"..:ERRO:..: Número já escolhido", "..:ERRO:..: Número 5 não existe",
                                                 "..:ERRO:..: Número 4 não existe"}));
    EXPECT_EQ(abertas2, "1 ");
    EXPECT_EQ(rotulo2, "1 venda em aberto");
    EXPECT_EQ(status2, "2 Vendas selecionados");
    EXPECT_EQ(escolhidos2, "2|OLEO A GRANEL|OLG|2|LT|7,99|0,00|15,98|\n2|ARROZ 5KG|ARR5|1|UN|25,90|0,00|25,90|\n"
                           "3|ARROZ 5KG|ARR5|2|UN|25,90|0,00|51,80|\n3|OLEO A GRANEL|OLG|1|LT|7,99|0,00|7,99|\n")
        << "the cancelled cheese is left out";
    // 15.98 + 25.90 + 51.80 + 7.99 = 101.67, the sum over both chosen sales without the cancelled
    // line.
    EXPECT_EQ(total2, "101,67");
    EXPECT_EQ(aposF5, "1 1 venda em aberto");
    EXPECT_TRUE(confirmarFocado);
    EXPECT_TRUE(confirmou);
    ASSERT_TRUE(venda);
    EXPECT_EQ(venda->CODCLIE, 2);
    // Sales come in the order they were chosen, 2 and then 3, and product 1 keeps one line per
    // sale instead of being merged into 1x3. The next check reads the same lines back from the
    // stored sale.
    EXPECT_EQ(ItensDaVenda(venda.get()), "3x2;1x1;1x2;3x1;");
    EXPECT_EQ(ItensDaVenda(Relida(*venda).get()), "3x2;1x1;1x2;3x1;");
    // Only the imported sales 2 and 3 turn to C. Sale 1, left in the list, and yesterday's sale 4
    // stay at P.
    EXPECT_EQ(Status(), "1;P;|2;C;|3;C;|4;P;|");
    EXPECT_TRUE(NovasCaixas().empty());
}

// The number is checked inside the controller's constructor, which throws before any screen is
// shown. The caller therefore gets an exception with the message, not a dialog.
TEST_F(BuscaVendaRapida, ANumberWithoutAnOpenQuickSaleTodayRefusesTheScreen)
{
    for (int numero : {5, 4}) {
        SCOPED_TRACE(numero);
        std::unique_ptr<TVenda> venda;
        bool abriu = false;
        // This script is expected not to run. If the screen did open, Escape would close it, and
        // the test would fail instead of hanging.
        WhenModal([&](QWidget*) {
            abriu = true;
            SendKey(nullptr, Qt::Key_Escape);
        });
        std::string erro;
        try {
            TControllerBuscaVendaRapida busca(venda, numero, *bll);
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // The script is still waiting, as no modal window came. It holds references to locals of
        // this pass, so it must be dropped before they go out of scope or the next pass arms
        // another.
        CancelModalScripts();
        EXPECT_EQ(erro, "Número " + std::to_string(numero) + " não existe");
        EXPECT_FALSE(abriu);
        EXPECT_FALSE(venda);
    }
}

// Covers leaving without an import, and the controller's own check on confirming, which must hold
// even if the button is enabled when it should not be.
TEST_F(BuscaVendaRapida, EscapeImportsNothingAndConfirmarWithoutItemsIsRefused)
{
    // A quick sale whose every line is cancelled lists no item.
    VendaRapida(7, 7, 7, 0, {{1, 1, 25.90, "*"}});
    std::unique_ptr<TVenda> venda;
    bool confirmar = true;
    const bool confirmou = Abrir(venda, 0, [&](TfViewEscolheVendaRapida2* v) {
        Numero(v, "7");
        confirmar = v->btnConfirmar->isEnabled();
        // A disabled button ignores click() in Qt, so it is switched on by force to reach the
        // check behind it.
        v->btnConfirmar->setEnabled(true);
        v->btnConfirmar->click();
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_FALSE(confirmar);
    EXPECT_FALSE(confirmou);
    EXPECT_EQ(NovasCaixas(), std::vector<std::string>{"..:ERRO:..: Escolha alguma Venda"});
    EXPECT_FALSE(venda);
    EXPECT_EQ(Status(), "1;P;|2;P;|3;P;|4;P;|7;P;|");
}

// Daily number and order pad are crossed between two sales, so a lookup by the wrong one finds a
// real but different sale. The screen has to show the sale with daily number 6, and the import has
// to fail rather than take sale 11.
TEST_F(BuscaVendaRapida, AQuickSaleWhoseOrderPadNumberIsAnotherDailyNumberIsNeverTakenInItsPlace)
{
    // Written by other software: daily number 6 carries order pad 9, and
    // daily number 9 carries order pad 6.
    VendaRapida(10, 6, 9, 0, {{1, 1, 25.90}});
    VendaRapida(11, 9, 6, 0, {{3, 4, 7.99}});
    std::unique_ptr<TVenda> venda;
    bool aberta = false;
    std::string escolhidos;
    // The list of items shows 1 x product 1, which is sale 10. Sale 11 would have shown 4 x
    // product 3, so the two cannot be confused.
    const bool confirmou = Abrir(venda, 6, [&](TfViewEscolheVendaRapida2* v) {
        escolhidos = Escolhidos(v);
        SendKey(nullptr, Qt::Key_Tab);
        v->btnConfirmar->setFocus();
        SendKey(nullptr, Qt::Key_Return);
        aberta = v->isVisible();
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(escolhidos, "6|ARROZ 5KG|ARR5|1|UN|25,90|0,00|25,90|\n");
    EXPECT_EQ(NovasCaixas(), std::vector<std::string>{"..:ERRO:..: Venda 6 não localizada"});
    EXPECT_TRUE(aberta);
    EXPECT_FALSE(confirmou);
    EXPECT_FALSE(venda) << "nothing imported, not even the quick sale whose order pad is 6";
    EXPECT_EQ(Retaguarda("select CUPNUM, CUPSTATUS from CUPRES where CUPNUM in (10, 11) order by 1"), "10;P;|11;P;|");
}

// ---------------------------------------------------------- from the sale screen

class VendaRapidaNaTelaDeVenda : public TTelaVendaTest {};

// Joins the sale screen to the real import. Sale 1 is imported and opens the sale, sale 2 fails,
// and the operator then escapes. The import reports no confirmation, yet the sale screen has to go
// on with the sale it was handed.
TEST_F(VendaRapidaNaTelaDeVenda, ASaleAnImportOpenedStaysOnTheScreenWhenALaterQuickSaleFailedAndTheImportWasGivenUp)
{
    TTestDatabases::Exec(db.BackOffice(), R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (291, 'Entrega', 1, 'N', 'x', 1);
INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA, CLICOD, CLINOME, VENCOD, CUPHORA, VL_TOTAL) VALUES (1, current_date, 'P', 1, 1, 2, 'MARIA DA SILVA', 4, '09:00:00', 25.90);
INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, QTD, VL_UNITARIO, VL_DESCONTO, VL_TOTAL) VALUES (1, 1, 1, 1, 25.90, 0, 25.90);
INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA, CLICOD, CLINOME, VENCOD, CUPHORA, VL_TOTAL) VALUES (2, current_date, 'P', 2, 2, 2, 'MARIA DA SILVA', 4, '09:30:00', 15.98);
INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, QTD, VL_UNITARIO, VL_DESCONTO, VL_TOTAL) VALUES (2, 1, 3, 2, 7.99, 0, 15.98);
)");
    // The sale screen reaches the import through this hook. It passes the screen's own sale by
    // reference, so a sale opened in the import is visible to the screen even when the answer is
    // false.
    telas.AoImportarVendaRapida = [](std::unique_ptr<TVenda>& venda, int numero, TBLLVenda* bll) {
        TControllerBuscaVendaRapida busca(venda, numero, *bll);
        return busca.UsuarioConfirmou();
    };
    std::string escolhidosAoAbrir, cupom, erros;
    // Stays at -1 when the screen has no sale, which keeps that case apart from a sale with zero
    // items.
    int itensNaTela = -1;
    bool vendaNaTela = false;
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& c) {
                  // Has to be armed before F3 is sent below, since that key opens the import and
                  // returns only when it is closed.
                  WhenModal([&](QWidget* modal) {
                      auto* v = qobject_cast<TfViewEscolheVendaRapida2*>(modal);
                      ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
                      ShowAndActivate(v);
                      escolhidosAoAbrir = v->StatusBar0->text().toStdString();
                      TypeText(v->edtNumero->Edit(), "2");
                      SendKey(v->edtNumero->Edit(), Qt::Key_Return);
                      // The second one is given freight in the back office.
                      TTestDatabases::Exec(db.BackOffice(), "UPDATE CUPRES SET T9_VL_FRETE = 5 WHERE CUPNUM = 2;");
                      v->btnConfirmar->click();
                      // The errors are read while the import is still open, so they are known to
                      // come from the confirmation and not from leaving the screen.
                      for (const std::string& e : Erros()) erros += e + ";";
                      SendKey(nullptr, Qt::Key_Escape);
                  });
                  // The number typed on the sale screen comes chosen.
                  Digitar(tela, "1", Qt::Key_F3);
                  vendaNaTela = c.Venda() != nullptr;
                  itensNaTela = c.Venda() ? c.Venda()->QTITENS : -1;
                  cupom = tela.memCupom->toPlainText().toStdString();
                  Sair(tela, c, telas);
              }),
              "");
    EXPECT_EQ(escolhidosAoAbrir, "1 Venda selecionada");
    EXPECT_EQ(erros, "Não é permitido gerar cupom de vendas com frete!;");
    EXPECT_TRUE(vendaNaTela);
    EXPECT_EQ(itensNaTela, 1);
    EXPECT_NE(cupom.find("ARROZ 5KG"), std::string::npos) << cupom;
    EXPECT_EQ(TTestDatabases::Linhas(db.BackOffice(), "select CUPNUM, CUPSTATUS from CUPRES order by 1"), "1;C;|2;P;|");
}

// Runs the same command twice: without a supervisor it ends in an error, and with one it reopens
// the quick sale and leads straight into the import. The stored sale starts at status '*' and must
// end at C.
TEST_F(VendaRapidaNaTelaDeVenda, UGivesBackAReleasedQuickSaleAndOpensTheImportToPickIt)
{
    TTestDatabases::Exec(db.BackOffice(), R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (291, 'Entrega', 1, 'N', 'x', 1);
INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA, CLICOD, CLINOME, VENCOD, CUPHORA, VL_TOTAL) VALUES (5, current_date, '*', 3, 3, 2, 'MARIA DA SILVA', 4, '09:00:00', 15.98);
INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, QTD, VL_UNITARIO, VL_DESCONTO, VL_TOTAL) VALUES (5, 1, 3, 2, 7.99, 0, 15.98);
)");
    telas.AoImportarVendaRapida = [](std::unique_ptr<TVenda>& venda, int numero, TBLLVenda* bll) {
        TControllerBuscaVendaRapida busca(venda, numero, *bll);
        return busca.UsuarioConfirmou();
    };
    std::string listada, erros, itens;
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& c) {
                  // Without the supervisor nothing is given back.
                  telas.Usuario = Supervisor(false);
                  Digitar(tela, "3", 0);
                  SendKey(tela.edtComando, Qt::Key_U, Qt::NoModifier, "U");
                  for (const std::string& e : Erros()) erros += e + ";";

                  telas.Usuario = Supervisor();
                  WhenModal([&](QWidget* modal) {
                      auto* v = qobject_cast<TfViewEscolheVendaRapida2*>(modal);
                      ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
                      ShowAndActivate(v);
                      listada = v->edtNumero->Text();
                      // Three Enters finish the import: the first chooses the proposed number 3,
                      // the second leaves the now empty field for the confirm button, and the
                      // third confirms.
                      SendKey(v->edtNumero->Edit(), Qt::Key_Return);
                      SendKey(v->edtNumero->Edit(), Qt::Key_Return);
                      SendKey(nullptr, Qt::Key_Return);
                  });
                  Digitar(tela, "3", 0);
                  SendKey(tela.edtComando, Qt::Key_U, Qt::NoModifier, "U");
                  itens = ItensDaVenda(c.Venda());
                  Sair(tela, c, telas);
              }),
              "");
    // The errors were collected before the supervisor was set, so this text belongs to the first
    // attempt alone.
    EXPECT_EQ(erros, "Operações, somente para usuários supervisor;");
    EXPECT_EQ(listada, "3") << "the quick sale given back is open again, first in the list";
    EXPECT_EQ(itens, "3x2;");
    EXPECT_EQ(TTestDatabases::Linhas(db.BackOffice(), "select CUPSTATUS from CUPRES where CUPNUM = 5"), "C;|");
}

}  // namespace
