/*
 * Shows the opening screen and passes its decisions to the controller. Confirming or cancelling
 * calls the controller, which reads the fund back through the view interface and ends the screen
 * with Fechar. Until then the close query refuses, so the window cannot be dismissed behind the
 * controller's back. Errors raised by the controller are shown here and leave the form open.
 */
#include "screens/cash/uViewAberturaCaixaControle.h"

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include "shell/ui/uSmartEdit.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uControllerAberturaCaixaControle.h"
#include "screens/cash/uTelaCaixa.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::unique_ptr<IViewAberturaCaixaControle> CriarViewAberturaCaixaControlePadrao(
    IControllerAberturaCaixaControle& controller)
{
    return std::make_unique<TfViewAberturaCaixaControle>(controller);
}

TfViewAberturaCaixaControle::TfViewAberturaCaixaControle(IControllerAberturaCaixaControle& controller, QWidget* parent)
    : TForm(parent), FController(controller)
{
    setObjectName("fViewAberturaCaixaControle");
    setWindowTitle("Abertura de Caixa");
    SetKeyPreview(true);

    lbOperador = TelaCaixa::Valor(this, "lbOperador");
    lbCaixa = TelaCaixa::Valor(this, "lbCaixa");
    lbIdentificacao = TelaCaixa::Valor(this, "lbIdentificacao");
    edtFundoTroco = TelaCaixa::EditValor(this, "edtFundoTroco", "###,##0.00");

    pngConfirmar = TelaCaixa::Botao(this, "pngConfirmar", "Confirmar (Enter)");
    btnCancelar = TelaCaixa::Botao(this, "btnCancelar", "Cancelar (Esc)");
    // Outside the tab order: Enter walks from the fund to "Confirmar".
    btnCancelar->setFocusPolicy(Qt::ClickFocus);

    auto* grade = new QGridLayout;
    grade->addWidget(TelaCaixa::Rotulo(this, "Operador:"), 0, 0);
    grade->addWidget(lbOperador, 0, 1);
    grade->addWidget(TelaCaixa::Rotulo(this, "Caixa:"), 1, 0);
    auto* caixa = new QHBoxLayout;
    caixa->addWidget(lbCaixa);
    caixa->addWidget(lbIdentificacao, 1);
    grade->addLayout(caixa, 1, 1);
    grade->addWidget(TelaCaixa::Rotulo(this, "Fundo de Troco:"), 2, 0);
    grade->addWidget(edtFundoTroco, 2, 1);
    grade->setColumnStretch(1, 1);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(TelaCaixa::Titulo(this, "Abertura de Caixa"));
    raiz->addLayout(grade);
    raiz->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(pngConfirmar);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);
    resize(460, 240);
    setTabOrder(edtFundoTroco->Edit(), pngConfirmar);

    connect(pngConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    connect(btnCancelar, &QPushButton::clicked, this,
            [this] { TelaCaixa::MostrandoErro([&] { FController.cancelar(); }); });
    // FCanClose reads inverted: while it is true the query answers false and the form stays; once
    // Fechar sets it to false the query lets the form go.
    OnCloseQuery = [this] { return !FCanClose; };
}

TfViewAberturaCaixaControle::~TfViewAberturaCaixaControle() = default;

void TfViewAberturaCaixaControle::Confirmar()
{
    // Disabled while the controller works, so a second click cannot start another opening.
    // MostrandoErro swallows the exception, so the line that enables it again is reached after a
    // refusal too.
    pngConfirmar->setEnabled(false);
    TelaCaixa::MostrandoErro([&] { FController.confirmar(); });
    pngConfirmar->setEnabled(true);
}

void TfViewAberturaCaixaControle::MostrarForm() { ShowModal(); }

void TfViewAberturaCaixaControle::Fechar()
{
    // Must come before the modal result, so that a close query raised by it already gets a yes.
    FCanClose = false;
    SetModalResult(mrOk);
}

double TfViewAberturaCaixaControle::getFundoTroco() { return edtFundoTroco->AsDouble(); }

void TfViewAberturaCaixaControle::setFundoTroco(double pValor)
{
    edtFundoTroco->SetText(FormatFloat("###,##0.00", pValor));
}

void TfViewAberturaCaixaControle::SetOperador(TUsuario* pOperador)
{
    // Borrowed: getUsuarioAbriu hands the same pointer back, so the user must outlive its use
    // through this view. Null is accepted and blanks the label.
    FOperador = pOperador;
    lbOperador->setText(QString::fromStdString(pOperador ? pOperador->USUNAME : std::string()));
}

void TfViewAberturaCaixaControle::SetCaixaPDV(TCaixaPDV* pCaixaPDV)
{
    // Null leaves the labels as they are.
    if (!pCaixaPDV) return;
    lbCaixa->setText(QString::number(pCaixaPDV->NrCaixa));
    lbIdentificacao->setText(QString::fromStdString(pCaixaPDV->Identificacao));
}

void TfViewAberturaCaixaControle::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtFundoTroco->SetFocus();
    // With the whole amount selected, the first digit typed replaces the proposed fund.
    edtFundoTroco->SelectAll();
}

void TfViewAberturaCaixaControle::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        key = QChar();
        TelaCaixa::MostrandoErro([&] { FController.cancelar(); });
    } else if (key == '\r') {
        // On a button the key is left untouched, so Enter presses it. Anywhere else Enter is
        // consumed and moves the focus on: from the fund, the first Enter reaches "Confirmar" and
        // the second presses it.
        if (qobject_cast<QAbstractButton*>(focusWidget())) return;
        key = QChar();
        focusNextChild();
    } else {
        TForm::FormKeyPress(key);
    }
}
