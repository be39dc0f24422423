// The item-discount dialog driven by key presses: the chosen item's value,
// the final value following the typed discount, an earlier discount
// proposed and replaced, and the refusals that keep the dialog open.

#include "shell/ui/uSmartEdit.h"

#include "screens/sale/uDescontoNoItem.h"

#include "tests/screens/uDialogosVendaFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class DescontoNoItem : public TDialogosVendaTest {
protected:
    // Runs the dialog on the sale with the script; returns how it closed.
    TModalResult Rodar(TVenda* venda, std::function<void(TfDescontoNoItem&)> script)
    {
        TfDescontoNoItem dialogo(venda, bll.get());
        // The script is armed before ShowModal because that call does not return until the dialog
        // closes. The captured references stay valid, as the script runs inside the call.
        WhenModal([&](QWidget*) {
            ShowAndActivate(&dialogo);
            script(dialogo);
        });
        return dialogo.ShowModal();
    }
    static std::string Texto(QLabel* l) { return l->text().toStdString(); }
    // These two reach the inner line edits, since key presses, focus and selection are checked on
    // them and not on the surrounding control.
    static QLineEdit* Item(TfDescontoNoItem& d) { return d.edtPesquisa->Edit(); }
    static QLineEdit* Valor(TfDescontoNoItem& d) { return d.edtValor->Edit(); }
};

TEST_F(DescontoNoItem, TheFinalValueFollowsTheTypingAndTwoEntersConfirm)
{
    // Item numbers follow the order of the codes, so item 2 is product 1, ARROZ 5KG at 25,90, and
    // sits at index 1 of Itens.
    auto venda = Venda({3, 1});
    TObservadorVenda observador;
    venda->RegisterObserver(&observador);
    std::vector<std::string> vistos;
    const TModalResult r = Rodar(venda.get(), [&](TfDescontoNoItem& d) {
        vistos.push_back(d.windowTitle().toStdString());
        vistos.push_back(Texto(d.lblValorFinal));
        TypeText(Item(d), "2");
        SendKey(Item(d), Qt::Key_Return);
        vistos.push_back(Texto(d.lblItem));
        vistos.push_back(Texto(d.lblValor));
        vistos.push_back(Texto(d.lblValorFinal));
        EXPECT_TRUE(Valor(d)->hasFocus());
        TypeText(Valor(d), "2");
        vistos.push_back(Texto(d.lblValorFinal));
        // This continues the amount already typed: "2" gives 25,90 - 2,00 = 23,90, and ",5" turns
        // it into 2,5, giving 23,40. The label is read after each part to show that it follows the
        // typing without Enter.
        TypeText(Valor(d), ",5");
        vistos.push_back(Texto(d.lblValorFinal));
        SaveScreenshot(&d, "desconto-no-item");
        SendKey(Valor(d), Qt::Key_Return);
        EXPECT_TRUE(d.btnConfirmar->hasFocus()) << "Enter goes from the amount to \"Confirmar\"";
        SendKey(d.btnConfirmar, Qt::Key_Return);
    });
    EXPECT_EQ(r, mrOk);
    // The comparison is case-sensitive: the label reads "Valor Final" until an amount is typed and
    // "Valor final" afterwards.
    EXPECT_EQ(vistos, (std::vector<std::string>{"Desconto", "Valor Final: 0,00", "ARROZ 5KG", "Valor: 25,90",
                                                "Valor Final: 25,90", "Valor final: 23,90", "Valor final: 23,40"}));
    EXPECT_DOUBLE_EQ(venda->Itens[1]->C3_VDESC, 2.5);
    EXPECT_GE(observador.Avisos, 1);
    // The sale is read back from the database, so the discount must have been saved and not merely
    // set on the object in memory. The total is 7,99 + 25,90 - 2,50 = 31,39.
    auto relida = Relida(*venda);
    EXPECT_DOUBLE_EQ(relida->Itens[1]->C3_VDESC, 2.5);
    EXPECT_DOUBLE_EQ(relida->Itens[0]->C3_VDESC, 0);
    EXPECT_NEAR(relida->VALTOTAL, 7.99 + 25.90 - 2.5, 1e-9);
    EXPECT_TRUE(caixas->Caixas.empty()) << testing::PrintToString(Caixas());
    // The observer is a local declared after the sale and is destroyed first, so it is detached
    // while both still exist.
    venda->RemoveObserver(&observador);
}

