// The consumer's document and name, driven by key presses: documents of
// each kind accepted or refused as typed, the name's length and case, and
// the close button and Escape.

#include "shell/ui/uSmartEdit.h"

#include "screens/sale/uTelaNomeCpf.h"

#include "tests/screens/uDialogosVendaFixture.h"

#include <QLineEdit>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Fixture that routes operator message boxes to a recorder, so a test can check which warnings the
// dialog raised. Setup runs the base first, and teardown undoes the steps in reverse.
class TelaNomeCpf : public TQtTest {
protected:
    void SetUp() override
    {
        TQtTest::SetUp();
        SetOperatorDialogs(caixas);
    }
    void TearDown() override
    {
        // Unhooks this test's recorder before the base teardown, so it does not stay installed for
        // the next test.
        SetOperatorDialogs(nullptr);
        TQtTest::TearDown();
    }
    std::shared_ptr<TCaixasRoteiro> caixas = std::make_shared<TCaixasRoteiro>();
};

struct TCasoDocumento {
    const char* documento;
    // Drives all the expectations for a case: the OK flag, where the focus lands, the modal result
    // and whether a warning is recorded.
    bool aceito;
};

// Enter on the document checks it and moves to the name; Enter on the name
// confirms. A wrong document keeps the dialog on it.
TEST_F(TelaNomeCpf, EnterAcceptsOnlyAnEmptyDocumentOrValidCheckDigitsOfElevenOrFourteen)
{
    const TCasoDocumento casos[] = {
        {"", true},
        {"123.456.789-09", true},
        {"12345678909", true},
        {"11.222.333/0001-81", true},
        {"123.456.789-00", false},  // wrong check digit
        {"11.222.333/0001-82", false},
        {"1234567890", false},    // ten digits
        {"123456789012", false},  // twelve
    };
    for (const auto& c : casos) {
        // The recorder outlives each pass of the loop; without clearing, a second refused document
        // would find two boxes and fail the count of one.
        caixas->Caixas.clear();
        TfTelaNomeCpf tela;
        bool abertaDepoisDoEnter = false, noNome = false, escapeFechou = false;
        // Registered before ShowModal, which returns only once the dialog closes. Both branches
        // therefore end with a key meant to close it.
        WhenModal([&](QWidget*) {
            ShowAndActivate(&tela);
            TypeText(tela.edtCLICGC->Edit(), QString::fromUtf8(c.documento));
            SendKey(tela.edtCLICGC->Edit(), Qt::Key_Return);
            // Sampled before the next key, because a later Return or Escape closes the dialog and
            // would hide what the first Enter did.
            abertaDepoisDoEnter = tela.isVisible();
            noNome = tela.edtCLINOME->Edit()->hasFocus();
            if (noNome) {
                TypeText(nullptr, "ana");
                SendKey(nullptr, Qt::Key_Return);
            } else if (abertaDepoisDoEnter) {
                SendKey(tela.edtCLICGC->Edit(), Qt::Key_Escape);
                escapeFechou = !tela.isVisible();
            }
        });
        const TModalResult r = tela.ShowModal();
        EXPECT_EQ(tela.OK, c.aceito) << c.documento;
        EXPECT_TRUE(abertaDepoisDoEnter) << c.documento;
        EXPECT_EQ(noNome, c.aceito) << c.documento;
        EXPECT_EQ(r, c.aceito ? mrOk : mrCancel) << c.documento;
        if (c.aceito) {
            EXPECT_TRUE(caixas->Caixas.empty()) << c.documento;
            EXPECT_EQ(tela.edtCLICGC->Text(), c.documento) << "kept as typed, punctuation included";
            EXPECT_EQ(tela.edtCLINOME->Text(), "ANA");
        } else {
            EXPECT_TRUE(escapeFechou) << c.documento;
            // ASSERT rather than EXPECT, since the next line indexes the first box; a failure here
            // also skips the remaining cases.
            ASSERT_EQ(caixas->Caixas.size(), 1u) << c.documento;
            EXPECT_EQ(caixas->Caixas[0].texto, "CPF/CNPJ Inválido");
        }
    }
}

TEST_F(TelaNomeCpf, TheNameIsCutAtThirtyInCapitalsAndOnlyTheKeysClose)
{
    TfTelaNomeCpf tela;
    EXPECT_FALSE(tela.OK);
    EXPECT_FALSE(tela.wCANCLOSE);
    std::string nome, titulo;
    bool abertaDepoisDeFechar = false;
    WhenModal([&](QWidget*) {
        titulo = tela.windowTitle().toStdString();
        TypeText(tela.edtCLICGC->Edit(), "123.456.789-09");
        tela.edtCLINOME->SetFocus();
        TypeText(tela.edtCLINOME->Edit(), QString::fromUtf8("maria conceição da silva e souza neta"));
        // Read back while the dialog is still open, before any closing key.
        nome = tela.edtCLINOME->Text();
        ShowAndActivate(&tela);
        SaveScreenshot(&tela, "nome-cpf");
        tela.close();
        abertaDepoisDeFechar = tela.isVisible();
        // The close request above must leave the dialog open, so Escape is what ends ShowModal.
        SendKey(tela.edtCLINOME->Edit(), Qt::Key_Escape);
    });
    EXPECT_EQ(tela.ShowModal(), mrCancel);
    EXPECT_EQ(titulo, "Nome e CPF");
    // Thirty characters counting spaces, not bytes: Ç and Ã take two bytes each in UTF-8, so the
    // string holds 32 bytes. The cut falls inside "souza".
    EXPECT_EQ(nome, "MARIA CONCEIÇÃO DA SILVA E SOU");
    EXPECT_TRUE(abertaDepoisDeFechar) << "the window's close button does nothing";
    EXPECT_FALSE(tela.OK) << "Escape returns unconfirmed";
    EXPECT_TRUE(caixas->Caixas.empty());
}

}  // namespace
