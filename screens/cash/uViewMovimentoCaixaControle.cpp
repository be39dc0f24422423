/*
 * Builds and runs a modal form that collects an amount, a wallet, a description and a note for a
 * cash movement. The differences between the screens using it come in as a TEstilo, and the two
 * actions as callbacks, so the form knows no controller. Buttons and Escape go through Executar,
 * which picks how errors are shown. The callbacks read the input through the getters and end the
 * form with FecharTela, without which the close query refuses.
 */
#include "screens/cash/uViewMovimentoCaixaControle.h"

#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "shell/uDMPesquisas.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"

#include "screens/cash/uTelaCaixa.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

// The callbacks are stored here and called later from the buttons or Escape, so whatever they
// capture must outlive the form.
TfViewMovimentoCaixaControle::TfViewMovimentoCaixaControle(const TEstilo& estilo, std::function<void()> confirmar,
                                                           std::function<void()> cancelar, QWidget* parent)
    : TForm(parent), FEstilo(estilo), FConfirmar(std::move(confirmar)), FCancelar(std::move(cancelar))
{
    setObjectName(estilo.nome);
    setWindowTitle(QString::fromUtf8(estilo.titulo));
    SetKeyPreview(true);

    lbControleAbertura = TelaCaixa::Valor(this, "lbControleAbertura");
    lbUsuarioMovimento = TelaCaixa::Valor(this, estilo.rotuloUsuario);
    lbNRCaixa = TelaCaixa::Valor(this, "lbNRCaixa");
    lbIdentificacao = TelaCaixa::Valor(this, "lbIdentificacao");

    edtValor = TelaCaixa::EditValor(this, "edtValor", "###,###,##0.00");
    edtCarteiraMovimento = new TSmartEdit(this);
    edtCarteiraMovimento->setObjectName(estilo.carteira);
    // Upper case first: a search box reacts to the change of case.
    if (estilo.carteiraMaiuscula) edtCarteiraMovimento->SetCharCase(ecUpperCase);
    // The search layout is set before the quick search is attached; without DMPesquisas the edit
    // is still built, just with no wallet list behind it.
    edtCarteiraMovimento->SetLayoutEdit(leSearch);
    if (DMPesquisas) edtCarteiraMovimento->SetBuscaRapida(DMPesquisas->brCarteira);
    edtDescricao = new TSmartEdit(this);
    edtDescricao->setObjectName("edtDescricao");
    edtOBS = new QPlainTextEdit(this);
    edtOBS->setObjectName("edtOBS");
    // Without this, Tab would be typed into the note and the keyboard could not leave it that way.
    edtOBS->setTabChangesFocus(true);
    edtOBS->setMaximumHeight(80);

    btnConfirmar = TelaCaixa::Botao(this, "btnConfirmar", "Confirmar (Enter)");
    btnCancelarMovimento = TelaCaixa::Botao(this, estilo.cancelar, "Cancelar (Esc)");

    auto* topo = new QGridLayout;
    topo->addWidget(TelaCaixa::Rotulo(this, "Controle de abertura:"), 0, 0);
    topo->addWidget(lbControleAbertura, 0, 1);
    topo->addWidget(TelaCaixa::Rotulo(this, "Operador do Caixa:"), 1, 0);
    topo->addWidget(lbUsuarioMovimento, 1, 1, 1, 2);
    topo->addWidget(TelaCaixa::Rotulo(this, "Identificação do Caixa:"), 2, 0);
    topo->addWidget(lbNRCaixa, 2, 1);
    topo->addWidget(lbIdentificacao, 2, 2);
    topo->setColumnStretch(2, 1);

    auto* campos = new QGridLayout;
    campos->addWidget(TelaCaixa::Rotulo(this, "Informe o Valor:"), 0, 0);
    campos->addWidget(edtValor, 0, 1);
    campos->addWidget(TelaCaixa::Rotulo(this, "Carteira"), 1, 0);
    campos->addWidget(edtCarteiraMovimento, 1, 1);
    campos->addWidget(TelaCaixa::Rotulo(this, "Descrição:"), 2, 0);
    campos->addWidget(edtDescricao, 2, 1);
    campos->addWidget(TelaCaixa::Rotulo(this, "Observação:"), 3, 0, Qt::AlignTop);
    campos->addWidget(edtOBS, 3, 1);
    campos->setColumnStretch(1, 1);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(TelaCaixa::Titulo(this, estilo.titulo));
    raiz->addLayout(topo);
    raiz->addLayout(campos);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelarMovimento);
    raiz->addLayout(botoes);
    resize(560, 400);

    // The edits' own boxes take part in the tab order, not their frames.
    QWidget* ordem[] = {edtValor->Edit(), edtCarteiraMovimento->Edit(), edtDescricao->Edit(), edtOBS,
                        btnConfirmar,     btnCancelarMovimento};
    // Links each widget to the next, six widgets in five calls. Enter follows this same chain
    // through focusNextChild.
    for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

    connect(btnConfirmar, &QPushButton::clicked, this, [this] {
        // Disabled during the callback, the button cannot start the same movement twice;
        // afterwards it is enabled again for another try.
        btnConfirmar->setEnabled(false);
        Executar(FConfirmar);
        btnConfirmar->setEnabled(true);
    });
    connect(btnCancelarMovimento, &QPushButton::clicked, this, [this] { Executar(FCancelar); });
    // FCanClose works in reverse: true makes the query refuse, and FecharTela sets it to false to
    // let the form go.
    OnCloseQuery = [this] { return !FCanClose; };
}

