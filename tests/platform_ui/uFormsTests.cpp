// The Qt side of the platform: input lock, key preview, modal run and close
// permission, and the application-wide error handler.

#include "platform/uDialogs.h"
#include "platform/uInputLock.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplication.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uForms.h"
#include "platform/ui/uProgressDialog.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <vector>

namespace {

// A form with one edit and one button, shown and active.
struct TEditForm {
    TForm form;
    // The form is the parent of both controls and deletes them, so these pointers are valid as
    // long as the form is.
    QLineEdit* edit;
    QPushButton* button;
    TEditForm()
    {
        auto* layout = new QVBoxLayout(&form);
        edit = new QLineEdit(&form);
        button = new QPushButton("OK", &form);
        layout->addWidget(edit);
        layout->addWidget(button);
        ShowAndActivate(&form);
        // Focus is asked for after the window is active, so that the first typed key already
        // reaches the edit.
        edit->setFocus();
    }
};

// Records each message and answers mrOk at once, so that no real box opens and blocks a test
// waiting for the operator.
class TRecordingDialogs : public IOperatorDialogs {
public:
    struct TCall {
        std::string text, caption;
        TMsgDlgType type;
    };
    std::vector<TCall> calls;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        calls.push_back({text, caption, type});
        return mrOk;
    }
};

class InputLock : public TQtTest {};

TEST_F(InputLock, SwallowsKeysAndClicksWhileLocked)
{
    TEditForm f;
    int clicks = 0;
    QObject::connect(f.button, &QPushButton::clicked, [&] { ++clicks; });
    SetInputLocked(true);
    TypeText(f.edit, "12");
    // A click needs both halves, so press and release are both sent under the lock.
    MousePress(f.button);
    MouseRelease(f.button);
    EXPECT_EQ(f.edit->text(), "");
    EXPECT_EQ(clicks, 0);

    SetInputLocked(false);
    TypeText(f.edit, "34");
    MousePress(f.button);
    MouseRelease(f.button);
    // The text is "34" and not "1234": keys typed under the lock are dropped, not held back until
    // it ends.
    EXPECT_EQ(f.edit->text(), "34");
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputLock, FlushDropsQueuedInputButNotOtherEvents)
{
    TEditForm f;
    // Posting puts the key in the event queue, where it waits for the loop; Qt takes ownership of
    // the event. SendKey would not do here, as the flush needs something still queued.
    QApplication::postEvent(f.edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
    bool otherRan = false;
    QMetaObject::invokeMethod(
        &f.form, [&] { otherRan = true; }, Qt::QueuedConnection);
    // Must come before ProcessEvents, which would deliver the queued 7. The lambda waits in the
    // same queue, so the flush has to pick by kind of event and not empty the queue.
    FlushInput();
    ProcessEvents();
    EXPECT_EQ(f.edit->text(), "");
    EXPECT_TRUE(otherRan);
    // Input after the flush arrives normally.
    QApplication::postEvent(f.edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, "8"));
    ProcessEvents();
    EXPECT_EQ(f.edit->text(), "8");
}

class KeyPreview : public TQtTest {};

TEST_F(KeyPreview, FormSeesKeysBeforeTheControlAndMayConsumeOrChangeThem)
{
    TEditForm f;
    std::vector<int> seen;
    // The key comes by reference: setting it to 0 consumes it, and the control does not get it.
    f.form.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
        seen.push_back(key);
        if (key == Qt::Key_F4) key = 0;
    };
    // A null QChar consumes the character and any other value replaces it, so "1xa" arrives in the
    // edit as "1A".
    f.form.OnKeyPress = [&](QChar& c) {
        if (c == 'x') c = QChar();  // consumed
        else if (c == 'a')
            c = QChar('A');  // changed
    };
    SendKey(f.edit, Qt::Key_F4);
    TypeText(f.edit, "1xa");
    EXPECT_EQ(f.edit->text(), "1A");
    // F4 and the three typed characters: OnKeyDown is called for character keys too, before
    // OnKeyPress decides on their text.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], Qt::Key_F4);

    // Both handlers stay assigned, yet the x that was consumed above now gets through, as the form
    // no longer looks at keys first.
    f.form.SetKeyPreview(false);
    TypeText(f.edit, "x");
    EXPECT_EQ(f.edit->text(), "1Ax");
}

