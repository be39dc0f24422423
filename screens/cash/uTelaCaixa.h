#pragma once
// What the cash-control screens share: their captions, value labels, amount
// edits and buttons, the "ERRO" box of the screens that show their own
// errors, and the wallet names of the wallet quick search.

#include "platform/uDialogs.h"

#include <QString>

#include <exception>
#include <string>

class QLabel;
class QPushButton;
class QWidget;
class TSmartEdit;

namespace TelaCaixa {

QLabel* Titulo(QWidget* pai, const char* texto);
QLabel* Rotulo(QWidget* pai, const char* texto);
// A framed label for a value the screen shows.
QLabel* Valor(QWidget* pai, const char* nome);
// An amount edit with the Brazilian separators and 2 decimals.
TSmartEdit* EditValor(QWidget* pai, const char* nome, const char* formato);
QPushButton* Botao(QWidget* pai, const char* nome, const char* texto);

// Shows an error in a box captioned "ERRO" with the error icon (nothing for
// a silent abort).
void MostrarErro(std::exception_ptr erro);

// Runs a screen's operation; an error is shown in a box captioned "ERRO"
// with the error icon (a silent abort shows nothing) and the screen stays.
template <typename F>
void MostrandoErro(F&& f)
{
    try {
        f();
    } catch (...) {
        MostrarErro(std::current_exception());
    }
}

// The wallet's name as the wallet quick search shows it ("" for a wallet it
// does not offer); raises the search's error.
std::string NomeCarteira(int pCarCod);

}  // namespace TelaCaixa
