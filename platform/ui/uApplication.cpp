#include "platform/ui/uApplication.h"

#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uForms.h"
#include "platform/uInputLock.h"

namespace {
// Set while the queue is drained: what arrives then is dropped.
bool gDropping = false;

const int kInputEvents[] = {
    QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride, QEvent::Shortcut,
    QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
    QEvent::MouseMove, QEvent::Wheel, QEvent::ContextMenu, QEvent::InputMethod,
    QEvent::TouchBegin, QEvent::TouchUpdate, QEvent::TouchEnd, QEvent::TouchCancel,
    QEvent::TabletPress, QEvent::TabletMove, QEvent::TabletRelease,
    QEvent::NonClientAreaMouseButtonPress, QEvent::NonClientAreaMouseButtonRelease,
    QEvent::NonClientAreaMouseButtonDblClick, QEvent::NonClientAreaMouseMove,
};

// The flush FlushInput runs while an application object exists.
void FlushQueuedInput()
{
    if (!QCoreApplication::instance())
        return;
    for (int type : kInputEvents)
        QCoreApplication::removePostedEvents(nullptr, type);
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
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { SetInputFlusher(&FlushQueuedInput); }

TApplication::~TApplication() { SetInputFlusher(nullptr); }

bool TApplication::IsInputEvent(int type)
{
    for (int t : kInputEvents)
        if (t == type)
            return true;
    return false;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if ((IsInputLocked() || gDropping) && IsInputEvent(event->type()))
        return true;
    try {
        if (event->type() == QEvent::KeyPress && receiver && receiver->isWidgetType()) {
            auto* form = qobject_cast<TForm*>(static_cast<QWidget*>(receiver)->window());
            if (form && form->KeyPreview() &&
                form->PreviewKey(static_cast<QKeyEvent*>(event), static_cast<QWidget*>(receiver)))
                return true;
        }
        if (event->type() == QEvent::KeyRelease && receiver && receiver->isWidgetType()) {
            auto* form = qobject_cast<TForm*>(static_cast<QWidget*>(receiver)->window());
            if (form && form->KeyPreview() && form->PreviewKeyUp(static_cast<QKeyEvent*>(event)))
                return true;
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleApplicationException(std::current_exception());
        return true;
    }
}