TfViewMovimentoCaixaControle::~TfViewMovimentoCaixaControle() = default;

// Confirming and cancelling both pass here, so an exception from either callback is reported in
// the one way the style asks for.
void TfViewMovimentoCaixaControle::Executar(const std::function<void()>& f)
{
    if (FEstilo.mostraErros) TelaCaixa::MostrandoErro(f);
    else
        Protegido(f);
}

void TfViewMovimentoCaixaControle::FecharTela()
{
    // Lowered before the modal result is set, so a close query raised by it finds the way open.
    FCanClose = false;
    SetModalResult(mrOk);
}

void TfViewMovimentoCaixaControle::MostrarOperador(TUsuario* pOperador)
{
    lbUsuarioMovimento->setText(QString::fromStdString(pOperador ? pOperador->USUNAME : std::string()));
}

void TfViewMovimentoCaixaControle::MostrarCaixa(TCaixaPDV* pCaixaPDV)
{
    // With no terminal, both labels keep their text.
    if (!pCaixaPDV) return;
    // Terminal 3 shows as 03 with two digits asked for, otherwise as 3.
    lbNRCaixa->setText(FEstilo.nrCaixaDoisDigitos ? QString::fromStdString(FormatFloat("00", pCaixaPDV->NrCaixa))
                                                  : QString::number(pCaixaPDV->NrCaixa));
    lbIdentificacao->setText(QString::fromStdString(pCaixaPDV->Identificacao));
}

void TfViewMovimentoCaixaControle::MostrarNumeroControle(int pNumero)
{
    lbControleAbertura->setText(QString::number(pNumero));
}

// Sets the wallet by its key, the same value CarCod reads back.
void TfViewMovimentoCaixaControle::DefinirCarCod(int pCarCod) { edtCarteiraMovimento->SetKeyValue(Variant(pCarCod)); }

double TfViewMovimentoCaixaControle::Valor() { return edtValor->AsDouble(); }

// Returns the key of the chosen wallet, or 0 when there is none. A key that cannot be read as a
// number also gives 0 instead of an exception, so callers have a single value to test for a
// missing wallet.
int TfViewMovimentoCaixaControle::CarCod()
{
    const Variant& chave = edtCarteiraMovimento->KeyValue();
    try {
        return chave.IsNull() ? 0 : int(chave.AsInt64());
    } catch (const std::exception&) {
        return 0;
    }
}

std::string TfViewMovimentoCaixaControle::Descricao() { return edtDescricao->Text(); }

std::string TfViewMovimentoCaixaControle::OBS() { return edtOBS->toPlainText().toStdString(); }

void TfViewMovimentoCaixaControle::showEvent(QShowEvent* e)
{
    // The base handles the event first; the focus then goes to the amount, the first field of the
    // tab order.
    TForm::showEvent(e);
    edtValor->SetFocus();
}

// Clearing key marks the character as used. Escape cancels from any control that lets the key
// reach the form; Enter steps forward unless an open wallet list or a focused button needs it, and
// in those two cases key is left untouched for them.
void TfViewMovimentoCaixaControle::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        // Cleared before the callback, which may close the form.
        key = QChar();
        Executar(FCancelar);
    } else if (key == '\r') {
        // While the wallet list is open, Enter picks the wallet there first.
        if (focusWidget() == edtCarteiraMovimento->Edit() && edtCarteiraMovimento->ListSearch() &&
            edtCarteiraMovimento->ListSearch()->isVisible())
            return;
        // A focused button takes Enter itself.
        if (qobject_cast<QAbstractButton*>(focusWidget())) return;
        // Clearing the key keeps the Enter from also reaching the control being left, such as the
        // note, where it would add a line.
        key = QChar();
        focusNextChild();
    } else {
        TForm::FormKeyPress(key);
    }
}
