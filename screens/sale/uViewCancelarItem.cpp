/*
 * Lists a sale's items that are not cancelled and lets the operator pick one by number, arrow or
 * click. SetVenda copies the items into an in-memory dataset, and its current row is the choice:
 * typing moves the row, while arrows and clicks write the row's number back into the box.
 * GetItemParaCancelar reads that row and not the box. Enter, Escape and the buttons go to the
 * controller, which also decides whether the form may close.
 */
#include "screens/sale/uViewCancelarItem.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "shell/uFuncoesUteis.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelVenda.h"

#include "screens/sale/uControllerCancelarItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const kValor = "###,###,##0.00";
}  // namespace

std::unique_ptr<IViewCancelarItem> CriarViewCancelarItemPadrao(IControllerCancelarItem& controller)
{
    // The view keeps a reference to the controller, which must therefore outlive it.
    return std::make_unique<TfViewCancelarItem>(controller);
}

TfViewCancelarItem::TfViewCancelarItem(IControllerCancelarItem& controller, QWidget* parent)
    : TForm(parent), FController(controller), FItens(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewCancelarItem");
    setWindowTitle("Cancelar um item da Venda");
    SetKeyPreview(true);

    lblPesquisa = new QLabel("Digite o número do item", this);
    QFont grande = lblPesquisa->font();
    grande.setPointSize(12);
    grande.setBold(true);
    lblPesquisa->setFont(grande);
    edtPesquisa = new TSmartEdit(this);
    edtPesquisa->setObjectName("edtPesquisa");
    edtPesquisa->SetLayoutEdit(leInteger);
    edtPesquisa->Edit()->setFont(grande);

    // Fields and index are defined before CreateDataSet, which opens the dataset empty; SetVenda
    // then only empties and refills it. A field added here also needs its line in SetVenda, and a
    // column if it is to be seen.
    FItens->FieldDefs().Add("seq", ftInteger);
    FItens->FieldDefs().Add("PROREF", ftString, 16);
    FItens->FieldDefs().Add("Descricao", ftString, 40);
    FItens->FieldDefs().Add("QTD", ftFloat);
    FItens->FieldDefs().Add("UN", ftString, 3);
    FItens->FieldDefs().Add("VL_UNITARIO", ftFloat);
    FItens->FieldDefs().Add("VL_SUBTOTAL", ftFloat);
    FItens->FieldDefs().Add("VL_DESCONTO", ftFloat);
    FItens->FieldDefs().Add("VL_TOTAL", ftFloat);
    FItens->FieldDefs().Add("PROORI", ftString, 20);
    // The newest item first.
    FItens->AddIndex("idxSeq", "seq", ixDescending);
    FItens->SetIndexName("idxSeq");
    FItens->CreateDataSet();

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    // The barcode travels with each row but its column stays hidden.
    TColumn barras = Coluna("PROORI");
    barras.Visible = false;
    DBGrid1->SetColumns({Coluna("seq", "", 40), Coluna("PROREF", "Código", 110), Coluna("Descricao", "Descrição", 280),
                         Coluna("QTD", "Qtd", 60, "###,##0.####"), Coluna("UN", "", 35),
                         Coluna("VL_UNITARIO", "Preço", 80, kValor), Coluna("VL_SUBTOTAL", "Sub. Total", 85, kValor),
                         Coluna("VL_DESCONTO", "Desconto", 80, kValor), Coluna("VL_TOTAL", "Total", 85, kValor),
                         barras});
    // The keys stay in the sequence box; a click still picks a row.
    DBGrid1->SetFocavel(false);
    DBGrid1->SetDataSet(FItens.get());

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    btnVoltar = new QPushButton("Voltar (Esc)", this);
    btnVoltar->setObjectName("btnVoltar");
    btnConfirmar = new QPushButton("Confimar (Enter)", this);
    btnConfirmar->setObjectName("btnConfirmar");
    for (QPushButton* b : {btnVoltar, btnConfirmar}) {
        // Without focus the buttons cannot draw the keys away from the sequence box, and with
        // auto-default off Enter is left to FormKeyPress instead of pressing a button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumHeight(34);
    }

    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(lblPesquisa);
    topo->addWidget(edtPesquisa, 1);
    raiz->addLayout(topo);
    raiz->addWidget(DBGrid1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnVoltar);
    botoes->addWidget(btnConfirmar);
    raiz->addLayout(botoes);
    raiz->addWidget(StatusBar1);
    resize(900, 420);

    edtPesquisa->OnChange = [this](TSmartEdit&) { PesquisaMudou(); };
    // The arrows walk the list although the grid never has the focus; setting the key to 0 marks
    // it as handled.
    edtPesquisa->OnKeyUp = [this](TSmartEdit&, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            SetaMudou(key);
            key = 0;
        }
    };
    DBGrid1->OnCellClick = [this](const TColumn&) { MostraSequenciaAtual(); };
    // The controller may raise a refusal, and an exception should not leave a Qt slot, so both
    // clicks run inside Protegido.
    connect(btnVoltar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Voltar(); }); });
    connect(btnConfirmar, &QPushButton::clicked, this,
            [this] { Protegido([&] { FController.ConfirmarCancelamento(); }); });
    // Closing is the controller's decision, so its PodeFechar must already answer true when
    // FecharForm is called.
    OnCloseQuery = [this] { return FController.PodeFechar(); };
}