TEST_F(KeyPreview, FormSeesKeyReleasesAndMayConsumeThem)
{
    TEditForm f;
    std::vector<int> soltas;
    int soltasNaEdicao = 0;
    f.form.OnKeyUp = [&](int& key, Qt::KeyboardModifiers) {
        soltas.push_back(key);
        if (key == Qt::Key_F5) key = 0;
    };
    // Counts the releases that get as far as the edit; returning false lets each one go on to it.
    struct TContaSoltas : QObject {
        int& n;
        explicit TContaSoltas(int& c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyRelease) ++n;
            return false;
        }
    } filtro(soltasNaEdicao);
    f.edit->installEventFilter(&filtro);
    SendKey(f.edit, Qt::Key_F5);
    SendKey(f.edit, Qt::Key_F6);
    // An auto-repeated release is not the end of a key press.
    QKeyEvent repetida(QEvent::KeyRelease, Qt::Key_F7, Qt::NoModifier, QString(), true);
    // The repeat is not reported to OnKeyUp but is passed on to the edit, hence two keys in soltas
    // and a count of two made of F6 and F7.
    QApplication::sendEvent(f.edit, &repetida);
    EXPECT_EQ(soltas, (std::vector<int>{Qt::Key_F5, Qt::Key_F6}));
    EXPECT_EQ(soltasNaEdicao, 2) << "F6 and the repeat reach the edit, the consumed F5 does not";
    f.edit->removeEventFilter(&filtro);
}

