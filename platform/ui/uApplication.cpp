#include "platform/ui/uApplication.h"

#include "platform/uInputLock.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uForms.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {
// Set while the queue is drained: what arrives then is dropped.
bool gDropping = false;

const int kInputEvents[] = {
    QEvent::KeyPress,
    QEvent::KeyRelease,
    QEvent::ShortcutOverride,
    QEvent::Shortcut,
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::MouseMove,
    QEvent::Wheel,
    QEvent::ContextMenu,
    QEvent::InputMethod,
    QEvent::TouchBegin,
    QEvent::TouchUpdate,
    QEvent::TouchEnd,
    QEvent::TouchCancel,
    QEvent::TabletPress,
    QEvent::TabletMove,
    QEvent::TabletRelease,
    QEvent::NonClientAreaMouseButtonPress,
    QEvent::NonClientAreaMouseButtonRelease,
    QEvent::NonClientAreaMouseButtonDblClick,
    QEvent::NonClientAreaMouseMove,
};

// The flush FlushInput runs while an application object exists.
void FlushQueuedInput()
{
    if (!QCoreApplication::instance()) return;
    for (int type : kInputEvents) QCoreApplication::removePostedEvents(nullptr, type);
    // Input from the window system is not a posted event: let it arrive and
    // drop it in notify().
    gDropping = true;
    try {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } catch (...) {
        gDropping = false;
        throw;
    }
    gDropping = false;
}
// The windows in the order they were last activated, the newest last.
std::vector<QPointer<QWidget>> gAtivadas;

bool JanelaDeTrabalho(const QWidget* w)
{
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType tipo = w->windowType();
    return tipo != Qt::Popup && tipo != Qt::ToolTip && tipo != Qt::Tool && tipo != Qt::SplashScreen &&
           !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

void Ativada(QWidget* w)
{
    std::erase_if(gAtivadas, [w](const QPointer<QWidget>& p) { return !p || p == w; });
    gAtivadas.emplace_back(w);
}

// Without a window manager nobody hands the keyboard on when a window
// closes: X gives the keys to whatever lies under the pointer, and a
// cashier's next key is lost behind the modal screen. The window the
// operator goes on with takes them: the top modal one, or, with none left,
// the window active before.
void DevolverTeclado(const QPointer<QWidget>& fechada)
{
    if (QCoreApplication::closingDown() || QApplication::activePopupWidget()) return;
    if (QWindow* foco = QGuiApplication::focusWindow();
        foco && foco->isVisible() && (!fechada || foco != fechada->windowHandle()))
        return;
    QWidget* alvo = QApplication::activeModalWidget();
    for (auto it = gAtivadas.rbegin(); !alvo && it != gAtivadas.rend(); ++it)
        if (*it && *it != fechada && (*it)->isVisible() && JanelaDeTrabalho(*it)) alvo = *it;
    if (alvo && alvo->isVisible()) alvo->activateWindow();
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { SetInputFlusher(&FlushQueuedInput); }

TApplication::~TApplication() { SetInputFlusher(nullptr); }

bool TApplication::IsInputEvent(int type)
{
    for (int t : kInputEvents)
        if (t == type) return true;
    return false;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if ((IsInputLocked() || gDropping) && IsInputEvent(event->type())) return true;
    if (receiver && receiver->isWidgetType() &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::Hide)) {
        auto* w = static_cast<QWidget*>(receiver);
        if (event->type() == QEvent::WindowActivate && JanelaDeTrabalho(w)) Ativada(w);
        else if (event->type() == QEvent::Hide && JanelaDeTrabalho(w))
            QTimer::singleShot(0, this, [fechada = QPointer<QWidget>(w)] { DevolverTeclado(fechada); });
    }
    try {
        if (event->type() == QEvent::KeyPress && receiver && receiver->isWidgetType()) {
            auto* form = qobject_cast<TForm*>(static_cast<QWidget*>(receiver)->window());
            if (form && form->KeyPreview() &&
                form->PreviewKey(static_cast<QKeyEvent*>(event), static_cast<QWidget*>(receiver)))
                return true;
        }
        if (event->type() == QEvent::KeyRelease && receiver && receiver->isWidgetType()) {
            auto* form = qobject_cast<TForm*>(static_cast<QWidget*>(receiver)->window());
            if (form && form->KeyPreview() && form->PreviewKeyUp(static_cast<QKeyEvent*>(event))) return true;
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleApplicationException(std::current_exception());
        return true;
    }
}
