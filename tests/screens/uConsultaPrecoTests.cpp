// The price check driven by key presses: a quantity, products read by
// barcode or picked in the product search (F5), the weighed product's three
// decimals, and the refusals that keep what is shown. Then the same screen
// on the demo installation, opened from the main menu as a new operator
// would.

#include "shell/ui/uBuscaRapidaForm.h"

#include "sale/uModelVendaItem.h"

#include "screens/sale/uControllerConsultaPreco.h"
#include "screens/sale/uViewConsultaPreco.h"
#include "screens/uMenu.h"

#include "tests/screens/uDialogosVendaFixture.h"
#include "tests/screens/uProgramaDemoFixture.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// One reading of the screen, kept as the text the widgets show, so decimal places and commas are
// compared too. The defaulted equality lets whole vectors of readings be compared in one
// expectation.
struct TVisor {
    std::string descr, qtde, total, caixa;
    bool operator==(const TVisor&) const = default;
};
// GoogleTest prints values through this operator; without it a failed comparison would show raw
// bytes. The box content is quoted so that an empty box can be seen.
std::ostream& operator<<(std::ostream& os, const TVisor& v)
{
    return os << "{" << v.descr << " | " << v.qtde << " | " << v.total << " | box '" << v.caixa << "'}";
}
// Copies the texts at the moment of the call, so a reading stays valid after later keys change the
// screen.
TVisor Visor(TfViewConsultaPreco* v)
{
    return {v->edDescr->text().toStdString(), v->edQtde->text().toStdString(), v->edPrTot->text().toStdString(),
            v->edCampoPrincipal->text().toStdString()};
}
// Types into the main box without clearing it first, so leftovers from a refused entry must be
// cleared by the caller. With tecla at 0 no key follows, which suits quantities: they take effect
// on the * or x alone.
void Digitar(TfViewConsultaPreco* v, const char* texto, int tecla = 0)
{
    TypeText(v->edCampoPrincipal, QString::fromUtf8(texto));
    if (tecla) SendKey(v->edCampoPrincipal, tecla);
}

class ConsultaPreco : public TDialogosVendaTest {};

TEST_F(ConsultaPreco, AQuantityStaysForTheNextProductsAndWeighedOnesShowThreeDecimals)
{
    std::vector<TVisor> vistos;
    bool semBorda = false;
    // Must be registered before the controller is built, because the constructor runs the whole
    // dialogue. The lambda only collects readings in outer variables, and they are checked once
    // the screen has closed.
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewConsultaPreco*>(modal);
        ASSERT_NE(v, nullptr);
        semBorda = v->windowFlags() & Qt::FramelessWindowHint;
        vistos.push_back(Visor(v));
        Digitar(v, "3*");
        // The quantity has left the box and shows as "3 x 0,00", with no product priced yet.
        vistos.push_back(Visor(v));
        Digitar(v, "7890000000088", Qt::Key_Return);
        vistos.push_back(Visor(v));
        ShowAndActivate(v);
        SaveScreenshot(v, "consulta-preco");
        Digitar(v, "7890000000011", Qt::Key_Return);
        vistos.push_back(Visor(v));
        // The same quantity 3 now reads "3,000" because this product is weighed: 3 x 39,90 =
        // 119,70.
        Digitar(v, "2000000000022", Qt::Key_Return);
        vistos.push_back(Visor(v));
        // The total follows the new quantity with the next product.
        Digitar(v, "0,5x");
        vistos.push_back(Visor(v));
        Digitar(v, "2000000000022", Qt::Key_Return);
        vistos.push_back(Visor(v));
        // Closes the screen, which lets the constructor return.
        SendKey(v->edCampoPrincipal, Qt::Key_Escape);
    });
    TControllerConsultaPreco consulta(&db.Local(), &db.BackOffice());

    EXPECT_TRUE(semBorda);
    // One row per reading, in order. In the sixth the quantity is already 0,500 but the total is
    // still 119,70; the seventh has 0,5 x 39,90 = 19,95.
    const std::vector<TVisor> esperado = {
        {"PASSE O PRODUTO", "", "", ""},
        {"", "3 x 0,00", "0,00", ""},
        {"CHICLETE HORTELA", "3 x 2,50", "7,50", ""},
        {"ARROZ 5KG", "3 x 25,90", "77,70", ""},
        {"QUEIJO MUSSARELA", "3,000 x 39,90", "119,70", ""},
        {"QUEIJO MUSSARELA", "0,500 x 39,90", "119,70", ""},
        {"QUEIJO MUSSARELA", "0,500 x 39,90", "19,95", ""},
    };
    EXPECT_EQ(vistos, esperado);
    EXPECT_TRUE(caixas->Caixas.empty()) << testing::PrintToString(Caixas());
    // The item outlives the screen and still holds the last product priced.
    ASSERT_NE(consulta.Item(), nullptr);
    EXPECT_EQ(consulta.Item()->CODPROD, 2) << "the item is only a calculator; no sale was opened";
    EXPECT_EQ(TTestDatabases::Valor(db.Local(), "select count(*) from VEND").AsInteger(), 0);
}

