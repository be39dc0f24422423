// Cancelling one item of the open sale from its list, driven by key presses
// on the real dialogs: the supervisor prompt first, then the list of the
// items still sold, newest first, with the sequence box that moves it.

#include "platform/uSysUtils.h"
#include "platform/ui/uDBGrid.h"

#include "shell/ui/uSmartEdit.h"

#include "screens/sale/uControllerCancelarItem.h"
#include "screens/sale/uViewCancelarItem.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uDialogosVendaFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The helpers read the open dialog and return plain values, because the tests check most of them
// after the dialog has closed.
class CancelarItem : public TDialogosVendaTest {
protected:
    // The sequences listed, top to bottom.
    static std::string Lista(TfViewCancelarItem* v)
    {
        // Column 0 holds the sequence and each one is followed by a space, so items 4, 3 and 1
        // give "4 3 1 " with a trailing space.
        std::string s;
        for (int r = 0; r < v->DBGrid1->model()->rowCount(); ++r) s += v->DBGrid1->Texto(r, 0).toStdString() + " ";
        return s;
    }
    static std::string Caixa(TfViewCancelarItem* v) { return v->edtPesquisa->Text(); }
    static int Atual(TfViewCancelarItem* v) { return v->GetItemParaCancelar(); }
};

TEST_F(CancelarItem, ListsTheLiveItemsNewestFirstAndEnterCancelsTheChosenOne)
{
    // Four items, with sequences 1 to 4. The second is cancelled before the observer is
    // registered, so a notice counted later can come only from the cancellation made in the
    // dialog.
    auto venda = Venda({1, 3, 8, 1});
    bll->CancelarItem(2, venda.get());
    TObservadorVenda observador;
    venda->RegisterObserver(&observador);

    std::string titulo, lista, status, linha, depoisDoUm, depoisDoQuinze, depoisDasSetas, depoisDoClique;
    int atualDepoisDoUm = 0, atualDepoisDasSetas = 0;
    bool aberta = false;
    // This script runs inside the controller's constructor further down, which shows the dialog
    // and returns once it closes. What it reads goes to variables declared outside, as the widgets
    // may be gone by the time of the checks.
    Autorizar("029999", [&](QWidget* modal) {
        auto* v = qobject_cast<TfViewCancelarItem*>(modal);
        ASSERT_NE(v, nullptr);
        // The ASSERT above leaves only this lambda, so the flag is what tells the test body that
        // the right dialog came up.
        aberta = true;
        ShowAndActivate(v);
        titulo = v->windowTitle().toStdString();
        lista = Lista(v);
        status = v->StatusBar1->text().toStdString();
        // Row 1 is the second line of "4 3 1", so this is item 3, the one cancelled at the end.
        for (int c = 0; c < v->DBGrid1->model()->columnCount(); ++c)
            linha += v->DBGrid1->Texto(1, c).toStdString() + "|";
        EXPECT_TRUE(v->edtPesquisa->Edit()->hasFocus());
        SaveScreenshot(v, "cancelar-item");

        TypeText(v->edtPesquisa->Edit(), "1");
        depoisDoUm = Caixa(v);
        atualDepoisDoUm = Atual(v);
        // "15": no item has it.
        TypeText(v->edtPesquisa->Edit(), "5");
        depoisDoQuinze = Caixa(v);

        // The refused "15" emptied the box but left the list on item 1. Up climbs towards the
        // newer items, so the three keys go 3, 4 and back to 3.
        SendKey(v->edtPesquisa->Edit(), Qt::Key_Up);    // from item 1 to item 3
        SendKey(v->edtPesquisa->Edit(), Qt::Key_Up);    // to item 4
        SendKey(v->edtPesquisa->Edit(), Qt::Key_Down);  // back to item 3
        depoisDasSetas = Caixa(v);
        atualDepoisDasSetas = Atual(v);
        EXPECT_EQ(v->edtPesquisa->Edit()->selectedText().toStdString(), "3");

        // The click lands on row 0 but in column 2, so it also shows that any such cell of the
        // line brings its sequence, here 4, into the box.
        MouseClick(v->DBGrid1->viewport(), v->DBGrid1->visualRect(v->DBGrid1->model()->index(0, 2)).center());
        depoisDoClique = Caixa(v);
        EXPECT_TRUE(v->edtPesquisa->Edit()->hasFocus()) << "the list takes no focus";

        // The window's close button does nothing.
        v->close();
        EXPECT_TRUE(v->isVisible());

        // The digit has to replace the 4 the click left in the box. Were it appended, the box
        // would ask for 43, which no item has, and item 3 would not be cancelled.
        TypeText(v->edtPesquisa->Edit(), "3");
        SendKey(v->edtPesquisa->Edit(), Qt::Key_Return);
    });
    TControllerCancelarItem controller(venda.get(), &db.Local(), &db.BackOffice());

    ASSERT_TRUE(aberta);
    EXPECT_EQ(titulo, "Cancelar um item da Venda");
    EXPECT_EQ(lista, "4 3 1 ") << "item 2 was cancelled before";
    EXPECT_EQ(status, "3 Itens");
    EXPECT_EQ(linha, "3|CHI|CHICLETE HORTELA|1|UN|2,50|2,50|0,00|2,50|");
    EXPECT_EQ(depoisDoUm, "1");
    EXPECT_EQ(atualDepoisDoUm, 1);
    EXPECT_EQ(depoisDoQuinze, "") << "an unknown sequence empties the box";
    EXPECT_EQ(depoisDasSetas, "3");
    EXPECT_EQ(atualDepoisDasSetas, 3);
    EXPECT_EQ(depoisDoClique, "4");

    // Itens counts from 0, so index 2 is sequence 3.
    EXPECT_EQ(venda->Itens[2]->SITREG, "*");
    EXPECT_GE(observador.Avisos, 1) << "the sale screen hears of the change";
    auto relida = Relida(*venda);
    EXPECT_EQ(relida->Itens[2]->SITREG, "*");
    EXPECT_EQ(relida->Itens[0]->SITREG, "");
    EXPECT_EQ(relida->QTITENSCANC, 2);
    // Items 2 and 3 are cancelled, which leaves items 1 and 4, both product 1 at 25.90.
    EXPECT_DOUBLE_EQ(relida->VALTOTAL, 25.90 + 25.90);
    EXPECT_TRUE(caixas->Caixas.empty()) << testing::PrintToString(Caixas());
    // The observer is destroyed before the sale, being declared after it, so it is taken off first
    // and the sale keeps no pointer to a dead object.
    venda->RemoveObserver(&observador);
}

