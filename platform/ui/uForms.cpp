#include "platform/ui/uForms.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>

TForm::TForm(QWidget* parent) : QDialog(parent) {}

TForm::~TForm() = default;

void TForm::SetTelaCheia(bool on)
{
    FTelaCheia = on;
    if (on) setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (isVisible()) AjustarATela();
}

void TForm::AjustarATela()
{
    QScreen* tela = FTelaCheia || !screen() ? QGuiApplication::primaryScreen() : screen();
    if (!tela) return;
    if (FTelaCheia) {
        // A maximised state is a request to a window manager, which a kiosk
        // session does not run: the geometry itself is set.
        setGeometry(tela->geometry());
        return;
    }
    const QRect area = tela->availableGeometry();
    // The frame a window manager may add counts too.
    const QSize borda = frameGeometry().size() - geometry().size();
    const QSize maximo = area.size() - borda;
    if (width() > maximo.width() || height() > maximo.height())
        resize(std::min(width(), maximo.width()), std::min(height(), maximo.height()));
    QRect r = frameGeometry();
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r.topLeft() != frameGeometry().topLeft()) move(r.topLeft());
}

void TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Tab leaves a memo for the next control, as in every other box: a
    // tab character typed into a receipt or an XML text is never wanted.
    for (QPlainTextEdit* m : findChildren<QPlainTextEdit*>()) m->setTabChangesFocus(true);
    for (QTextEdit* m : findChildren<QTextEdit*>()) m->setTabChangesFocus(true);
    AjustarATela();
}

void TForm::TeclaDoBotao(QAbstractButton* botao, int key)
{
    if (!botao) return;
    const QString nome = QKeySequence(key).toString(QKeySequence::NativeText);
    if (!botao->text().contains(nome)) botao->setText(botao->text() + QStringLiteral(" (") + nome + QLatin1Char(')'));
    FTeclasBotoes.emplace_back(key, botao);
}

bool TForm::PressionarBotaoDaTecla(int key)
{
    for (auto& [tecla, botao] : FTeclasBotoes) {
        if (tecla != key || !botao || !botao->isEnabled() || botao->isHidden()) continue;
        // The pages that hold the button come forward, outermost first.
        std::vector<std::pair<QStackedWidget*, QWidget*>> paginas;
        for (QWidget* w = botao; w && w != this; w = w->parentWidget())
            if (auto* pilha = qobject_cast<QStackedWidget*>(w->parentWidget())) paginas.emplace_back(pilha, w);
        for (auto it = paginas.rbegin(); it != paginas.rend(); ++it) {
            if (auto* abas = qobject_cast<QTabWidget*>(it->first->parentWidget())) abas->setCurrentWidget(it->second);
            else
                it->first->setCurrentWidget(it->second);
        }
        botao->click();
        return true;
    }
    return false;
}

namespace {

// What Enter walks through: the controls that take typed values.
bool EhCaixa(QWidget* w)
{
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) return true;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

bool Alcancavel(QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); }

}  // namespace

void TForm::SetEnterMudaDeCaixa(QAbstractButton* botaoPadrao)
{
    FEnterMudaDeCaixa = true;
    FBotaoPadrao = botaoPadrao;
}

bool TForm::ProximaCaixa()
{
    QWidget* atual = focusWidget();
    if (!atual || !EhCaixa(atual)) return false;
    // A combo box's own line edit stands for the combo box.
    if (auto* combo = qobject_cast<QComboBox*>(atual->parentWidget())) atual = combo;
    // The boxes in tab order, from the form's first control: the chain is a
    // ring, and the last box leads to the default button, not round again.
    std::vector<QWidget*> caixas;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || !Alcancavel(w) || !EhCaixa(w)) continue;
        if (qobject_cast<QComboBox*>(w->parentWidget())) continue;
        caixas.push_back(w);
    }
    const auto pos = std::find(caixas.begin(), caixas.end(), atual);
    if (pos != caixas.end() && pos + 1 != caixas.end()) {
        QWidget* proxima = *(pos + 1);
        proxima->setFocus(Qt::TabFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(proxima)) e->selectAll();
        return true;
    }
    if (FBotaoPadrao && Alcancavel(FBotaoPadrao)) {
        FBotaoPadrao->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void TForm::SoDigitos(QLineEdit* caixa)
{
    if (!caixa) return;
    caixa->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), caixa));
    FCaixasDigitos.emplace_back(caixa);
}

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
    if (OnKeyDown) OnKeyDown(key, shift);
}

void TForm::FormKeyPress(QChar& key)
{
    if (OnKeyPress) OnKeyPress(key);
}

void TForm::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyUp) OnKeyUp(key, shift);
}

bool TForm::PreviewKeyUp(QKeyEvent* event)
{
    if (event->isAutoRepeat()) return false;
    int key = event->key();
    FormKeyUp(key, event->modifiers());
    return key == 0;
}

bool TForm::PreviewKey(QKeyEvent* event, QWidget* target)
{
    // A replacement event sent below comes back through here: let it pass.
    if (FInPreview) return false;
    int key = event->key();
    FormKeyDown(key, event->modifiers());
    if (key == 0) return true;
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::NoModifier && !event->isAutoRepeat() && PressionarBotaoDaTecla(key)) return true;
    const QString text = event->text();
    if (text.isEmpty()) return false;
    QChar ch = text.at(0);
    const QChar typed = ch;
    FormKeyPress(ch);
    if (ch.isNull()) return true;
    if (ch == '\r' && FEnterMudaDeCaixa && ProximaCaixa()) return true;
    if (ch.isPrint() && !ch.isDigit() && mods != Qt::ControlModifier && mods != Qt::AltModifier) {
        for (const QPointer<QLineEdit>& caixa : FCaixasDigitos)
            if (caixa && caixa == target) {
                ++FTeclasRecusadas;
                QApplication::beep();
                QToolTip::showText(caixa->mapToGlobal(QPoint(0, caixa->height())), QString::fromUtf8("Somente números"),
                                   caixa);
                return true;
            }
    }
    if (ch == typed) return false;
    // The form changed the character: the control gets the new one.
    QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), QString(ch), event->isAutoRepeat(),
                      event->count());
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
    case Qt::Key_Enter: event->ignore(); return;
    default: QDialog::keyPressEvent(event);
    }
}
