/*
 * Shows a long operation's progress in a dialog that lives from Start to Finish. The caller's loop
 * drives it: Step updates the label and bar, runs pending events so that a click is noticed, and
 * answers false once cancelled.
 */
#include "platform/ui/uProgressDialog.h"

#include <QApplication>
#include <QProgressDialog>

TProgressDialog::TProgressDialog() = default;

TProgressDialog::~TProgressDialog() = default;

void TProgressDialog::Start(const std::string& caption, int total)
{
    FDialog = std::make_unique<QProgressDialog>();
    FDialog->setWindowTitle(QString::fromStdString(caption));
    FDialog->setCancelButtonText(QStringLiteral("Cancelar"));
    // A total of zero or less gives the range 0 to 0, which Qt shows as a busy bar.
    FDialog->setRange(0, total > 0 ? total : 0);
    FDialog->setMinimumDuration(0);
    // Otherwise reaching the maximum would reset and hide the dialog before Finish.
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    FDialog->setWindowModality(Qt::ApplicationModal);
    FDialog->setValue(0);
    FDialog->show();
    QCoreApplication::processEvents();
}

bool TProgressDialog::Step(int position, const std::string& text)
{
    if (!FDialog) return true;
    FDialog->setLabelText(QString::fromStdString(text));
    FDialog->setValue(position);
    QCoreApplication::processEvents();
    return !FDialog->wasCanceled();
}

void TProgressDialog::Finish()
{
    if (FDialog) {
        FDialog->hide();
        FDialog.reset();
    }
}
