// The delivery address driven by key presses: a city picked from the back
// office's cities brings its state, Voltar keeps the address the sale had,
// and confirming empty boxes clears it.

#include "shell/ui/uSmartEdit.h"

#include "screens/orders/uControllerEntrega.h"
#include "screens/orders/uViewEntrega.h"

#include "tests/screens/uDialogosVendaFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class Entrega : public TDialogosVendaTest {
protected:
    static std::string Endereco(const TVenda& v)
    {
        // The city code is always written as a number, so an address with nothing in it reads
        // "||||0|" and not just separators.
        return v.ENTREGA_LOGRADOURO + "|" + v.ENTREGA_NUMERO + "|" + v.ENTREGA_COMPLEMENTO + "|" + v.ENTREGA_BAIRRO +
               "|" + std::to_string(v.ENTREGA_CIDCOD) + "|" + v.ENTREGA_UF;
    }
    static void Preencher(TVenda& v)
    {
        v.ENTREGA_LOGRADOURO = "RUA VELHA";
        v.ENTREGA_NUMERO = "1";
        v.ENTREGA_COMPLEMENTO = "FUNDOS";
        v.ENTREGA_BAIRRO = "CENTRO";
        v.ENTREGA_CIDCOD = 2;
        v.ENTREGA_UF = "SP";
    }
    static void Digitar(const char* texto)
    {
        // No target widget is named, so the text goes wherever the focus is. Successive calls fill
        // the boxes in order only because Enter moves on to the next one.
        TypeText(nullptr, QString::fromUtf8(texto));
        SendKey(nullptr, Qt::Key_Return);
    }
};

TEST_F(Entrega, AChosenCityBringsItsStateAndEnterWalksToConfirm)
{
    TVenda venda;
    // The sale starts with an address so that empty boxes on opening prove that the old one is not
    // loaded into the screen.
    Preencher(venda);
    std::string titulo, ufAntes, ufEscolhida, ufDigitando, cidadeEscolhida;
    bool vaziaAoAbrir = false;
    // The script is armed first because the controller's constructor shows the screen and returns
    // after it closes; the results are therefore ready right after the controller is built.
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewEntrega*>(modal);
        ASSERT_NE(v, nullptr);
        ShowAndActivate(v);
        titulo = v->windowTitle().toStdString();
        vaziaAoAbrir = v->edtLogradouro->Text().empty() && v->GetCidCod() == 0;
        ufAntes = v->GetUF();
        Digitar("Rua das Flores");
        Digitar("100");
        Digitar("apto 12");
        Digitar("Jardim");
        // Typing a city opens the list; Enter picks it, the next one moves on.
        TypeText(nullptr, "rio");
        // "rio" finds RIO DE JANEIRO, city 3 in the seeded table. Picking it sets the state to RJ,
        // and both the code and the state end up in the sale.
        SendKey(nullptr, Qt::Key_Return);
        cidadeEscolhida = v->edtCidade->Text();
        ufEscolhida = v->GetUF();
        ShowAndActivate(v);
        SaveScreenshot(v, "endereco-entrega");
        // With the city already picked, this Enter moves the focus to the button and the next one
        // confirms.
        SendKey(nullptr, Qt::Key_Return);
        EXPECT_TRUE(v->btnConfirmar->hasFocus());
        SendKey(nullptr, Qt::Key_Return);
    });
    TControllerEntrega entrega(&venda);
    EXPECT_EQ(titulo, "Endereço de entrega");
    EXPECT_TRUE(vaziaAoAbrir) << "an address already on the sale is not shown";
    EXPECT_EQ(ufAntes, "");
    EXPECT_EQ(cidadeEscolhida, "RIO DE JANEIRO");
    EXPECT_EQ(ufEscolhida, "RJ");
    EXPECT_EQ(Endereco(venda), "Rua das Flores|100|apto 12|Jardim|3|RJ");
    EXPECT_TRUE(caixas->Caixas.empty()) << testing::PrintToString(Caixas());
}

TEST_F(Entrega, VoltarKeepsTheOldAddressAndEmptyBoxesClearIt)
{
    TVenda venda;
    Preencher(venda);
    bool abertaDepoisDeFechar = false;
    std::string ufDepoisDeDigitar;
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewEntrega*>(modal);
        ASSERT_NE(v, nullptr);
        Digitar("Outra rua");
        // A plain close request must leave the screen visible. Escape then ends it, and the text
        // typed above must not reach the sale.
        v->close();
        abertaDepoisDeFechar = v->isVisible();
        SendKey(nullptr, Qt::Key_Escape);
    });
    {
        // The controller is confined to a block so that it is gone before the next script is armed
        // and a second one is opened on the same sale.
        TControllerEntrega entrega(&venda);
    }
    EXPECT_TRUE(abertaDepoisDeFechar) << "only its own buttons close the screen";
    EXPECT_EQ(Endereco(venda), "RUA VELHA|1|FUNDOS|CENTRO|2|SP");

    // A city typed over after choosing one loses its state.
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewEntrega*>(modal);
        ASSERT_NE(v, nullptr);
        v->edtCidade->SetFocus();
        TypeText(nullptr, "camp");
        SendKey(nullptr, Qt::Key_Return);
        // "camp" picks CAMPINAS with its state; one more character means the text no longer stands
        // for the chosen city, so the state must go blank.
        TypeText(nullptr, "X");
        ufDepoisDeDigitar = v->GetUF();
        // The city is the only box filled in this run, so clearing it leaves them all empty.
        // Confirming then overwrites RUA VELHA and the rest with blanks and sets the city code to
        // 0.
        v->edtCidade->Clear();
        v->btnConfirmar->click();
    });
    {
        TControllerEntrega entrega(&venda);
    }
    EXPECT_EQ(ufDepoisDeDigitar, "");
    EXPECT_EQ(Endereco(venda), "||||0|") << "confirming empty boxes clears the address";
}

}  // namespace
