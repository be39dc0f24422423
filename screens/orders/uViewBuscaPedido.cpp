// This source is compiled on its own, not in a batch of its library: its file-scope constants share their names with
// those of its neighbours.
#include "screens/orders/uViewBuscaPedido.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "shell/ui/uSmartEdit.h"

#include "sale/uModelVendaItem.h"

#include "screens/orders/uControllerBuscaPedido.h"
#include "screens/orders/uViewBuscaPedido_ErroItem.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shared by the price columns and the total, so both show two decimals. The "0,00" texts in the
// constructor and in Limpa are written by hand and have to be changed along with it.
const char* const kValor = "###,##0.00";
}  // namespace

// The view keeps a reference to the controller, so the controller has to outlive it.
std::unique_ptr<IViewBuscaPedido> CriarViewBuscaPedidoPadrao(IControllerBuscaPedido& controller)
{
    return std::make_unique<TfViewBuscaPedido>(controller);
}

TfViewBuscaPedido::TfViewBuscaPedido(IControllerBuscaPedido& controller, QWidget* parent)
    : TForm(parent), FController(controller), FItens(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewBuscaPedido");
    setWindowTitle("Pesquisa de Pedidos");
    // The form gets to see keys typed in its controls, which Escape, Enter, F1 and F5 rely on.
    SetKeyPreview(true);

    edtPedNum = new TSmartEdit(this);
    edtPedNum->setObjectName("edtPedNum");
    edtPedNum->SetLayoutEdit(leInteger);
    lblCliNome = new QLabel(this);
    lblCliNome->setObjectName("lblCliNome");
    lblCLICGC = new QLabel(this);
    lblCLICGC->setObjectName("lblCLICGC");
    lbTotal = new QLabel("0,00", this);
    lbTotal->setObjectName("lbTotal");
    QFont destaque = lbTotal->font();
    destaque.setPointSize(12);
    destaque.setBold(true);
    for (QLabel* l : {lblCliNome, lblCLICGC, lbTotal}) {
        l->setFont(destaque);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(120);
    }
    lbTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    lblAvisoDeErros = new QLabel("Existem itens com erros, por favor verifique!", this);
    lblAvisoDeErros->setObjectName("lblAvisoDeErros");
    lblAvisoDeErros->setStyleSheet("color: red; font-weight: bold;");
    lblDicaErro = new QLabel("* Selecione o item em vermelho e pressione F1 para ver detalhes do erro", this);
    lblDicaErro->setObjectName("lblDicaErro");
    lblDicaErro->setStyleSheet("color: red;");
    lblAvisoDeErros->hide();
    lblDicaErro->hide();

    // The names must match those used in SetItens and in the grid columns, and the fields must be
    // defined before CreateDataSet. ERRO and OBS have no column: ERRO drives the row highlight and
    // the F1 test, and OBS carries the error text.
    FItens->FieldDefs().Add("ProCod", ftInteger);
    FItens->FieldDefs().Add("ProRef", ftString, 16);
    FItens->FieldDefs().Add("ProNome", ftString, 120);
    FItens->FieldDefs().Add("ProUnid", ftString, 3);
    FItens->FieldDefs().Add("ProUni", ftFloat);
    FItens->FieldDefs().Add("QTD", ftFloat);
    FItens->FieldDefs().Add("TOTAL", ftFloat);
    FItens->FieldDefs().Add("ERRO", ftBoolean);
    FItens->FieldDefs().Add("OBS", ftMemo);
    FItens->CreateDataSet();

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->SetColumns({Coluna("ProRef", "Ref.", 110), Coluna("ProNome", "Descrição", 330),
                         Coluna("QTD", "QTD", 70, "###,##0.####"), Coluna("ProUnid", "UN", 40),
                         Coluna("ProUni", "Valor Unitário", 100, kValor), Coluna("TOTAL", "Total", 100, kValor)});
    DBGrid1->SetCampoDestaque("ERRO");
    DBGrid1->SetDataSet(FItens.get());

    // Enter walks to "Confirmar" and presses it; Escape and F5 act from
    // anywhere on the form.
    btnConfirmar = new QPushButton("Confirmar (Enter)", this);
    btnConfirmar->setObjectName("btnConfirmar");
    // Stays disabled until SetItens has listed an order without a failing item.
    btnConfirmar->setEnabled(false);
    btnCancelar = new QPushButton("Cancelar (Esc)", this);
    btnCancelar->setObjectName("btnCancelar");
    btnAtualizar = new QPushButton("Atualizar (F5)", this);
    btnAtualizar->setObjectName("btnAtualizar");
    btnAtualizar->setToolTip("Atualizar pedido");
    for (QPushButton* b : {btnConfirmar, btnCancelar, btnAtualizar}) {
        // An auto-default button reacts to Enter while it has the focus, which is what
        // FormKeyPress counts on when it leaves the key alone.
        b->setAutoDefault(true);
        b->setDefault(false);
        b->setMinimumHeight(32);
    }
    StatusBar1 = new QLabel("F5 - Atualizar pedido", this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QGridLayout;
    topo->addWidget(new QLabel("Número do pedido", this), 0, 0);
    topo->addWidget(edtPedNum, 1, 0);
    topo->addWidget(new QLabel("Cliente", this), 0, 1);
    topo->addWidget(lblCliNome, 1, 1);
    topo->addWidget(new QLabel("CPF/CNPJ", this), 0, 2);
    topo->addWidget(lblCLICGC, 1, 2);
    topo->addWidget(new QLabel("Total", this), 0, 3);
    topo->addWidget(lbTotal, 1, 3);
    topo->setColumnStretch(1, 1);
    raiz->addLayout(topo);
    raiz->addWidget(DBGrid1, 1);
    raiz->addWidget(lblAvisoDeErros);
    raiz->addWidget(lblDicaErro);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnAtualizar);
    botoes->addStretch(1);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);
    raiz->addWidget(StatusBar1);
    resize(860, 480);

    // This chain is also the path of the Enter key, since ProximoControle moves with
    // focusNextChild. Qt skips disabled controls, so while "Confirmar" is disabled the step after
    // the grid is "Cancelar".
    setTabOrder(edtPedNum->Edit(), DBGrid1);
    setTabOrder(DBGrid1, btnConfirmar);
    setTabOrder(btnConfirmar, btnCancelar);
    setTabOrder(btnCancelar, btnAtualizar);

    // The filter sits on the inner editor because that is the widget which receives the FocusOut
    // event.
    edtPedNum->Edit()->installEventFilter(this);
    // The controller reports refusals by throwing, and an exception must not escape from a Qt slot
    // or event handler; Protegido wraps the calls for that reason.
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Confirma(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Protegido([&] { FController.Cancela(); }); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { Atualizar(); });
}

