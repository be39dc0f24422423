/*
 * Stands in for a user at the screens: key and mouse events are built by hand and delivered
 * synchronously, while modal scripts wait on timers that are children of the application object.
 * Everything rests on QtApp(), which builds that object once per process and which the fixture
 * calls before each test. Helpers that resolve a null target need an active window, so a window is
 * normally shown through ShowAndActivate first. Teardown disarms waiting scripts, unlocks input
 * and drains events, because the application and its state outlive the single test.
 */
#include "tests/support/ui/uQtTestSupport.h"

#include "platform/uInputLock.h"
#include "platform/ui/uApplication.h"

#include "tests/support/uTestSupport.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <cstdlib>
#include <memory>

namespace {
// Filled in by QtApp() when it installs messageHandler, so messages that are not filtered still
// reach whoever handled them before.
QtMessageHandler gPreviousHandler = nullptr;

// The offscreen platform says, for every window raised or resized, that it
// cannot do so; that noise hides the messages worth reading.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (gPreviousHandler) gPreviousHandler(type, context, message);
}
}  // namespace

TApplication& QtApp()
{
    static TApplication* app = [] {
        gPreviousHandler = qInstallMessageHandler(messageHandler);
        // Must come before the constructor below, which is where Qt chooses its platform plugin. A
        // value already in the environment wins.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static because Qt keeps using argc and argv for as long as the application object lives.
        static int argc = 1;
        static char name[] = "kivo_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: widgets of static objects may outlive main().
        return new TApplication(argc, argv);
    }();
    return *app;
}

void TQtTest::SetUp() { QtApp(); }

void TQtTest::TearDown()
{
    // A script whose window never came must not act on a later test's.
    CancelModalScripts();
    SetInputLocked(false);
    ProcessEvents();
}

namespace {
QWidget* keyTarget(QWidget* target)
{
    // A modal window is preferred because it is the one that takes input while it is open. The
    // result is still null when no window is active, and SendKey then does nothing.
    if (!target)
        target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    // A window passes the key on to its focused child. Without one it takes the key itself, and a
    // target that is not a window is used as given.
    if (target && target->isWindow() && target->focusWidget()) target = target->focusWidget();
    return target;
}

QString keyText(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(0x1b));
    case Qt::Key_Backspace: return QString(QChar(0x08));
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Delete: return QString(QChar(0x7f));
    case Qt::Key_Space: return QStringLiteral(" ");
    default: break;
    }
    // Digits and letters are offsets from the first key of their range: Qt::Key_5 gives '0' + 5,
    // "5". Letters come out in lower case even with Shift among the modifiers, so a capital has to
    // be passed as explicit text.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar('a' + (key - Qt::Key_A)));
    return {};
}

int charKey(QChar c)
{
    // Qt's codes for letters equal their upper-case ASCII codes, so 'a' and 'A' both give 0x41,
    // Qt::Key_A. A character without a code here becomes Key_unknown, but TypeText still sends it
    // as the event's text.
    const ushort u = c.toUpper().unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')) return u;
    switch (u) {
    case ',': return Qt::Key_Comma;
    case '.': return Qt::Key_Period;
    case '-': return Qt::Key_Minus;
    case '+': return Qt::Key_Plus;
    case '/': return Qt::Key_Slash;
    case ' ': return Qt::Key_Space;
    case '%': return Qt::Key_Percent;
    default: return Qt::Key_unknown;
    }
}
}  // namespace

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* w = keyTarget(target);
    if (!w) return;
    // Tests for null, not empty: an empty but non-null string sends the key with no text at all.
    const QString t = text.isNull() ? keyText(key) : text;
    // The press may delete the widget, as when Enter closes a dialog; the release is then dropped.
    QPointer<QWidget> guard(w);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, t);
    QApplication::sendEvent(w, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, t);
    QApplication::sendEvent(w, &release);
}

void TypeText(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        // 'A' goes out as Key_A with Shift and the text "A". A null or window target is resolved
        // again for each character, so typing follows the focus if a key moves it.
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        SendKey(target, charKey(c), mods, QString(c));
    }
}