TfViewCancelarItem::~TfViewCancelarItem()
{
    // The grid goes with the form's children, after the list.
    DBGrid1->SetDataSet(nullptr);
}

void TfViewCancelarItem::SetVenda(TVenda* pVenda)
{
    TClientDataSet& cds = *FItens;
    // Keeps the grid from following every appended row; EnableControls below lets it show the
    // finished list once.
    cds.DisableControls();
    cds.EmptyDataSet();
    for (TVendaItem* item : pVenda->Itens) {
        // Cancelled items stay in the sale marked "*", so they are skipped here and the sequences
        // listed may have gaps.
        if (item->SITREG == "*") continue;
        cds.Append();
        cds.FieldByName("seq").SetAsInteger(item->SEQ);
        cds.FieldByName("PROREF").SetAsString(item->C3_PROREF);
        cds.FieldByName("PROORI").SetAsString(item->CODBARRA);
        cds.FieldByName("Descricao").SetAsString(item->DESCR);
        cds.FieldByName("QTD").SetAsFloat(item->QTDE);
        cds.FieldByName("UN").SetAsString(item->UNVENDA);
        cds.FieldByName("VL_UNITARIO").SetAsFloat(item->VALORUNI);
        cds.FieldByName("VL_SUBTOTAL").SetAsFloat(item->TOTALITEM);
        cds.FieldByName("VL_DESCONTO").SetAsFloat(item->C3_VDESC);
        // The discount is an amount for the whole line, not per unit: a subtotal of 10.00 with a
        // discount of 1.50 shows 8.50.
        cds.FieldByName("VL_TOTAL").SetAsFloat(FM(item->TOTALITEM - item->C3_VDESC, 2));
        cds.Post();
    }
    // With the descending index this is the highest sequence, so the newest item is the choice
    // until the operator picks another.
    cds.First();
    cds.EnableControls();
    StatusBar1->setText(QString::number(cds.RecordCount()) + " Itens");
}

int TfViewCancelarItem::GetItemParaCancelar()
{
    // Answers 0 for an unopened or empty list, so the caller must treat 0 as no item.
    if (!FItens->Active() || FItens->IsEmpty()) return 0;
    return FItens->FieldByName("seq").AsInteger();
}

void TfViewCancelarItem::MostrarForm() { ShowModal(); }

// The result is mrOk for giving up as well as for a cancellation, so it says nothing about what
// happened.
void TfViewCancelarItem::FecharForm() { SetModalResult(mrOk); }

void TfViewCancelarItem::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtPesquisa->SetFocus();
}

void TfViewCancelarItem::FormKeyPress(QChar& key)
{
    if (key == '\r') {
        // Cleared before the controller runs, so the key counts as handled even when the
        // cancellation is refused by an exception.
        key = QChar();
        FController.ConfirmarCancelamento();
    } else if (key == QChar(0x1b)) {
        key = QChar();
        FController.Voltar();
    } else {
        TForm::FormKeyPress(key);
    }
}

// Runs at every change of the text, so the row follows each digit: with items 1, 2 and 12 listed,
// typing 12 goes to item 1 first and then to item 12.
void TfViewCancelarItem::PesquisaMudou()
{
    const std::string texto = edtPesquisa->Text();
    // An empty box leaves the current row alone, which also ends the change caused by the Clear
    // below.
    if (texto.empty()) return;
    int seq = 0;
    // A number that no listed item has empties the box.
    if (!TryStrToInt(texto, seq) || !FItens->Locate("seq", Variant(seq))) edtPesquisa->Clear();
}

void TfViewCancelarItem::SetaMudou(int key)
{
    if (FItens->IsEmpty()) return;
    // The order is descending, so Up goes to a higher sequence: from item 2 of 3, 2, 1 it reaches
    // 3.
    if (key == Qt::Key_Up) FItens->Prior();
    else
        FItens->Next();
    MostraSequenciaAtual();
}

void TfViewCancelarItem::MostraSequenciaAtual()
{
    if (FItens->IsEmpty()) return;
    // Writes the number of the row already current, so a search set off by this change finds the
    // same row. Selecting the text lets the next digit replace it instead of being added to it.
    edtPesquisa->SetText(std::to_string(FItens->FieldByName("seq").AsInteger()));
    edtPesquisa->SelectAll();
}
