// The wait window, the operator dialogs shown in the message window, and
// the application-wide handler that frees the terminal before it shows an
// error.

#include "platform/uInputLock.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "shell/uTeclado.h"
#include "shell/ui/uDialogosOperador.h"
#include "shell/ui/uKivoSatUtils.h"
#include "shell/ui/uViewMensagemForm.h"
#include "shell/ui/uViewSplash.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The code under test reaches the terminal lock, the wait window and the dialog hooks through
// globals, so the fixture installs a lock of its own before each test and takes down the
// process-wide state afterwards. The base SetUp runs first and the base TearDown last.
class KivoSatUtils : public TQtTest {
protected:
    TTeclado lock;
    TTeclado* saved = nullptr;
    void SetUp() override
    {
        TQtTest::SetUp();
        // The previous pointer has to be kept before it is overwritten: lock dies with the
        // fixture, and leaving Teclado on it would hand the next user a dead object.
        saved = Teclado;
        Teclado = &lock;
    }
    void TearDown() override
    {
        // The wait window is a global that outlives a test, and a test may end with it still on
        // screen, as the one about the refused close does.
        TKIVOSatUtils::FecharSplash();
        SetOperatorDialogs(nullptr);
        SetOperatorProgress(nullptr);
        ClearApplicationErrorCleanups();
        Teclado = saved;
        TQtTest::TearDown();
    }
};

TEST_F(KivoSatUtils, FecharSplashBeforeAnySplashOnlyFlushesInput)
{
    // As at start-up: no wait window has been shown yet.
    delete fViewSplash;
    // Deleting through a global pointer does not clear it by itself, so this pins that null really
    // means "no window yet" before the test goes on.
    ASSERT_EQ(fViewSplash, nullptr);
    QLineEdit edit;
    ShowAndActivate(&edit);
    // Posted rather than sent, so the key is still waiting in the queue when FecharSplash runs.
    // The edit staying empty after ProcessEvents then proves that the pending key was thrown away
    // and not just delayed.
    QApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
    EXPECT_NO_THROW(TKIVOSatUtils::FecharSplash());
    ProcessEvents();
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(fViewSplash, nullptr);
}

TEST_F(KivoSatUtils, WaitWindowShowsTheMessageAndRefusesTheOperatorsClose)
{
    TKIVOSatUtils::MostraSplash("Carregando vendas pendentes...");
    ASSERT_NE(fViewSplash, nullptr);
    TfViewSplash* primeira = fViewSplash;
    EXPECT_TRUE(fViewSplash->isVisible());
    EXPECT_FALSE(fViewSplash->isModal());
    EXPECT_EQ(fViewSplash->lbmsg->text(), "Carregando vendas pendentes...");
    // The design's width, or the screen's where that is narrower.
    const int largura = std::min(1136, QGuiApplication::primaryScreen()->availableGeometry().width());
    // On a screen 1920 wide the expected width is 1136, on one 800 wide it is 800; the height is
    // 212 in both cases.
    EXPECT_EQ(fViewSplash->size(), QSize(largura, 212));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(fViewSplash->frameGeometry()));

    // Alt+F4 and the system menu end up as a close request.
    fViewSplash->close();
    SendKey(fViewSplash, Qt::Key_Escape);
    EXPECT_TRUE(fViewSplash->isVisible());

    TKIVOSatUtils::FecharSplash();
    EXPECT_FALSE(fViewSplash->isVisible());

    // Reused, and again closed only by the program.
    TKIVOSatUtils::MostraSplash("Falha de comunicação, nova tentativa em 5 segundos");
    EXPECT_EQ(fViewSplash, primeira);
    EXPECT_TRUE(fViewSplash->isVisible());
    SaveScreenshot(fViewSplash, "ViewSplash");
    // FecharSplash has hidden the window once by now, so this second refusal shows that the
    // permission to close does not carry over to the next showing.
    fViewSplash->close();
    EXPECT_TRUE(fViewSplash->isVisible());
}