// FItens is a member and is destroyed before the base class deletes the child widgets, so the grid
// has to let go of the dataset first.
TfViewBuscaPedido::~TfViewBuscaPedido() { DBGrid1->SetDataSet(nullptr); }

bool TfViewBuscaPedido::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the number for another control of this screen reads the order;
    // a window opening over the screen (the wait window, a message) does not.
    if (watched == edtPedNum->Edit() && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && !Trim(edtPedNum->Text()).empty())
            Protegido([&] { FController.BuscarPedido(GetPedido()); });
    }
    // The event is passed on even after a search, so that the editor still handles its own loss of
    // focus.
    return TForm::eventFilter(watched, event);
}

// Text that is not a valid integer, such as "12a", counts as 0 just like an empty box, and the
// controller treats 0 as no order.
int TfViewBuscaPedido::GetPedido() { return StrToIntDef(Trim(edtPedNum->Text()), 0); }

void TfViewBuscaPedido::SetNomeCliente(const std::string& pNome) { lblCliNome->setText(QString::fromStdString(pNome)); }

void TfViewBuscaPedido::SetCPF_CNPJ_Cliente(const std::string& pCPF_CNPJ)
{
    lblCLICGC->setText(QString::fromStdString(pCPF_CNPJ));
}

void TfViewBuscaPedido::SetValotTotal(double pValor)
{
    lbTotal->setText(QString::fromStdString(FormatFloat(kValor, pValor)));
}

