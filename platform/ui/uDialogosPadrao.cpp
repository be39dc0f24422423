/*
 * Runs Qt's text question and file choosers modally, with Portuguese captions written into each
 * dialog. Both choosers go through one helper, which builds the dialog, sets its mode and filter,
 * has the captions replaced and reduces the outcome to a single path, empty on a cancel. The
 * dialogs live on the stack, so none outlives its call.
 */
#include "platform/ui/uDialogosPadrao.h"

#include <QFileDialog>
#include <QInputDialog>

bool InputQuery(QWidget* parent, const QString& titulo, const QString& prompt, QString& valor)
{
    QInputDialog dialogo(parent);
    dialogo.setObjectName(QStringLiteral("InputQuery"));
    dialogo.setWindowTitle(titulo);
    dialogo.setLabelText(prompt);
    dialogo.setTextValue(valor);
    dialogo.setOkButtonText(QStringLiteral("OK"));
    dialogo.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dialogo.exec() != QDialog::Accepted) return false;
    valor = dialogo.textValue();
    return true;
}

void TraduzirDialogoArquivo(QFileDialog& dialogo)
{
    // A native dialog may keep the platform's own captions; the labels set below are sure to show
    // only on Qt's widget dialog.
    dialogo.setOption(QFileDialog::DontUseNativeDialog, true);
    dialogo.setLabelText(QFileDialog::LookIn, QStringLiteral("Examinar:"));
    dialogo.setLabelText(QFileDialog::FileName, QStringLiteral("Nome:"));
    dialogo.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    // The caption follows the file mode, so the mode must be set before this function is called:
    // Directory gives "Escolher", any other mode "Abrir".
    dialogo.setLabelText(QFileDialog::Accept, dialogo.fileMode() == QFileDialog::Directory ? QStringLiteral("Escolher")
                                                                                           : QStringLiteral("Abrir"));
    dialogo.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
}

namespace {
QString Escolher(QWidget* parent, const QString& titulo, const QString& inicial, QFileDialog::FileMode modo,
                 const QString& filtro)
{
    QFileDialog dialogo(parent, titulo, inicial);
    dialogo.setFileMode(modo);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    if (modo == QFileDialog::Directory) dialogo.setOption(QFileDialog::ShowDirsOnly, true);
    if (!filtro.isEmpty()) dialogo.setNameFilter(filtro);
    TraduzirDialogoArquivo(dialogo);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
    return dialogo.selectedFiles().first();
}
}  // namespace

QString EscolherArquivo(QWidget* parent, const QString& titulo, const QString& inicial, const QString& filtro)
{
    return Escolher(parent, titulo, inicial, QFileDialog::ExistingFile, filtro);
}

QString EscolherPasta(QWidget* parent, const QString& titulo, const QString& inicial)
{
    return Escolher(parent, titulo, inicial, QFileDialog::Directory, QString());
}
