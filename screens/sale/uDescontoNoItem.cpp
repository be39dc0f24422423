/*
 * A dialog that takes an amount off one item of an open sale. Leaving the number box looks the
 * item up and keeps it in FItem, editing the amount updates the previewed final value, and
 * confirming passes the item's SEQ and the amount to FBLLVenda. FItem links these steps: while it
 * is null, the preview and the confirmation do nothing. The sale and FBLLVenda are supplied by the
 * caller and must stay valid while the dialog is in use.
 */
#include "screens/sale/uDescontoNoItem.h"

#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "shell/ui/uSmartEdit.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelVenda.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TfDescontoNoItem::TfDescontoNoItem(TVenda* pVenda, TBLLVenda* pBLL, QWidget* parent)
    : TForm(parent), FVenda(pVenda), FBLLVenda(pBLL)
{
    setObjectName("fDescontoNoItem");
    setWindowTitle("Desconto");
    // FormKeyPress relies on this to see Esc and Enter before the focused box does.
    SetKeyPreview(true);

    lblNumero = new QLabel("Número do item", this);
    edtPesquisa = new TSmartEdit(this);
    edtPesquisa->setObjectName("edtPesquisa");
    edtPesquisa->SetLayoutEdit(leInteger);
    lblItem = new QLabel(this);
    lblItem->setObjectName("lblItem");
    QFont negrito = lblItem->font();
    negrito.setBold(true);
    lblItem->setFont(negrito);
    lblValor = new QLabel(this);
    lblValor->setObjectName("lblValor");
    lblValorFinal = new QLabel(this);
    lblValorFinal->setObjectName("lblValorFinal");

    grpDesconto = new QGroupBox("Desconto", this);
    lblRS = new QLabel("R$", grpDesconto);
    edtValor = new TSmartEdit(grpDesconto);
    edtValor->setObjectName("edtValor");
    edtValor->SetLayoutEdit(leDouble);
    edtValor->DecimalPlaces = 2;
    edtValor->DisplayFormat = "###,###,##0.00";
    auto* linhaDesconto = new QHBoxLayout(grpDesconto);
    linhaDesconto->addWidget(lblRS);
    linhaDesconto->addWidget(edtValor, 1);

    btnCancelar = new QPushButton("Cancelar (Esc)", this);
    btnCancelar->setObjectName("btnCancelar");
    btnConfirmar = new QPushButton("Confirmar (Enter)", this);
    btnConfirmar->setObjectName("btnConfirmar");
    // Enter on a focused button presses it; no button is pressed by an
    // Enter typed in a box.
    for (QPushButton* b : {btnCancelar, btnConfirmar}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }

    auto* raiz = new QVBoxLayout(this);
    auto* linhaItem = new QHBoxLayout;
    linhaItem->addWidget(lblNumero);
    linhaItem->addWidget(edtPesquisa, 1);
    raiz->addLayout(linhaItem);
    raiz->addWidget(lblItem);
    raiz->addWidget(lblValor);
    raiz->addWidget(lblValorFinal);
    raiz->addWidget(grpDesconto);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnConfirmar);
    raiz->addLayout(botoes);
    resize(380, 260);

    // After the amount Enter goes to "Confirmar", so that a second Enter
    // confirms; "Cancelar" comes last.
    setTabOrder(edtPesquisa, edtValor);
    setTabOrder(edtValor, btnConfirmar);
    setTabOrder(btnConfirmar, btnCancelar);

    // The labels must exist by now, and the handlers are attached only afterwards, so no event
    // finds FItem unset.
    MostrarNada();
    // The search runs on leaving the box, not on each keystroke, so typing 12 does not first look
    // up item 1.
    edtPesquisa->OnExit = [this](TSmartEdit&) { ProcurarItem(); };
    edtValor->OnChange = [this](TSmartEdit&) { ValorMudou(); };
    // Confirmar can raise, on an unreadable amount for instance, and an exception must not escape
    // from a slot into Qt's event loop; Protegido is the wrapper for that.
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Protegido([&] { Confirmar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TfDescontoNoItem::~TfDescontoNoItem() = default;

void TfDescontoNoItem::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtPesquisa->SetFocus();
}

// Clears FItem together with the labels, so that the item that can be confirmed and the one
// displayed go away at once. The amount box keeps its text.
void TfDescontoNoItem::MostrarNada()
{
    FItem = nullptr;
    lblItem->setText("Descrição do item");
    lblValor->setText("Valor: 0,00");
    lblValorFinal->setText("Valor Final: 0,00");
}

void TfDescontoNoItem::ProcurarItem()
{
    const std::string texto = Trim(edtPesquisa->Text());
    int seq = 0;
    if (texto.empty() || !TryStrToInt(texto, seq)) return;
    TVendaItem* item = FBLLVenda->ProcuraItem(seq, FVenda);
    if (!item) {
        // An unknown number shows no item, so that confirming cannot touch
        // an item the box no longer names.
        MostrarNada();
        return;
    }
    // A cancelled item is refused. FItem is cleared and the focus sent back before the throw,
    // since nothing after it would run.
    if (item->SITREG == "*") {
        MostrarNada();
        edtPesquisa->SetFocus();
        throw Exception("Item cancelado");
    }
    // Set before the amount box is filled below: that change calls ValorMudou, which returns at
    // once while FItem is null.
    FItem = item;
    lblItem->setText(q(item->DESCR));
    const std::string valor = FormatFloat("###,##0.00", item->TOTALITEM);
    lblValor->setText(q("Valor: " + valor));
    lblValorFinal->setText(q("Valor Final: " + valor));
    // Typed into the box, so that the final value follows.
    edtValor->Edit()->setText(item->DESCTUNI > 0 ? q(FormatFloat("0.00", item->DESCTUNI)) : QString());
}

void TfDescontoNoItem::ValorMudou()
{
    if (!FItem) return;
    double desconto = 0;
    try {
        desconto = edtValor->AsDouble();
    } catch (const Exception&) {
        // A sign typed alone is not an amount yet.
        return;
    }
    // With a TOTALITEM of 50.00 and 5 typed, the label shows 45.00. Only the label changes; the
    // item itself is left alone until Confirmar.
    lblValorFinal->setText(q("Valor final: " + FormatFloat("###,###,##0.00", FItem->TOTALITEM - desconto)));
}

void TfDescontoNoItem::Confirmar()
{
    if (!FItem) return;
    // The amount is read again from the box, and here an invalid one raises instead of being
    // ignored as in ValorMudou. The dialog closes with mrOk only if this call returns, so a
    // refused discount leaves it open.
    FBLLVenda->DescontoNoItem(FItem->SEQ, edtValor->AsDouble(), tdValor, FVenda);
    SetModalResult(mrOk);
}

void TfDescontoNoItem::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        key = QChar();
        SetModalResult(mrCancel);
        return;
    }
    QWidget* foco = focusWidget();
    // The focus is held by the line edit inside each TSmartEdit, so the comparison uses Edit() and
    // not the wrapper.
    const bool numaCaixa = foco == edtPesquisa->Edit() || foco == edtValor->Edit();
    if (key == '\r' && numaCaixa) {
        key = QChar();
        // Follows the tab order: number, amount, "Confirmar". Leaving the number box triggers
        // ProcurarItem, so Enter there also searches for the item.
        focusNextChild();
        // The search may have sent the focus back to the number box, so the destination is checked
        // first. Selecting the whole amount lets typing replace the discount already loaded.
        if (focusWidget() == edtValor->Edit()) edtValor->SelectAll();
        return;
    }
    // Other keys, and Enter outside the two boxes, keep the base form's handling.
    TForm::FormKeyPress(key);
}