void TfViewBuscaPedido::SetItens(const TModelList<TVendaItem>& pItens)
{
    // Enabled first, then disabled by the first failing item: one bad line among five is enough to
    // block the whole order.
    btnConfirmar->setEnabled(true);
    lblAvisoDeErros->hide();
    lblDicaErro->hide();
    TClientDataSet& cds = *FItens;
    // The grid stops following the dataset while it is refilled; otherwise it would react to each
    // appended row.
    cds.DisableControls();
    cds.EmptyDataSet();
    std::string mensagem;
    for (TVendaItem* item : pItens) {
        cds.Append();
        cds.FieldByName("ProCod").SetAsInteger(item->CODPROD);
        cds.FieldByName("ProRef").SetAsString(item->C3_PROREF);
        cds.FieldByName("ProNome").SetAsString(item->DESCR);
        cds.FieldByName("ProUnid").SetAsString(item->UNVENDA);
        cds.FieldByName("ProUni").SetAsFloat(item->VALORUNI);
        cds.FieldByName("QTD").SetAsFloat(item->QTDE);
        cds.FieldByName("TOTAL").SetAsFloat(item->TOTALITEM);
        cds.FieldByName("ERRO").SetAsBoolean(item->Erro);
        cds.FieldByName("OBS").SetAsString(item->OBS);
        cds.Post();
        if (item->Erro) {
            btnConfirmar->setEnabled(false);
            lblAvisoDeErros->show();
            lblDicaErro->show();
            // Errors are gathered into one text with a blank line between them, so two failing
            // items give one message box instead of two.
            if (!mensagem.empty()) mensagem += std::string(sLineBreak) + sLineBreak;
            mensagem += "Erro no item código [" + item->C3_PROREF + "] -> " + item->OBS;
        }
    }
    // Back to the first row, which is then the one F1 refers to until the operator selects
    // another.
    cds.First();
    cds.EnableControls();
    // Shown after EnableControls, so the grid behind the message already has the new rows.
    if (!mensagem.empty()) ShowMessageBox(mensagem, "ERRO", mtError, mbOK, mbOK);
    // With the focus here, the next Enter imports the order. When an item failed the focus stays
    // where it was.
    if (btnConfirmar->isEnabled()) btnConfirmar->setFocus();
}

void TfViewBuscaPedido::Limpa()
{
    // With the number gone, GetPedido returns 0 and Confirma stops there, even though the
    // controller may still hold the items of the last search. The focus moves below cannot start a
    // search either, as the event filter ignores an empty box.
    edtPedNum->Clear();
    FItens->EmptyDataSet();
    lblCliNome->clear();
    lblCLICGC->clear();
    lbTotal->setText("0,00");
    // Nothing is listed, so nothing can be confirmed.
    btnConfirmar->setEnabled(false);
    lblAvisoDeErros->hide();
    lblDicaErro->hide();
    edtPedNum->SetFocus();
}

void TfViewBuscaPedido::ProximoControle() { focusNextChild(); }

void TfViewBuscaPedido::MostrarForm() { ShowModal(); }

// Setting the modal result is what ends ShowModal. Confirming and cancelling both come through
// here with mrOk, so the result does not tell whether an order was imported.
void TfViewBuscaPedido::FecharForm() { SetModalResult(mrOk); }

void TfViewBuscaPedido::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtPedNum->SetFocus();
}

void TfViewBuscaPedido::Atualizar()
{
    // Disabled during the read so that it cannot be clicked again meanwhile. If the button had the
    // focus, Qt moves it to another control at this point; after a good read the code below puts
    // it on "Confirmar".
    btnAtualizar->setEnabled(false);
    Protegido([&] {
        FController.BuscarPedido(GetPedido());
        if (btnConfirmar->isEnabled()) btnConfirmar->setFocus();
    });
    // Relies on Protegido returning after a failed read; the button is needed again to retry.
    btnAtualizar->setEnabled(true);
}

void TfViewBuscaPedido::MostrarErroDoItem()
{
    // The state of the dataset is tested before the field, because without a current row there is
    // no ERRO to read. F1 on a row without an error does nothing.
    if (!FItens->Active() || FItens->IsEmpty() || !FItens->FieldByName("ERRO").AsBoolean()) return;
    // The window gets the live dataset, positioned on the selected row, not a copy of that row.
    TfViewBuscaPedido_ErroItem erro(*FItens, this);
    erro.ShowModal();
}

void TfViewBuscaPedido::FormKeyPress(QChar& key)
{
    // A focused button takes Enter itself.
    if (key == '\r' && qobject_cast<QAbstractButton*>(focusWidget())) return;
    if (key == '\r' || key == QChar(0x1b)) {
        // The controller knows no Qt types, so the key travels as a plain char and comes back as 0
        // when handled. Only Enter (13) and Escape (27) reach this point, and both fit.
        char c = char(key.unicode());
        Protegido([&] { FController.TeclaPressionada(c); });
        if (c == 0) key = QChar();
        return;
    }
    TForm::FormKeyPress(key);
}

void TfViewBuscaPedido::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F1) {
        // Zeroed before the action, so the key already counts as used while the error window or
        // the search runs.
        key = 0;
        Protegido([&] { MostrarErroDoItem(); });
    } else if (key == Qt::Key_F5) {
        key = 0;
        Atualizar();
    } else {
        TForm::FormKeyUp(key, shift);
    }
}