TEST_F(DescontoNoItem, AnEarlierDiscountIsProposedAndZeroReplacesIt)
{
    auto venda = Venda({1, 3});
    // The sale logic gives item 1 a discount of 2,00 before the dialog opens, which should then
    // propose it with a final value of 25,90 - 2,00 = 23,90.
    bll->DescontoNoItem(1, 2, tdValor, venda.get());
    std::string proposto, selecionado, finalProposto, finalZero;
    Rodar(venda.get(), [&](TfDescontoNoItem& d) {
        TypeText(Item(d), "1");
        SendKey(Item(d), Qt::Key_Return);
        proposto = Valor(d)->text().toStdString();
        // The selection is read before typing, because the first key replaces the selected text.
        // Without it the "0" would be added to "2,00" instead of taking its place.
        selecionado = Valor(d)->selectedText().toStdString();
        finalProposto = Texto(d.lblValorFinal);
        TypeText(Valor(d), "0");
        finalZero = Texto(d.lblValorFinal);
        SendKey(Valor(d), Qt::Key_Return);
        SendKey(d.btnConfirmar, Qt::Key_Return);
    });
    EXPECT_EQ(proposto, "2,00");
    EXPECT_EQ(selecionado, "2,00") << "typing replaces the proposal";
    EXPECT_EQ(finalProposto, "Valor final: 23,90");
    EXPECT_EQ(finalZero, "Valor final: 25,90");
    EXPECT_DOUBLE_EQ(Relida(*venda)->Itens[0]->C3_VDESC, 0);
}

TEST_F(DescontoNoItem, RefusalsKeepTheDialogAndNothingHappensWithoutAnItem)
{
    auto venda = Venda({1, 3, 8});
    // The third item, product 8, is cancelled beforehand so that choosing number 3 meets a
    // refusal.
    bll->CancelarItem(3, venda.get());
    std::vector<std::string> vistos;
    bool focoNoItem = false, abertaSemItem = false, abertaAcimaDoLimite = false;
    const TModalResult r = Rodar(venda.get(), [&](TfDescontoNoItem& d) {
        // An amount before any item: nothing changes and nothing is applied.
        Valor(d)->setFocus();
        TypeText(Valor(d), "3");
        vistos.push_back(Texto(d.lblValorFinal));
        d.btnConfirmar->click();
        // Visibility is noted inside the script, after the click, because the dialog is closed by
        // the time the expectations run.
        abertaSemItem = d.isVisible();

        // The cancelled item is refused and the focus goes back to its box.
        Item(d)->setFocus();
        TypeText(Item(d), "3");
        SendKey(Item(d), Qt::Key_Return);
        focoNoItem = Item(d)->hasFocus();
        // The label still holds its initial text, so the refused item's description was not shown.
        vistos.push_back(Texto(d.lblItem));

        // A number no item has shows nothing.
        Item(d)->clear();
        TypeText(Item(d), "9");
        SendKey(Item(d), Qt::Key_Return);
        // Number 9 gives a value of 0,00 and no message box, which is why only two boxes are
        // expected below.
        vistos.push_back(Texto(d.lblValor));

        // Above the salesperson's 10 %: the sale logic refuses.
        Item(d)->setFocus();
        Item(d)->clear();
        TypeText(Item(d), "1");
        SendKey(Item(d), Qt::Key_Return);
        // Ten per cent of 25,90 is 2,59, so 5,00 is over the limit. The refusal comes on
        // confirming, and the dialog stays open until Escape cancels it.
        TypeText(Valor(d), "5");
        SendKey(Valor(d), Qt::Key_Return);
        SendKey(d.btnConfirmar, Qt::Key_Return);
        abertaAcimaDoLimite = d.isVisible();
        SendKey(d.btnConfirmar, Qt::Key_Escape);
    });
    EXPECT_EQ(r, mrCancel);
    EXPECT_TRUE(abertaSemItem);
    EXPECT_TRUE(focoNoItem);
    EXPECT_TRUE(abertaAcimaDoLimite);
    EXPECT_EQ(vistos, (std::vector<std::string>{"Valor Final: 0,00", "Descrição do item", "Valor: 0,00"}));
    EXPECT_EQ(Caixas(),
              (std::vector<std::string>{"..:ERRO:..: Item cancelado", "..:ERRO:..: Desconto acima do permitido"}));
    auto relida = Relida(*venda);
    // Every item of the stored sale is checked, which covers both the refused discount and the
    // amount typed before an item was chosen.
    for (TVendaItem* i : relida->Itens) EXPECT_DOUBLE_EQ(i->C3_VDESC, 0);
}

}  // namespace
