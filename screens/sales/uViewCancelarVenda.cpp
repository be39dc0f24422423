// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "screens/sales/uViewCancelarVenda.h"

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "sale/uModelVenda.h"

#include "screens/sales/uControllerCancelarVenda.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Hands the caller a screen it owns, with no parent widget. The controller is kept by reference,
// so it must outlive the screen.
std::unique_ptr<IViewCancelarVenda> CriarViewCancelarVendaPadrao(IControllerCancelarVenda& controller)
{
    return std::make_unique<TfViewCancelarVenda>(controller);
}

namespace {

// Caption for the left column, right-aligned so that it ends next to its value. The text goes
// through fromUtf8 because captions such as "Número Interno:" hold accented letters. The parent
// widget owns the label.
QLabel* Rotulo(const char* texto, QWidget* pai, const QFont& fonte)
{
    auto* l = new QLabel(QString::fromUtf8(texto), pai);
    l->setFont(fonte);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Value label that starts empty and is filled by MostarVenda. The object name repeats the member's
// name, and the text cannot be selected with mouse or keyboard.
QLabel* Valor(const char* nome, QWidget* pai, const QFont& fonte)
{
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    l->setFont(fonte);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

}  // namespace

TfViewCancelarVenda::TfViewCancelarVenda(IControllerCancelarVenda& controller, QWidget* parent)
    : TForm(parent), FController(controller)
{
    setObjectName("fViewCancelarVenda");
    setWindowTitle("Cancelamento de venda");
    // Lets the form see keys while a button holds the focus; FormKeyPress relies on this to catch
    // Escape.
    SetKeyPreview(true);

    // The other fonts are copies of this one, so a change of family here reaches captions, values,
    // buttons and the question alike.
    QFont normal = font();
    normal.setPointSize(12);
    QFont negrito = normal;
    negrito.setBold(true);

    lbDataHora = Valor("lbDataHora", this, negrito);
    lbNumeroInterno = Valor("lbNumeroInterno", this, negrito);
    lbNumero = Valor("lbNumero", this, negrito);
    lbTotal = Valor("lbTotal", this, negrito);
    lblChaveDeAcesso = Valor("lblChaveDeAcesso", this, negrito);

    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(8);
    grade->addWidget(Rotulo("Data/Hora:", this, normal), 0, 0);
    grade->addWidget(lbDataHora, 0, 1);
    grade->addWidget(Rotulo("Número Interno:", this, normal), 1, 0);
    grade->addWidget(lbNumeroInterno, 1, 1);
    grade->addWidget(Rotulo("Cupom Fiscal Eletrônico número:", this, normal), 2, 0);
    grade->addWidget(lbNumero, 2, 1);
    grade->addWidget(Rotulo("Total:", this, normal), 3, 0);
    grade->addWidget(lbTotal, 3, 1);
    // Spare width goes to the value column, so the captions stay beside their values when the form
    // is widened.
    grade->setColumnStretch(1, 1);

    auto* chave = new QLabel("Chave de Acesso", this);
    chave->setFont(normal);

    QFont pergunta = normal;
    pergunta.setPointSize(14);
    pergunta.setBold(true);
    lblPergunta = new QLabel(QString::fromUtf8("Confirma o cancelamento da venda?"), this);
    lblPergunta->setObjectName("lblPergunta");
    lblPergunta->setFont(pergunta);
    lblPergunta->setAlignment(Qt::AlignCenter);

    btnConfirmar = new QPushButton("Confimar (Enter)", this);
    btnConfirmar->setObjectName("btnConfirmar");
    btnCancelar = new QPushButton("Voltar (Esc)", this);
    btnCancelar->setObjectName("btnCancelar");
    // Both buttons get the same size and accept focus by Tab as well as by click, which the tab
    // order set below needs.
    for (QPushButton* b : {btnConfirmar, btnCancelar}) {
        b->setFont(normal);
        b->setMinimumHeight(40);
        b->setMinimumWidth(160);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    setTabOrder(btnConfirmar, btnCancelar);

    // Passing the form installs this as its layout. The grid and the button row become its
    // children through addLayout and need no delete of their own.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(24, 20, 24, 20);
    raiz->setSpacing(12);
    raiz->addLayout(grade);
    raiz->addWidget(chave);
    raiz->addWidget(lblChaveDeAcesso);
    raiz->addSpacing(8);
    raiz->addWidget(lblPergunta);
    // The equal stretches on both sides keep the two buttons centred.
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    botoes->addStretch(1);
    raiz->addLayout(botoes);
    resize(640, 360);

    // With the form as context object, both connections end when it is destroyed, so the lambdas
    // never run on a dead screen.
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { FecharForm(); });
}

TfViewCancelarVenda::~TfViewCancelarVenda() = default;

void TfViewCancelarVenda::MostrarForm() { ShowModal(); }

// The flag reads backwards: CanClose returns its negation, so false is what permits closing. It
// has to be cleared before the modal result is set, or the close would be refused. The result is
// mrOk whichever way the screen is left, and MostrarForm discards it, so it does not tell whether
// the sale was cancelled.
void TfViewCancelarVenda::FecharForm()
{
    FCanClose = false;
    SetModalResult(mrOk);
}

// Clears just the values; captions and question stay.
void TfViewCancelarVenda::Limpar()
{
    for (QLabel* l : {lbDataHora, lbNumeroInterno, lbNumero, lbTotal, lblChaveDeAcesso}) l->clear();
}

// Copies the texts into the labels and keeps no reference to the sale. Date and time come from two
// separate fields and are joined, as in "05/03/2024 - 14:07". Both numbers are padded to six
// digits, so 776 shows as "000776".
void TfViewCancelarVenda::MostarVenda(const TVenda& pVenda)
{
    lbDataHora->setText(QString::fromStdString(FormatDateTime("DD/MM/YYYY", pVenda.DTVENDA) + " - " +
                                               FormatDateTime("hh:mm", pVenda.HRVENDA)));
    lbNumeroInterno->setText(QString::fromStdString(FormatFloat("000000", pVenda.NVENDA)));
    lbNumero->setText(QString::fromStdString(FormatFloat("000000", pVenda.NRCUPFISCAL)));
    lbTotal->setText(QString::fromStdString(FormatFloat("###,##0.00", pVenda.VALTOTAL)));
    lblChaveDeAcesso->setText(QString::fromStdString(pVenda.CHAVE_ACESSO));
}

void TfViewCancelarVenda::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // The keyboard goes to this screen at once: Enter confirms.
    activateWindow();
    btnConfirmar->setFocus();
}

// Escape is replaced by a null character before closing, which marks it as used up. Every other
// key goes on to the base form.
void TfViewCancelarVenda::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        key = QChar();
        FecharForm();
        return;
    }
    TForm::FormKeyPress(key);
}

void TfViewCancelarVenda::Confirmar()
{
    // Disabled while it runs, enabled again on every way out; an error goes
    // to the application-wide handler and the screen stays as it is.
    btnConfirmar->setEnabled(false);
    // The controller may close the screen during this call but must not destroy it, since the
    // button is touched again right after.
    Protegido([&] { FController.ConfirmarCancelamento(); });
    btnConfirmar->setEnabled(true);
}