TEST_F(CancelarItem, ARefusalKeepsTheListAndEscapeLeavesTheSaleAsItWas)
{
    // A sale of one item cannot lose it: the sale logic refuses.
    auto venda = Venda({1});
    bool abertaDepoisDaRecusa = false;
    Autorizar("029999", [&](QWidget* modal) {
        auto* v = qobject_cast<TfViewCancelarItem*>(modal);
        ASSERT_NE(v, nullptr);
        // Enter with nothing typed acts on the item already chosen when the list opens, here the
        // sale's single one.
        SendKey(v->edtPesquisa->Edit(), Qt::Key_Return);
        abertaDepoisDaRecusa = v->isVisible();
        // The refusal keeps the window up, so the script must close it itself for the constructor
        // to return.
        SendKey(v->edtPesquisa->Edit(), Qt::Key_Escape);
    });
    TControllerCancelarItem controller(venda.get(), &db.Local(), &db.BackOffice());
    EXPECT_TRUE(abertaDepoisDaRecusa);
    EXPECT_EQ(Caixas(), std::vector<std::string>{"..:ERRO:..: Cancele a venda"});
    EXPECT_EQ(venda->Itens[0]->SITREG, "");
    EXPECT_EQ(Relida(*venda)->Itens[0]->SITREG, "");

    // "Voltar (Esc)" does the same as Escape.
    auto outra = Venda({1, 3});
    Autorizar("029999", [&](QWidget* modal) {
        if (auto* v = qobject_cast<TfViewCancelarItem*>(modal)) v->btnVoltar->click();
    });
    TControllerCancelarItem(outra.get(), &db.Local(), &db.BackOffice());
    auto relida = Relida(*outra);
    for (TVendaItem* i : relida->Itens) EXPECT_EQ(i->SITREG, "");
}

TEST_F(CancelarItem, OnlyASupervisorOpensTheListAndGivingUpOpensNothing)
{
    auto venda = Venda({1, 3});
    // Any screen other than the prompt would fail the test when it opens.
    Autorizar("031111");
    try {
        TControllerCancelarItem controller(venda.get(), &db.Local(), &db.BackOffice());
        // Reached only when the constructor returned normally, that is, when nobody refused the
        // operator.
        ADD_FAILURE() << "an operator opened the list";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Função somente para supervisor");
    }

    WhenModal([](QWidget* modal) {
        ASSERT_NE(qobject_cast<TfViewLogin*>(modal), nullptr);
        SendKey(qobject_cast<TfViewLogin*>(modal)->edtCodSenha, Qt::Key_Escape);
    });
    // Giving up is told apart from a refusal by the exception type: EAbort here, an Exception with
    // a message above. Neither shows a message box, as the last check confirms.
    EXPECT_THROW(TControllerCancelarItem(venda.get(), &db.Local(), &db.BackOffice()), EAbort);
    ProcessEvents(50);
    auto relida = Relida(*venda);
    for (TVendaItem* i : relida->Itens) EXPECT_EQ(i->SITREG, "");
    EXPECT_TRUE(caixas->Caixas.empty()) << testing::PrintToString(Caixas());
}

}  // namespace