TEST_F(ConsultaPreco, RefusalsKeepTheDisplayAndF5PicksAProductInTheSearch)
{
    std::vector<TVisor> vistos;
    bool buscaAberta = false;
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewConsultaPreco*>(modal);
        ASSERT_NE(v, nullptr);
        // Quantity and barcode in one go: the * takes the 2 out of the box, and Enter reads only
        // what was typed after it.
        Digitar(v, "2*7890000000088", Qt::Key_Return);
        vistos.push_back(Visor(v));
        // An unknown barcode stays in the box, and the previous product and total stay on display.
        Digitar(v, "789", Qt::Key_Return);
        vistos.push_back(Visor(v));
        v->edCampoPrincipal->clear();
        Digitar(v, "abc*");
        Digitar(v, "", Qt::Key_Return);  // the refused quantity stays in the box: Enter reads it as a barcode
        v->edCampoPrincipal->clear();
        // Zero is a number but is refused as a quantity, so the 2 set earlier remains in force and
        // "0" stays in the box.
        Digitar(v, "0*");
        vistos.push_back(Visor(v));

        // F5 acts when the key comes up; the search shows price table 1.
        WhenModal([&](QWidget* busca) {
            auto* b = qobject_cast<TfBuscaRapidaForm*>(busca);
            ASSERT_NE(b, nullptr);
            buscaAberta = true;
            TypeText(b->edtBusca, "ARR");
            SendKey(b->edtBusca, Qt::Key_Return);
            SendKey(b->edtBusca, Qt::Key_Return);
        });
        // Removes the refused "0" before the search. The product picked is then priced with the
        // surviving quantity: 2 x 25,90 = 51,80.
        v->edCampoPrincipal->clear();
        SendKey(v->edCampoPrincipal, Qt::Key_F5);
        vistos.push_back(Visor(v));
        SendKey(v->edCampoPrincipal, Qt::Key_Escape);
    });
    TControllerConsultaPreco consulta(&db.Local(), &db.BackOffice());

    EXPECT_TRUE(buscaAberta);
    const std::vector<TVisor> esperado = {
        {"CHICLETE HORTELA", "2 x 2,50", "5,00", ""},
        {"CHICLETE HORTELA", "2 x 2,50", "5,00", "789"},
        {"CHICLETE HORTELA", "2 x 2,50", "5,00", "0"},
        {"ARROZ 5KG", "2 x 25,90", "51,80", ""},
    };
    EXPECT_EQ(vistos, esperado);
    // The order matters, and "abc" accounts for two boxes: one from the * as a bad number, one
    // from Enter as an unknown barcode.
    EXPECT_EQ(Caixas(), (std::vector<std::string>{
                            "..:ERRO:..: Código de Barras 789 não Localizado",
                            "..:ERRO:..: 'abc' is not a valid floating point value",
                            "..:ERRO:..: Código de Barras abc não Localizado",
                            "..:ERRO:..: Quantidade inválida",
                        }));
}

// ---- on the demo installation

class ConsultaPrecoDemo : public TProgramaDemoTest {};

TEST_F(ConsultaPrecoDemo, CtrlAOnTheMenuAQuantityTwoBarcodesAndEscape)
{
    std::vector<TVisor> vistos;
    bool aberta = false, menuDepois = false;
    const int codigo = Rodar([&](TfMenu* menu) {
        QuandoTela([&](QWidget* tela) {
            auto* v = qobject_cast<TfViewConsultaPreco*>(tela);
            ASSERT_NE(v, nullptr) << tela->windowTitle().toStdString();
            aberta = true;
            vistos.push_back(Visor(v));
            // No target widget is named, unlike in Digitar, so the test does not itself point the
            // keys at the box.
            TypeText(nullptr, "3");
            TypeText(nullptr, "*");
            TypeText(nullptr, "7891000100103");
            SendKey(nullptr, Qt::Key_Return);
            vistos.push_back(Visor(v));
            TypeText(nullptr, "2000005000004");
            SendKey(nullptr, Qt::Key_Return);
            vistos.push_back(Visor(v));
            SaveScreenshot(v, "consulta-preco-demo");
            SendKey(nullptr, Qt::Key_Escape);
        });
        // The handler above has to be in place before this key, as the price check opens and
        // closes while it is being processed.
        SendKey(menu, Qt::Key_A, Qt::ControlModifier);
        // Read before the next Escape, which goes to the menu itself.
        menuDepois = menu->isVisible();
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(menuDepois);
    const std::vector<TVisor> esperado = {
        {"PASSE O PRODUTO", "", "", ""},
        {"ARROZ TIPO 1 5KG", "3 x 24,90", "74,70", ""},
        {"BANANA PRATA KG", "3,000 x 6,99", "20,97", ""},
    };
    EXPECT_EQ(vistos, esperado);
    // No message box is expected, so each one is reported as its own failure with its title and
    // text.
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << c.titulo << ": " << c.texto;
}

}  // namespace
