/*
 * Keeps one wait window in fViewSplash and reuses it between calls. FecharSplash runs its three
 * steps under separate catches, so a failure in one does not stop the next.
 */
#include "shell/ui/uKivoSatUtils.h"

#include "platform/uInputLock.h"

#include "shell/ui/uViewSplash.h"

#include <QApplication>
#include <QWidget>

void TKIVOSatUtils::MostraSplash(const std::string& mensagem)
{
    if (!fViewSplash) fViewSplash = new TfViewSplash();  // kept for the whole run
    fViewSplash->SetMensagem(mensagem);
    fViewSplash->show();
    fViewSplash->raise();
    QCoreApplication::processEvents();
}

void TKIVOSatUtils::FecharSplash()
{
    try {
        // Flushed before the window goes, so that clicks made while waiting do not reach the form
        // behind it.
        Limpar_Buffer_Teclado_e_Mouse();
    } catch (...) {
    }
    if (fViewSplash) {
        try {
            fViewSplash->FecharSplash();
        } catch (...) {
        }
    }
    try {
        if (QCoreApplication::instance()) {
            QWidget* ativo = QApplication::activeModalWidget();
            if (!ativo) ativo = QApplication::activeWindow();
            if (ativo && ativo != fViewSplash) {
                ativo->raise();
                ativo->activateWindow();
            }
        }
    } catch (...) {
    }
}

void TKIVOSatUtils::Limpar_Buffer_Teclado_e_Mouse() { FlushInput(); }
