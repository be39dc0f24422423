/*
 * Keeps a message window on screen by ignoring close events while FCanclose is true. Showing the
 * window sets the flag, and FecharSplash clears it before calling close, so closeEvent then
 * accepts and hides.
 */
#include "shell/ui/uViewSplash.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TfViewSplash* fViewSplash = nullptr;

TfViewSplash::TfViewSplash() : TForm(nullptr)
{
    setObjectName(QStringLiteral("fViewSplash"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // As wide as the design's 1136 px where the screen allows it: the wait
    // window of a 1024 px checkout monitor stays on it.
    QScreen* tela = QGuiApplication::primaryScreen();
    const int largura = tela ? std::min(1136, tela->availableGeometry().width()) : 1136;
    setFixedSize(largura, 212);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    lbmsg = new QLabel(this);
    lbmsg->setObjectName(QStringLiteral("lbmsg"));
    // A fixed width makes long messages wrap: 1008 px in a 1024 px window.
    lbmsg->setFixedWidth(largura - 16);
    lbmsg->setAlignment(Qt::AlignCenter);
    lbmsg->setWordWrap(true);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(20);
    f.setBold(true);
    lbmsg->setFont(f);
    lbmsg->setPalette(p);
    layout->addWidget(lbmsg, 0, Qt::AlignCenter);
}

TfViewSplash::~TfViewSplash()
{
    // Destroying another instance leaves the global pointer alone.
    if (fViewSplash == this) fViewSplash = nullptr;
}

void TfViewSplash::SetMensagem(const std::string& mensagem)
{
    FMensagem = mensagem;
    lbmsg->setText(QString::fromStdString(mensagem));
    // Paints the text even when the caller is blocking the event loop; other pending events run
    // here too, so handlers may execute before this returns.
    QCoreApplication::processEvents();
}

void TfViewSplash::FecharSplash()
{
    // Must come first, since close() calls closeEvent before returning.
    FCanclose = false;
    close();
}

void TfViewSplash::showEvent(QShowEvent* e)
{
    FCanclose = true;
    TForm::showEvent(e);
}

void TfViewSplash::closeEvent(QCloseEvent* e)
{
    if (FCanclose) {
        e->ignore();
        return;
    }
    e->accept();
    hide();
}