TEST_F(KeyPreview, EscapeAndEnterDoNotCloseTheFormByThemselves)
{
    TForm form;
    auto* edit = new QLineEdit(&form);
    auto* ok = new QPushButton("OK", &form);
    // With a default button a plain QDialog would be accepted by Enter and rejected by Escape,
    // which is what the form has to prevent.
    ok->setDefault(true);
    (void)edit;
    // Has to be set up before ShowModal, which does not return until the form has a result.
    WhenModal([&](QWidget*) {
        edit->setFocus();
        SendKey(edit, Qt::Key_Return);
        SendKey(edit, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        // The explicit result is what ends the modal run, and ShowModal returns it.
        form.SetModalResult(mrYes);
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
}

// A dialog filled by keys: Enter walks the boxes in tab order, skipping
// what cannot take the focus, and ends on the default button, which a
// further Enter presses; the form's own handlers still see Enter first.
TEST_F(KeyPreview, EnterWalksTheBoxesAndEndsOnTheDefaultButton)
{
    TForm form;
    auto* layout = new QVBoxLayout(&form);
    auto* numero = new QLineEdit(&form);
    auto* oculta = new QLineEdit(&form);
    auto* desligada = new QLineEdit(&form);
    auto* lista = new QComboBox(&form);
    auto* marca = new QCheckBox("Todos", &form);
    auto* leitura = new QLineEdit(&form);
    auto* texto = new QLineEdit(&form);
    auto* cancelar = new QPushButton("Cancelar", &form);
    auto* ok = new QPushButton("OK", &form);
    for (QWidget* w :
         std::initializer_list<QWidget*>{numero, oculta, desligada, lista, marca, leitura, texto, cancelar, ok})
        layout->addWidget(w);
    lista->addItems({"um", "dois"});
    oculta->hide();
    desligada->setEnabled(false);
    leitura->setReadOnly(true);
    // Names the button on which the walk ends. Cancelar comes before it in tab order and can take
    // the focus, yet the walk passes it by.
    form.SetEnterMudaDeCaixa(ok);
    int oks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    ShowAndActivate(&form);
    numero->setFocus();
    // Some text is needed to see whether arriving by Enter selects the content.
    texto->setText("antigo");

    std::vector<QWidget*> focos;
    QString selecionado;
    for (int i = 0; i < 4; ++i) {
        // No target is named because the focus moves on each round: from numero to lista, marca,
        // texto and then ok, passing over the hidden, disabled and read-only boxes.
        SendKey(nullptr, Qt::Key_Return);
        focos.push_back(QApplication::focusWidget());
        // Read while texto has the focus, since the next Enter moves on.
        if (focos.back() == texto) selecionado = texto->selectedText();
    }
    EXPECT_EQ(focos, (std::vector<QWidget*>{lista, marca, texto, ok}));
    EXPECT_EQ(selecionado, "antigo") << "a box reached by Enter is selected, as by Tab";
    EXPECT_EQ(oks, 0) << "the walk stops on the button";
    SendKey(nullptr, Qt::Key_Return);
    EXPECT_EQ(oks, 1) << "the focused default button takes Enter";

    // A handler that takes Enter keeps it.
    numero->setFocus();
    // Enter reaches OnKeyPress as a carriage return. The handler runs before the walk, so
    // consuming the character keeps the focus on numero.
    form.OnKeyPress = [](QChar& c) {
        if (c == '\r') c = QChar();
    };
    SendKey(nullptr, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), numero);
}

// A digits-only box refuses any other character aloud and counts it; digits,
// editing keys and the walk are untouched.
TEST_F(KeyPreview, ADigitsOnlyBoxRefusesOtherCharactersVisibly)
{
    TForm form;
    auto* layout = new QVBoxLayout(&form);
    auto* numero = new QLineEdit(&form);
    auto* texto = new QLineEdit(&form);
    layout->addWidget(numero);
    layout->addWidget(texto);
    form.SoDigitos(numero);
    // Without a final button Enter still walks from box to box.
    form.SetEnterMudaDeCaixa(nullptr);
    ShowAndActivate(&form);
    numero->setFocus();
    TypeText(nullptr, "1a2 -");
    EXPECT_EQ(numero->text(), "12");
    // The letter a, the space and the hyphen are refused, while 1 and 2 go in. Backspace and Enter
    // below do not raise the count, which is still 3 at the end.
    EXPECT_EQ(form.TeclasRecusadas(), 3);
    EXPECT_EQ(QToolTip::text().toStdString(), "Somente números");
    SendKey(nullptr, Qt::Key_Backspace);
    EXPECT_EQ(numero->text(), "1");
    SendKey(nullptr, Qt::Key_Return);
    TypeText(nullptr, "ab");
    EXPECT_EQ(texto->text(), "ab") << "other boxes take letters";
    EXPECT_EQ(form.TeclasRecusadas(), 3);
}

class ModalForm : public TQtTest {};

TEST_F(ModalForm, ClosesOnlyWhenItsOwnerAllows)
{
    TForm form;
    bool allow = false;
    int asked = 0;
    form.OnCloseQuery = [&] {
        ++asked;
        return allow;
    };
    WhenModal([&](QWidget*) {
        // Setting a result asks OnCloseQuery just as the close box does. When refused, the result
        // goes back to mrNone, so the form stays open and no stale mrOk is left behind.
        form.SetModalResult(mrOk);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ModalResult(), mrNone);
        form.close();  // the window's close box
        EXPECT_TRUE(form.isVisible());
        allow = true;
        form.close();
    });
    // The close that was allowed came from the window itself and so counts as a cancel. The three
    // questions are the refused result, the refused close and the allowed one.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 3);
}

// Without a window manager nobody hands the keyboard back when a window
// closes: the program gives it to the window the operator goes on with, the
// modal one under the closed one, or the main window when none is left.
TEST_F(ModalForm, TheKeyboardGoesBackToTheWindowUnderAClosedOne)
{
    TForm principal;
    ShowAndActivate(&principal);
    TForm menu;
    TForm tela;
    QWindow* ativaDepoisDaTela = nullptr;
    WhenModal([&](QWidget*) {
        // Set up while menu is already running modally, so that it acts on tela, the next modal
        // form.
        WhenModal([&](QWidget*) { tela.SetModalResult(mrOk); });
        tela.ShowModal();
        // Activation travels through the event loop, so the focus window is read after events have
        // run, and before menu closes in its turn.
        ProcessEvents(50);
        ativaDepoisDaTela = QGuiApplication::focusWindow();
        menu.SetModalResult(mrOk);
    });
    menu.ShowModal();
    ProcessEvents(50);
    // Without a window handle the comparison below could pass with null on both sides.
    ASSERT_TRUE(menu.windowHandle());
    EXPECT_EQ(ativaDepoisDaTela, menu.windowHandle()) << "the menu under the closed screen takes the keys";
    EXPECT_EQ(QGuiApplication::focusWindow(), principal.windowHandle()) << "then the main window";
}

class ApplicationErrors : public TQtTest {
protected:
    // Shared with the installed dialogs, so the recorded calls can still be read here.
    std::shared_ptr<TRecordingDialogs> dialogs = std::make_shared<TRecordingDialogs>();
    void SetUp() override
    {
        TQtTest::SetUp();
        SetOperatorDialogs(dialogs);
    }
    void TearDown() override
    {
        SetOperatorDialogs(nullptr);
        // The cleanups capture locals of the test by reference; left registered, they would be
        // called on variables that no longer exist.
        ClearApplicationErrorCleanups();
        TQtTest::TearDown();
    }
};

TEST_F(ApplicationErrors, EventHandlerErrorRunsCleanupsThenShowsTheMessage)
{
    std::vector<std::string> order;
    AddApplicationErrorCleanup([&] {
        order.push_back("lock");
        SetInputLocked(false);
    });
    AddApplicationErrorCleanup([&] {
        order.push_back("splash");
        // A cleanup that throws does not stop the ones after it, and its own message is not shown:
        // the single recorded call carries "Caixa fechado".
        throw Exception("falhou");
    });
    AddApplicationErrorCleanup([&] { order.push_back("after"); });
    TEditForm f;
    QObject::connect(f.button, &QPushButton::clicked, [&] {
        order.push_back("click");
        // Locks the input just before failing, as a handler caught halfway through its work would;
        // the first cleanup has to release it, or the operator could not go on.
        SetInputLocked(true);
        throw Exception("Caixa fechado");
    });
    // The handler raises while the event loop delivers the operator's key.
    f.button->setFocus();
    // Space on the focused button clicks it, so the exception rises inside Qt's event delivery and
    // has to be caught there, before it can unwind through Qt.
    SendKey(f.button, Qt::Key_Space);
    ASSERT_EQ(order, (std::vector<std::string>{"click", "lock", "splash", "after"}));
    EXPECT_FALSE(IsInputLocked());
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].text, "Caixa fechado");
    EXPECT_EQ(dialogs->calls[0].caption, "..:ERRO:..");
    EXPECT_EQ(dialogs->calls[0].type, mtError);
}

