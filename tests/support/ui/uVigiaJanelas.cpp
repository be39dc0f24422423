/*
 * Collects layout and caption problems while screens run, leaving the verdict to whoever reads the
 * public lists. The watcher is an event filter on the application, so it sees a widget's hide
 * event before the widget does; Conferir runs the same checks on demand. Findings accumulate, and
 * a window checked twice can be listed twice, though its title is kept once.
 */
#include "tests/support/ui/uVigiaJanelas.h"

#include "platform/ui/uApplication.h"
#include "platform/ui/uForms.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Qt's own captions, which show when a dialog's texts were never set.
const std::set<QString>& TextosIngleses()
{
    static const std::set<QString> textos = {
        "Cancel",     "&Cancel",          "Open",     "&Open",  "Save",    "&Save",
        "Close",      "&Close",           "Yes",      "&Yes",   "No",      "&No",
        "Apply",      "&Apply",           "Reset",    "Help",   "&Help",   "Abort",
        "Retry",      "Ignore",           "Discard",  "Choose", "&Choose", "Yes to &All",
        "N&o to All", "Restore Defaults", "Save All", "Back",   "Next",    "Finish",
    };
    return textos;
}

std::string Texto(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}
}  // namespace

// Going through QtApp() makes sure the application exists before the filter is installed.
TVigiaJanelas::TVigiaJanelas() { QtApp().installEventFilter(this); }

TVigiaJanelas::~TVigiaJanelas() { qApp->removeEventFilter(this); }

void TVigiaJanelas::Conferir(QWidget* janela)
{
    if (janela && janela->isVisible()) Verificar(janela);
}

void TVigiaJanelas::Verificar(QWidget* janela)
{
    QScreen* primaria = QGuiApplication::primaryScreen();
    if (!primaria) return;
    const QRect tela = primaria->geometry();
    const std::string nome = janela->windowTitle().toStdString();
    Vistas.insert(nome);
    auto* form = qobject_cast<TForm*>(janela);
    if (form && form->TelaCheia()) {
        // Exact equality, as a form that is too large would also hide the edges.
        if (janela->geometry() != tela) Fora.push_back(nome + ": " + Texto(janela->geometry()));
    } else if (!tela.contains(janela->frameGeometry())) {
        // The frame counts too: on a 1024 pixel wide screen, a window at x 900 with a 200 pixel
        // frame ends at 1100 and is listed.
        Fora.push_back(nome + ": " + Texto(janela->frameGeometry()));
    }
    // Searches nested children too. Captions must match whole, which is why the set holds forms
    // with and without "&".
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>())
        if (TextosIngleses().count(b->text())) Ingleses.push_back(nome + ": " + b->text().toStdString());
}

bool TVigiaJanelas::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Checked as it was on screen, before it goes.
        if (w->isWindow() && !w->windowTitle().isEmpty()) Verificar(w);
    }
    // Never consumes the event, so the widget still gets its hide.
    return false;
}

std::string TamanhoDaTela()
{
    QScreen* tela = QGuiApplication::primaryScreen();
    if (!tela) return "";
    return std::to_string(tela->size().width()) + "x" + std::to_string(tela->size().height());
}