namespace {
void sendMouse(QWidget* target, QEvent::Type type, QPoint at)
{
    if (!target) return;
    // Qt reports the buttons held after the event, so a release carries none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // Through the window, as the window system delivers it: the window finds
    // the widget under the pointer and moves the focus the way a real click
    // does.
    QWidget* janela = target->window();
    // There is no handle until the native window exists; the event then goes straight to the
    // target in its own coordinates.
    if (QWindow* w = janela->windowHandle()) {
        // A target at (10,20) in its window, hit at (5,5), gives (15,25).
        const QPoint naJanela = target->mapTo(janela, at);
        QMouseEvent e(type, QPointF(naJanela), QPointF(naJanela), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      buttons, Qt::NoModifier);
        // Qt gives focus on a click only for spontaneous events. notify() is called directly
        // because sendEvent() would clear the mark.
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(w, &e);
        return;
    }
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}
}  // namespace

void MousePress(QWidget* target)
{
    if (target) sendMouse(target, QEvent::MouseButtonPress, target->rect().center());
}

void MouseRelease(QWidget* target)
{
    if (target) sendMouse(target, QEvent::MouseButtonRelease, target->rect().center());
}

void MouseClick(QWidget* target, QPoint at)
{
    sendMouse(target, QEvent::MouseButtonPress, at);
    sendMouse(target, QEvent::MouseButtonRelease, at);
}

void MouseDoubleClick(QWidget* target, QPoint at)
{
    sendMouse(target, QEvent::MouseButtonPress, at);
    sendMouse(target, QEvent::MouseButtonRelease, at);
    // Qt sends the double click in place of the second press, so the widget sees a full single
    // click first.
    sendMouse(target, QEvent::MouseButtonDblClick, at);
    sendMouse(target, QEvent::MouseButtonRelease, at);
}

void ProcessEvents(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

namespace {
const char* const kRoteiroModal = "WhenModal";
}  // namespace

void CancelModalScripts()
{
    // The name sets script timers apart from other children of the application. They are stopped
    // at once because deleteLater() leaves them alive until the event loop gets to them.
    for (QTimer* t : QtApp().findChildren<QTimer*>(kRoteiroModal, Qt::FindDirectChildrenOnly)) {
        t->stop();
        t->deleteLater();
    }
}

void WhenModal(std::function<void(QWidget*)> script, int timeoutMs)
{
    // Remembers the modal window already up, so the script waits for a different one. The guarded
    // pointer turns null if that window dies, so a new window at the same address is not taken for
    // it.
    QPointer<QWidget> before(QApplication::activeModalWidget());
    auto timer = new QTimer(&QtApp());
    timer->setObjectName(kRoteiroModal);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before, script, timeoutMs]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before.data() || !modal->isVisible()) return;
        // Stopped before the script runs, since a script that processes events would otherwise let
        // the timer fire and start it again.
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> watched(modal);
        script(modal);
        // The time counts from the script's return. The guarded pointer covers a window destroyed
        // in the meantime.
        QTimer::singleShot(timeoutMs, &QtApp(), [watched]() {
            if (watched && watched->isVisible()) {
                ADD_FAILURE() << "a modal window was still open after its script";
                // The qualified call bypasses an overridden done(), so a dialog cannot veto being
                // closed.
                if (auto* d = qobject_cast<QDialog*>(watched.data())) d->QDialog::done(0);
                else
                    watched->hide();
            }
        });
    });
    timer->start();
}

void ShowAndActivate(QWidget* window)
{
    window->show();
    window->activateWindow();
    window->raise();
    // Lets the activation take effect before a test sends keys to the active window.
    ProcessEvents();
}

std::string SaveScreenshot(QWidget* widget, const std::string& name)
{
    const std::string path = ArtifactDir() + name + ".png";
    widget->grab().save(QString::fromStdString(path), "PNG");
    return path;
}