TEST_F(ApplicationErrors, SilentAbortShowsNothing)
{
    int cleaned = 0;
    AddApplicationErrorCleanup([&] { ++cleaned; });
    HandleApplicationException(std::make_exception_ptr(EAbort()));
    // An error from outside the Exception family is reported as well, with the text of its what().
    // Of the two calls this one gives the message, and the cleanup runs once in all.
    HandleApplicationException(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(cleaned, 1);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].text, "boom");
}

class ProgressDialog : public TQtTest {};

TEST_F(ProgressDialog, ReportsTheOperatorsCancel)
{
    TProgressDialog progress;
    // Returns true with no window open, so a caller that stops on false is not stopped by a
    // progress that has not started.
    EXPECT_TRUE(progress.Step(1, "antes de começar"));  // before Start: silent
    progress.Start("Enviando vendas", 3);
    EXPECT_TRUE(progress.Step(1, "Venda 1 de 3"));
    // The window is looked up as the active modal widget, which also proves that Start made it
    // modal.
    auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), QString::fromUtf8("Venda 1 de 3"));
    EXPECT_EQ(dialog->value(), 1);
    dialog->cancel();
    // The cancel is not signalled to the caller by itself: it shows as false from the next Step,
    // so a long task must check every return value to stop.
    EXPECT_FALSE(progress.Step(2, "Venda 2 de 3"));
    progress.Finish();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
