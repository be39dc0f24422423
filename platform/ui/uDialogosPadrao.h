#pragma once
// The platform's ready-made dialogs with the program's words: a text
// question (InputQuery), opening a file and choosing a folder. Qt's own
// captions ("Cancel", "Open", "Look in:") are English without a translation
// catalogue, which a checkout does not install; these set every caption
// they show.

#include <QString>

class QFileDialog;
class QInputDialog;
class QWidget;

// Asks for a text with "OK" and "Cancelar"; false when given up (the value
// is then unchanged).
bool InputQuery(QWidget* parent, const QString& titulo, const QString& prompt, QString& valor);

// The captions of a file dialog in Portuguese (a non-native dialog).
void TraduzirDialogoArquivo(QFileDialog& dialogo);
// An existing file, "" when given up.
QString EscolherArquivo(QWidget* parent, const QString& titulo, const QString& inicial, const QString& filtro);
// An existing folder, "" when given up.
QString EscolherPasta(QWidget* parent, const QString& titulo, const QString& inicial);
