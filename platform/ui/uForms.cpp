#include "uForms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

TForm::TForm(QWidget* parent) : QDialog(parent) {}

TForm::~TForm() = default;

TModalResult TForm::ShowModal()
{
    FModalResult = mrNone;
    exec();
    return FModalResult;
}

void TForm::SetModalResult(TModalResult result)
{
    if (result == mrNone) {
        FModalResult = mrNone;
        return;
    }
    done(result);
}

void TForm::accept() { done(mrOk); }

void TForm::reject() { done(mrCancel); }

void TForm::done(int result)
{
    if (!CanClose()) {
        FModalResult = mrNone;
        return;
    }
    FModalResult = static_cast<TModalResult>(result);
    QDialog::done(result);
}

bool TForm::CanClose() { return OnCloseQuery ? OnCloseQuery() : true; }

void TForm::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(key, shift);
}

void TForm::FormKeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(key);
}

void TForm::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyUp)
        OnKeyUp(key, shift);
}

bool TForm::PreviewKeyUp(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return false;
    int key = event->key();
    FormKeyUp(key, event->modifiers());
    return key == 0;
}

bool TForm::PreviewKey(QKeyEvent* event, QWidget* target)
{
    // A replacement event sent below comes back through here: let it pass.
    if (FInPreview)
        return false;
    int key = event->key();
    FormKeyDown(key, event->modifiers());
    if (key == 0)
        return true;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    QChar ch = text.at(0);
    const QChar typed = ch;
    FormKeyPress(ch);
    if (ch.isNull())
        return true;
    if (ch == typed)
        return false;
    // The form changed the character: the control gets the new one.
    QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), QString(ch),
                      event->isAutoRepeat(), event->count());
    FInPreview = true;
    QApplication::sendEvent(target, &changed);
    FInPreview = false;
    return true;
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do what each form says, not the dialog defaults
    // (default button, reject); a focused button still takes Enter itself.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