TEST_F(KivoSatUtils, OperatorQuestionsAreAskedInTheMessageWindow)
{
    InstalaDialogosOperador();
    struct TCaso {
        TMsgDlgButtons botoes;
        TMsgDlgBtn padrao;
        int tecla;
        TModalResult esperado;
        const char* pagina;
    };
    // Return gives the default button, so Yes/No with mbNo yields mrNo. The row with Key_2 keeps
    // mbYes as default and still expects mrNo, which shows that a digit picks its button whatever
    // the default is.
    const TCaso casos[] = {
        {mbOK, mbOK, Qt::Key_Return, mrOk, "tsOK"},
        {mbYesNo, mbNo, Qt::Key_Return, mrNo, "tsSim_Nao"},
        {mbYesNo, mbYes, Qt::Key_Return, mrYes, "tsSim_Nao"},
        {mbYesNo, mbYes, Qt::Key_2, mrNo, "tsSim_Nao"},
        {mbYes | mbNo | mbRetry, mbRetry, Qt::Key_Return, mrRetry, "tsSIM_NAO_REIMPRIMIR"},
    };
    for (const auto& c : casos) {
        std::string pagina;
        // Each question starts with the terminal locked; the check inside the callback requires it
        // to be free by then, or the operator could not answer.
        lock.Bloquear();
        // Registered before ShowMessageBox, because that call returns only once the dialog has
        // been answered. A failing ASSERT in here leaves just the lambda, not the test.
        WhenModal([&](QWidget* w) {
            auto* f = qobject_cast<TfViewMensagemForm*>(w);
            ASSERT_NE(f, nullptr);
            pagina = f->PaginaAtiva()->objectName().toStdString();
            EXPECT_FALSE(IsInputLocked());
            SendKey(nullptr, c.tecla);
        });
        EXPECT_EQ(ShowMessageBox("Deseja entrar no sistema sem a impressora?", "Impressora com erro", mtConfirmation,
                                 c.botoes, c.padrao),
                  c.esperado);
        EXPECT_EQ(pagina, c.pagina);
    }

    // A set the message window has no page for still gets an answer.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // Button texts keep their mnemonic ampersand, so the comparison needs "&Cancelar" with it.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "&Cancelar") b->click();
    });
    EXPECT_EQ(ShowMessageBox("Continuar?", "ATENÇÃO", mtWarning, mbOKCancel, mbOK), mrCancel);
}

TEST_F(KivoSatUtils, ReceiptQuestionAndSelfClosingNoticeUseTheMessageWindow)
{
    InstalaDialogosOperador();
    // The receipt question: the third button reprints.
    const std::pair<int, TRespostaReimprimir> teclas[] = {
        {Qt::Key_1, rrSim}, {Qt::Key_2, rrNao}, {Qt::Key_3, rrReimprimir}};
    for (const auto& [tecla, resposta] : teclas) {
        std::string pagina;
        WhenModal([&](QWidget* w) {
            auto* f = qobject_cast<TfViewMensagemForm*>(w);
            ASSERT_NE(f, nullptr);
            pagina = f->PaginaAtiva()->objectName().toStdString();
            if (resposta == rrReimprimir) SaveScreenshot(f, "pergunta-comprovantes-tef");
            SendKey(nullptr, tecla);
        });
        EXPECT_EQ(AskSimNaoReimprimir("Foi impresso corretamente os comprovantes TEF?", "ATENÇÃO"), resposta);
        EXPECT_EQ(pagina, "tsSIM_NAO_REIMPRIMIR");
    }

    // The card program's notice counts its 5 seconds down; Enter ends it
    // without waiting for them.
    std::string status, pagina, titulo;
    // The values are copied out while the notice is open, since its widgets are only looked at
    // inside the callback.
    bool informacao = false;
    WhenModal([&](QWidget* w) {
        auto* f = qobject_cast<TfViewMensagemForm*>(w);
        ASSERT_NE(f, nullptr);
        status = f->TextoStatus().toStdString();
        pagina = f->PaginaAtiva()->objectName().toStdString();
        titulo = f->windowTitle().toStdString();
        informacao = !f->imgInfo->isHidden();
        SaveScreenshot(f, "aviso-tef");
        SendKey(nullptr, Qt::Key_Return);
    });
    ShowNotice("TRANSACAO APROVADA", "ATENÇÃO", mtInformation, 5);
    EXPECT_EQ(status, "Pressione <Enter> ou aguarde 5 segundos");
    EXPECT_EQ(pagina, "tsOK");
    EXPECT_EQ(titulo, "ATENÇÃO");
    EXPECT_TRUE(informacao);
}

TEST_F(KivoSatUtils, UnhandledErrorFreesTheTerminalAndShowsTheMessage)
{
    InstalaDialogosOperador();
    TKIVOSatUtils::MostraSplash("Aguarde...");
    std::string titulo, texto;
    // Both flags start at the wrong answer, so the test also fails if the callback never runs.
    bool bloqueado = true, splash = true;
    WhenModal([&](QWidget* w) {
        auto* f = qobject_cast<TfViewMensagemForm*>(w);
        ASSERT_NE(f, nullptr);
        titulo = f->windowTitle().toStdString();
        texto = f->TextoMensagem().toStdString();
        bloqueado = IsInputLocked();
        splash = fViewSplash->isVisible();
        EXPECT_FALSE(f->imgError->isHidden());
        SendKey(nullptr, Qt::Key_1);
    });
    // An operation started by the operator's key locks the terminal and fails.
    QPushButton botao("F2");
    // The lock is taken and never released here, which leaves the error handler as the one that
    // must free it before the message appears.
    QObject::connect(&botao, &QPushButton::clicked, [&] {
        lock.Bloquear();
        throw Exception("Caixa fechado");
    });
    ShowAndActivate(&botao);
    botao.setFocus();
    // Space clicks the focused button, so the exception starts inside event delivery, as it does
    // with a real key.
    SendKey(&botao, Qt::Key_Space);
    EXPECT_EQ(titulo, "..:ERRO:..");
    EXPECT_EQ(texto, "\n\nCaixa fechado");
    EXPECT_FALSE(bloqueado);
    EXPECT_EQ(lock.GetEstado(), teDesbloqueado);
    EXPECT_FALSE(splash);
}

}  // namespace
