// The password dialog on the offscreen platform, driven by real key presses:
// the masked box, Enter with a wrong and a right password, a close request
// that is refused, and Escape on either controller.

#include "platform/uDialogs.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uDBCommand.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLUsuario.h"
#include "sale/uModelUsuario.h"

#include "screens/uControllerChamaSupervisor.h"
#include "screens/uControllerLogin.h"
#include "screens/uViewLogin.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/core/uUsuarioTeste.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QLineEdit>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the operator's dialogs: each message box is recorded and answered with mrOk at
// once. A real box would open over the login and wait for a click that nobody gives in a test.
class TCaixasGravadas : public IOperatorDialogs {
public:
    struct TCaixa {
        std::string texto, titulo;
        TMsgDlgType tipo;
    };
    std::vector<TCaixa> caixas;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        caixas.push_back({text, caption, type});
        return mrOk;
    }
};

// Runs both controllers against one known user. The dialogs and the terminated flag are shared by
// the whole process, so they are set before each test and put back after it. Otherwise the Escape
// test would leave the application marked as ended for the next one.
class ViewLogin : public TQtTest {
protected:
    void SetUp() override
    {
        TQtTest::SetUp();
        ResetApplicationTerminated();
        // The fixture keeps its own shared pointer to the recorder, so the tests can still read
        // the boxes after the controllers have finished.
        SetOperatorDialogs(caixas);
        // The tests type this user as two digits of code followed by the password: 05abc123 is
        // code 5 with abc123.
        InserirUsuarioTeste(db.BackOffice(), 5, "CAIXA5", "Maria Caixa", false, "abc123");
    }
    void TearDown() override
    {
        SetOperatorDialogs(nullptr);
        ResetApplicationTerminated();
        TQtTest::TearDown();
    }

    TGlobaisFixture globais;
    TTestDatabases db;
    std::shared_ptr<TCaixasGravadas> caixas = std::make_shared<TCaixasGravadas>();
};

TEST_F(ViewLogin, WrongPasswordShowsTheErrorAndKeepsTheDialogUntilTheRightOne)
{
    std::string titulo, mascara, depoisDoErro, screenshot;
    bool abertaDepoisDoErro = false, abertaDepoisDeFechar = false;
    size_t caixasDepoisDoErro = 0;
    // Must be armed before the controller is built, because the constructor runs the dialog and
    // returns once it has ended. What the dialog showed is copied into locals, to be checked
    // afterwards.
    WhenModal([&](QWidget* modal) {
        auto* v = qobject_cast<TfViewLogin*>(modal);
        // A failed ASSERT leaves just this lambda, not the test.
        ASSERT_NE(v, nullptr);
        titulo = v->windowTitle().toStdString();
        TypeText(v->edtCodSenha, "05errada");
        SendKey(v->edtCodSenha, Qt::Key_Return);
        ProcessEvents();
        caixasDepoisDoErro = caixas->caixas.size();
        depoisDoErro = v->edtCodSenha->text().toStdString();
        abertaDepoisDoErro = v->isVisible();

        // The box is empty again here, so the refused close is tried with nothing typed.
        v->close();
        ProcessEvents();
        abertaDepoisDeFechar = v->isVisible();

        TypeText(v->edtCodSenha, "05abc123");
        // displayText gives what the operator sees, while text() would give the password itself.
        // The eight characters of 05abc123 give eight asterisks.
        mascara = v->edtCodSenha->displayText().toStdString();
        screenshot = SaveScreenshot(v, "login");
        SendKey(v->edtCodSenha, Qt::Key_Return);
    });
    TControllerLogin login(CriarViewLoginPadrao, &db.Local(), &db.BackOffice());

    EXPECT_EQ(titulo, "Login");
    EXPECT_EQ(caixasDepoisDoErro, 1u);
    ASSERT_FALSE(caixas->caixas.empty());
    EXPECT_EQ(caixas->caixas[0].texto, "Usuário ou senha inválidos");
    EXPECT_EQ(caixas->caixas[0].titulo, "ERRO");
    EXPECT_EQ(caixas->caixas[0].tipo, mtError);
    EXPECT_EQ(depoisDoErro, "");
    EXPECT_TRUE(abertaDepoisDoErro);
    EXPECT_TRUE(abertaDepoisDeFechar) << "only the controller may close the dialog";
    EXPECT_EQ(mascara, "********");
    EXPECT_FALSE(screenshot.empty());
    ASSERT_TRUE(usuarioLogado);
    EXPECT_EQ(usuarioLogado->USUOPID, "CAIXA5");
    // Still the one box from the wrong password: neither the refused close nor the accepted login
    // added another.
    EXPECT_EQ(caixas->caixas.size(), 1u);
    EXPECT_FALSE(ApplicationTerminated());
}

TEST_F(ViewLogin, EscapeEndsTheStartUpButOnlyGivesUpAnAuthorisation)
{
    WhenModal([](QWidget* modal) { SendKey(modal, Qt::Key_Escape); });
    {
        // The inner scope ends the authorisation before the login starts. Its Escape yields no
        // user and leaves the application running, whereas the same key at login ends it.
        TControllerChamaSupervisor chama(CriarViewLoginPadrao, &db.Local(), &db.BackOffice());
        EXPECT_EQ(chama.GetUsuario(), nullptr);
    }
    EXPECT_FALSE(ApplicationTerminated());

    WhenModal([](QWidget* modal) { SendKey(modal, Qt::Key_Escape); });
    TControllerLogin login(CriarViewLoginPadrao, &db.Local(), &db.BackOffice());
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_FALSE(usuarioLogado);
    EXPECT_TRUE(caixas->caixas.empty());
}

}  // namespace
