/*
 * Builds the small widgets the cash screens have in common, so that they look and react alike, and
 * turns errors and wallet codes into text. The widgets are created with the given parent, which
 * owns them under Qt's rules; callers keep plain pointers.
 */
#include "screens/cash/uTelaCaixa.h"

#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "shell/uDMPesquisas.h"
#include "shell/ui/uSmartEdit.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace TelaCaixa {

QLabel* Titulo(QWidget* pai, const char* texto)
{
    auto* l = new QLabel(QString::fromUtf8(texto), pai);
    QFont f = l->font();
    f.setPointSize(14);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* Rotulo(QWidget* pai, const char* texto) { return new QLabel(QString::fromUtf8(texto), pai); }

QLabel* Valor(QWidget* pai, const char* nome)
{
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(60);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

TSmartEdit* EditValor(QWidget* pai, const char* nome, const char* formato)
{
    auto* e = new TSmartEdit(pai);
    e->setObjectName(nome);
    e->SetLayoutEdit(leDouble);
    e->DisplayFormat = formato;
    e->DecimalPlaces = 2;
    return e;
}

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(nome);
    // Auto-default lets Enter press the button while it has the focus; clearing the default flag
    // keeps it from being preset as the dialog's default.
    b->setAutoDefault(true);
    b->setDefault(false);
    b->setMinimumHeight(34);
    b->setMinimumWidth(110);
    return b;
}

void MostrarErro(std::exception_ptr erro)
{
    // ApplicationExceptionMessage sets this flag for an abort, and then no box appears.
    bool silencioso = false;
    const std::string msg = ApplicationExceptionMessage(erro, silencioso);
    if (!silencioso) ShowMessageBox(msg, "ERRO", mtError, mbOK, mbOK);
}

std::string NomeCarteira(int pCarCod)
{
    if (!DMPesquisas) throw Exception("Módulo de pesquisas não foi criado");
    // A null result means the search does not offer the wallet; it becomes an empty name, not an
    // error.
    const Variant nome = DMPesquisas->brCarteira->ExisteValorLista(Variant(pCarCod));
    return nome.IsNull() ? std::string() : nome.AsString();
}

}  // namespace TelaCaixa
