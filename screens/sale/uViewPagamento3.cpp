// This source is compiled on its own, not in a batch of its library: its file-scope helpers and constants share their
// names with those of its neighbours.
#include "screens/sale/uViewPagamento3.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uIViewVenda.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kValor = "###,##0.00";
// CarregarCarteiras reads these columns by position, so code, type and key must stay in this
// order. The sort by type is also the order of the list on screen, and so decides which wallet is
// selected first.
const char* const kSqlCarteiras =
    "Select A.carcod, A.cartipo, a.TECLAPDV From cadcar a where Coalesce(a.d6_s9_cmp, '') <> '' and a.cardebcre = "
    "'C'  and D6_DISPONIVEL_PDVSIST = 'S' Order by a.cartipo;";

QString Dinheiro(double valor) { return QString::fromStdString(FormatFloat(kValor, valor)); }

QLabel* Rotulo(const QString& texto, QWidget* pai, int pontos, bool negrito)
{
    auto* l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(negrito);
    l->setFont(f);
    return l;
}

}  // namespace

std::unique_ptr<IViewPagamento> CriarViewPagamentoPadrao(IControllerPagamento& controller, TVenda* pVenda,
                                                         TDBConnection* pConnectionZIRADodu)
{
    return std::make_unique<TfViewPagamento3>(controller, pVenda, pConnectionZIRADodu);
}

// Builds the widgets first, then registers with the sale and the terminal, since a notification
// repaints labels that must already exist. The controller and the sale are not owned and must
// outlive the dialog. The amounts are not filled here but in showEvent.
TfViewPagamento3::TfViewPagamento3(IControllerPagamento& pController, TVenda* pVenda,
                                   TDBConnection* pConnectionZIRADodu, QWidget* parent)
    : TForm(parent), FController(pController), FVenda(pVenda), FCarteiras(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewPagamento3");
    setWindowTitle("Meios de Pagamentos");
    // No title-bar buttons: the dialog closes through its controller only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetKeyPreview(true);

    // The list is a data set in memory with no link to the database. Its field names are those
    // used by the grid columns, by CarregarCarteiras and by the search in SetFormaDePagamento.
    FCarteiras->FieldDefs().Add("CARCOD", ftInteger);
    FCarteiras->FieldDefs().Add("CARTIPO", ftString, 30);
    FCarteiras->FieldDefs().Add("TECLAPDV", ftString, 1);
    FCarteiras->FieldDefs().Add("OBS", ftString, 100);
    FCarteiras->CreateDataSet();

    gridCarteiras = new TDBGrid(this);
    gridCarteiras->setObjectName("gridCarteiras");
    gridCarteiras->SetColumns(
        {Coluna("CARCOD", "Código", 60), Coluna("CARTIPO", "Carteira", 230), Coluna("OBS", "Saldo", 150)});
    gridCarteiras->SetReadOnly(true);
    // The keys stay in the value box; the arrows there move the list.
    gridCarteiras->SetFocavel(false);
    gridCarteiras->SetDataSet(FCarteiras.get());

    auto* lblValor = Rotulo("Valor", this, 12, true);
    edtValor = new QLineEdit(this);
    edtValor->setObjectName("edtValor");
    lblDesconto = Rotulo("Desconto", this, 12, true);
    lblDesconto->setObjectName("lblDesconto");
    edtDesconto = new QLineEdit(this);
    edtDesconto->setObjectName("edtDesconto");
    for (QLineEdit* e : {edtValor, edtDesconto}) {
        QFont f = e->font();
        f.setPointSize(16);
        f.setBold(true);
        e->setFont(f);
        e->setAlignment(Qt::AlignRight);
    }
    // The discount box stays hidden until the controller calls EnableDesconto.
    lblDesconto->hide();
    edtDesconto->hide();

    memPagamentos = new QPlainTextEdit(this);
    memPagamentos->setObjectName("memPagamentos");
    memPagamentos->setReadOnly(true);
    memPagamentos->setFocusPolicy(Qt::NoFocus);
    // A fixed-width font keeps the padded columns that UpdateVenda writes in line.
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    memPagamentos->setFont(mono);

    auto valor = [this](const char* nome) {
        QLabel* l = Rotulo("0,00", this, 14, true);
        l->setObjectName(nome);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The largest amount the terminal sells always shows whole: the
        // captions beside give way.
        l->setMinimumWidth(QFontMetrics(l->font()).horizontalAdvance(QStringLiteral("999.999,99")) + 4);
        return l;
    };
    lbValorMercadoria = valor("lbValorMercadoria");
    lbValorDescontoRateio = valor("lbValorDescontoRateio");
    lbValorTotal = valor("lbValorTotal");
    lbValorRecebido = valor("lbValorRecebido");
    lbValorSaque = valor("lbValorSaque");
    lbFaltaPagar = valor("lbFaltaPagar");
    lbTroco = valor("lbTroco");
    lbFaltaPagar->setStyleSheet("color: #b00000;");
    lbTroco->setStyleSheet("color: #0050b0;");
    lblValorSaque = Rotulo("Valor do Saque", this, 12, false);
    lblValorSaque->setObjectName("lblValorSaque");
    lblCaptionAPagar = Rotulo("Falta Pagar", this, 12, true);
    lblCaptionAPagar->setObjectName("lblCaptionAPagar");
    lbCaptionTroco = Rotulo("Troco", this, 12, true);
    lbCaptionTroco->setObjectName("lbCaptionTroco");

    lbAlertaTEF = Rotulo("As transações TEF serão confirmadas após a impressão do cupom", this, 10, true);
    lbAlertaTEF->setObjectName("lbAlertaTEF");
    lbAlertaTEF->setStyleSheet("color: red;");
    lbAlertaTEF->hide();
    lblContingencia = Rotulo("  * Em modo de contingência", this, 10, true);
    lblContingencia->setObjectName("lblContingencia");
    lblContingencia->hide();

    btnConfirmar = new QPushButton("Confirma (Enter)", this);
    btnConfirmar->setObjectName("btnConfirmar");
    // In a Qt dialog an auto-default button can be pressed by Enter from another widget. Here
    // Enter must go to FormKeyPress, which gives it a meaning for each box.
    btnConfirmar->setAutoDefault(false);
    btnConfirmar->setMinimumHeight(40);
    // UpdateVenda enables the button once nothing is left to pay.
    btnConfirmar->setEnabled(false);

    auto* totais = new QGridLayout;
    int linha = 0;
    // Puts a caption and its amount on the next row of the grid. The counter ends one past the
    // last pair, and that empty row takes the spare height below.
    auto par = [&](QLabel* caption, QLabel* v) {
        totais->addWidget(caption, linha, 0);
        totais->addWidget(v, linha, 1);
        ++linha;
    };
    par(Rotulo("Total da Venda", this, 12, false), lbValorMercadoria);
    par(Rotulo("Desconto", this, 12, false), lbValorDescontoRateio);
    par(Rotulo("Valor Total", this, 12, true), lbValorTotal);
    par(Rotulo("Valor Recebido", this, 12, false), lbValorRecebido);
    par(lblValorSaque, lbValorSaque);
    par(lblCaptionAPagar, lbFaltaPagar);
    par(lbCaptionTroco, lbTroco);
    totais->setRowStretch(linha, 1);

    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(gridCarteiras, 1);
    auto* caixas = new QGridLayout;
    caixas->addWidget(lblValor, 0, 0);
    caixas->addWidget(edtValor, 0, 1);
    caixas->addWidget(lblDesconto, 1, 0);
    caixas->addWidget(edtDesconto, 1, 1);
    esquerda->addLayout(caixas);

    auto* topo = new QHBoxLayout;
    topo->addLayout(esquerda, 3);
    topo->addLayout(totais, 2);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo, 3);
    raiz->addWidget(memPagamentos, 2);
    auto* rodape = new QHBoxLayout;
    auto* avisos = new QVBoxLayout;
    avisos->addWidget(lbAlertaTEF);
    avisos->addWidget(lblContingencia);
    rodape->addLayout(avisos, 1);
    rodape->addWidget(btnConfirmar);
    raiz->addLayout(rodape);
    resize(820, 560);

    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Protegido([&] { Confirmar(); }); });
    // The handler is looked up at the moment of closing, so events set after construction count.
    // With no handler the dialog may close.
    OnCloseQuery = [this] { return FEventos.CloseQuery ? FEventos.CloseQuery() : true; };

    // The credit object and the wallet code must be set before CarregarCarteiras runs, since it
    // uses both for the balance column.
    FBLLCredito = std::make_unique<TCli_Credito_MovimBll>(pConnectionZIRADodu,
                                                          usuarioLogado ? usuarioLogado->USUNAME : std::string());
    // Zero stands for no store-credit wallet, and then no balance is read.
    FCarteiraCredito = parametros ? parametros->GetInteger(307) : 0;
    if (FVenda) {
        FVenda->RegisterObserver(this);
        FRegistradoVenda = true;
    }
    if (caixaPDV) {
        caixaPDV->RegisterObserver(this);
        FRegistradoCaixa = true;
    }
    CarregarCarteiras(pConnectionZIRADodu);
    // Sets the contingency notice from the terminal's present state, without waiting for its first
    // notification.
    UpdateCaixaPDV();
}

// The sale and the terminal must stop notifying a dialog that is going away. The grid is a child
// widget and is destroyed after the members, so it has to let go of the data set before FCarteiras
// is freed.
TfViewPagamento3::~TfViewPagamento3()
{
    RemoverRegistros();
    gridCarteiras->SetDataSet(nullptr);
}

// Fills the list once, when the dialog is built, so the balance shown is the one at that moment.
// The grid's updates are held back while rows are added, and the first wallet ends up selected.
void TfViewPagamento3::CarregarCarteiras(TDBConnection* pConnection)
{
    ICommandPtr cmd = pConnection->CreateCommand();
    cmd->SetCommandText(kSqlCarteiras);
    const TDataPacket linhas = cmd->ExecuteReader();
    TClientDataSet& cds = *FCarteiras;
    cds.DisableControls();
    cds.EmptyDataSet();
    for (const auto& r : linhas.Rows) {
        // A null code becomes 0, which the balance test below cannot match because it wants a
        // wallet code other than 0.
        const int carcod = r[0].IsNull() ? 0 : r[0].AsInteger();
        cds.Append();
        cds.FieldByName("CARCOD").SetAsInteger(carcod);
        cds.FieldByName("CARTIPO").SetAsString(r[1].IsNull() ? "" : r[1].AsString());
        cds.FieldByName("TECLAPDV").SetAsString(r[2].IsNull() ? "" : r[2].AsString());
        // Only the store-credit wallet shows the customer's balance.
        if (FCarteiraCredito != 0 && carcod == FCarteiraCredito && FVenda)
            cds.FieldByName("OBS").SetAsString("(R$ " + FormatFloat(kValor, FBLLCredito->Saldo(FVenda->CODCLIE)) + ")");
        cds.Post();
    }
    cds.First();
    cds.EnableControls();
}

int TfViewPagamento3::CarteiraAtual() const
{
    if (!FCarteiras->Active() || FCarteiras->IsEmpty()) return 0;
    return FCarteiras->FieldByName("CARCOD").AsInteger();
}

void TfViewPagamento3::SetEventos(TEventosViewPagamento pEventos) { FEventos = std::move(pEventos); }

// Each flag is cleared after its removal, so a second call does nothing; the destructor can
// therefore call this again after the controller has.
void TfViewPagamento3::RemoverRegistros()
{
    if (FRegistradoVenda && FVenda) FVenda->RemoveObserver(this);
    FRegistradoVenda = false;
    if (FRegistradoCaixa && caixaPDV) caixaPDV->RemoveObserver(this);
    FRegistradoCaixa = false;
}

void TfViewPagamento3::MostrarModal() { ShowModal(); }

// Ends the modal loop started by MostrarModal. Escape does not come here directly: it asks the
// controller to abort.
void TfViewPagamento3::Fechar() { SetModalResult(mrOk); }

void TfViewPagamento3::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Everything here is done by keyboard: the button the focus is moved to
    // ("Confirma", once nothing is left) shows it, as after a Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // First fill of the amounts. Later ones come through the sale's notifications.
    UpdateVenda();
    edtValor->setFocus();
}

// Returns the discount as an amount of money; a percentage has already been turned into one by
// PercentualNoDesconto. An empty box means no discount.
double TfViewPagamento3::GetDesconto()
{
    const std::string texto = Trim(edtDesconto->text().toStdString());
    if (texto.empty()) return 0;
    return StrToFloat(texto);
}

// The box is shown before it gets the focus, as a hidden widget cannot take it. It opens with the
// discount the sale already has, selected, so that typing replaces it.
void TfViewPagamento3::EnableDesconto()
{
    lblDesconto->show();
    edtDesconto->show();
    edtDesconto->setFocus();
    // The format has no thousands separator because the text is read back with StrToFloat: 1234.5
    // goes in as "1234,50", not "1.234,50".
    edtDesconto->setText(QString::fromStdString(FormatFloat("0.00", FVenda ? FVenda->VALDESCTRATEIO : 0)));
    edtDesconto->selectAll();
}

void TfViewPagamento3::DisableDesconto()
{
    lblDesconto->hide();
    edtDesconto->hide();
    // Once it is emptied, GetDesconto gives 0 again.
    edtDesconto->clear();
    // The supervisor's dialog may have come in front meanwhile.
    TrazerParaFrente();
    edtValor->setFocus();
    edtValor->selectAll();
}

// Resets only what is displayed. The sale is untouched, and the next UpdateVenda writes its
// amounts again.
void TfViewPagamento3::LimparTela()
{
    edtValor->clear();
    memPagamentos->clear();
    for (QLabel* l :
         {lbValorMercadoria, lbValorDescontoRateio, lbValorTotal, lbValorRecebido, lbValorSaque, lbFaltaPagar, lbTroco})
        l->setText("0,00");
}

// Selects the wallet whose shortcut key is pKey, in upper or lower case, and proposes the missing
// amount. A zero or unknown key selects the first wallet and leaves the value box as it was.
void TfViewPagamento3::SetFormaDePagamento(char pKey)
{
    TClientDataSet& cds = *FCarteiras;
    cds.DisableControls();
    const bool achou = pKey != 0 && cds.Active() &&
                       cds.Locate("TECLAPDV", Variant(std::string(1, pKey)), loCaseInsensitive | loPartialKey);
    if (!achou) cds.First();
    cds.EnableControls();
    if (!achou || !FVenda) return;
    edtValor->setText(QString::fromStdString(FormatFloat("0.00", FVenda->GetFaltaReceber())));
    edtValor->selectAll();
}

// The notice is shown when the terminal's emission type is 9, and hidden for other values or when
// there is no terminal.
void TfViewPagamento3::UpdateCaixaPDV() { lblContingencia->setVisible(caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9); }

// Repaints the amounts, the payments and the notices from the sale. It changes nothing in the
// sale, so it can run on every notification.
void TfViewPagamento3::UpdateVenda()
{
    if (!FVenda) return;
    const TVenda& v = *FVenda;
    const double falta = v.GetFaltaReceber();
    // Whether the sale is paid is tested through Centavos, not on the raw double. EnterNoValor
    // makes the same test, so the enabled button and the move of the focus agree.
    const bool quitada = Centavos(falta) == 0;
    btnConfirmar->setEnabled(quitada);
    // The goods are shown with the item discounts already taken off: 100,00 of goods with 5,00 off
    // on items shows 95,00. The discount on the whole sale has its own line below.
    lbValorMercadoria->setText(Dinheiro(FM(v.VALTOTMERC - v.TOTDESCTITENS, 2)));
    lbValorDescontoRateio->setText(Dinheiro(v.VALDESCTRATEIO));
    lbValorTotal->setText(Dinheiro(v.VALTOTAL));
    lbValorRecebido->setText(Dinheiro(v.TOTRECEBIDO));
    lbValorSaque->setText(Dinheiro(v.C2_VALSAQUE));
    const bool saque = Centavos(v.C2_VALSAQUE) > 0;
    lbValorSaque->setVisible(saque);
    lblValorSaque->setVisible(saque);
    lbFaltaPagar->setText(Dinheiro(falta));
    lbTroco->setText(Dinheiro(v.VALTROCO));
    // Missing amount and change take turns: while something is left only the first is visible, and
    // once the sale is paid only the change.
    lbFaltaPagar->setVisible(!quitada);
    lblCaptionAPagar->setVisible(!quitada);
    lbTroco->setVisible(quitada);
    lbCaptionTroco->setVisible(quitada);

    QStringList linhas;
    // One line for each payment: the number in two digits, the description at width 26 and the
    // value at width 10. The first payment starts with "01".
    for (const TPagamento* p : v.Pagamentos)
        linhas << QString::fromStdString(FormatFloat("00", p->SEQ) + " " + Formatar(p->DESCRICAO, 26, true, ' ', true) +
                                         " " + Formatar(FormatFloat(kValor, p->VALOR), 10, false, ' ', true));
    memPagamentos->setPlainText(linhas.join('\n'));
    lbAlertaTEF->setVisible(FController.TemComprovantesTEF());
}

void TfViewPagamento3::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Escape works from any box and does not close the dialog itself; the controller decides what
    // aborting means.
    if (key == Qt::Key_Escape) {
        key = 0;
        FController.AbortarOperacaoPagamento();
        return;
    }
    // The grid never takes the focus, so the arrows typed in the value box choose the wallet. They
    // are cleared even at either end of the list.
    if (focusWidget() == edtValor) {
        TClientDataSet& cds = *FCarteiras;
        switch (key) {
        case Qt::Key_Up:
            key = 0;
            if (!cds.IsEmpty() && !cds.Bof()) cds.Prior();
            return;
        case Qt::Key_Down:
            key = 0;
            // The test keeps the cursor on a real row: with three wallets, at record 3, Next is
            // not called.
            if (!cds.IsEmpty() && cds.RecNo() < cds.RecordCount()) cds.Next();
            return;
        case Qt::Key_Delete:
            key = 0;
            // Delete empties the whole box, not just one character.
            edtValor->clear();
            return;
        default: break;
        }
    }
    TForm::FormKeyDown(key, shift);
}

// The order matters. Enter is handled first, by the widget that has the focus, then the percentage
// keys, and Filtrar comes last because it would drop them.
void TfViewPagamento3::FormKeyPress(QChar& key)
{
    if (key == '\r') {
        if (focusWidget() == edtValor) {
            key = QChar();
            EnterNoValor();
            return;
        }
        if (focusWidget() == edtDesconto) {
            key = QChar();
            FController.ConfirmaDesconto();
            return;
        }
        if (focusWidget() == btnConfirmar) {
            key = QChar();
            if (btnConfirmar->isEnabled()) Confirmar();
            return;
        }
    }
    // These keys work out the percentage and are not written into the box.
    if (focusWidget() == edtDesconto && (key == '%' || key == '/' || key == 'J' || key == 'j')) {
        key = QChar();
        PercentualNoDesconto();
        return;
    }
    if (focusWidget() == edtValor && !Filtrar(edtValor, key)) return;
    if (focusWidget() == edtDesconto && !Filtrar(edtDesconto, key)) return;
    TForm::FormKeyPress(key);
}

void TfViewPagamento3::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    // Turns Qt's consecutive function keys into the codes the controller's handler expects: F8 is
    // six after F2, so it becomes tvF2 + 6. The handler sets the code to 0 to say that it used the
    // key; otherwise the key goes on to the base form.
    if (key >= Qt::Key_F2 && key <= Qt::Key_F12 && FEventos.KeyUp) {
        int vk = tvF2 + (key - Qt::Key_F2);
        FEventos.KeyUp(vk);
        if (vk == 0) {
            key = 0;
            return;
        }
    }
    TForm::FormKeyUp(key, shift);
}

// Lets through digits, backspace and a single decimal comma. Returns false, with the key cleared,
// for anything else. A minus sign turns into a comma, so no negative amount can be typed.
bool TfViewPagamento3::Filtrar(QLineEdit* box, QChar& key)
{
    const ushort c = key.unicode();
    if (c == '\b' || (c >= '0' && c <= '9')) return true;
    // Any of these keys serves as the decimal comma: 12 followed by a point gives "12,". With
    // "12,5" in the box a second one is dropped.
    if (c == '+' || c == '-' || c == '.' || c == ';') key = QChar(',');
    if (key == ',') {
        if (!box->text().contains(',')) return true;
    }
    key = QChar();
    return false;
}

// Enter in the value box. The first Enter on an empty box only proposes the missing amount; a
// second one pays it with the selected wallet.
void TfViewPagamento3::EnterNoValor()
{
    const std::string texto = Trim(edtValor->text().toStdString());
    if (texto.empty()) {
        edtValor->setText(QString::fromStdString(FormatFloat("0.00", FVenda ? FVenda->GetFaltaReceber() : 0)));
        edtValor->selectAll();
        return;
    }
    const double valor = StrToFloat(texto);
    // The count before the call shows afterwards whether the controller really added a payment,
    // since it can also refuse one without throwing.
    const int pagamentos = FVenda ? FVenda->Pagamentos.Count() : 0;
    // A payment not taken (a card declined, a card program that did not
    // answer, any failure): the box proposes what is left, selected, so that
    // neither Enter nor a digit repeats or edits the amount that failed.
    auto proporFalta = [this] {
        TrazerParaFrente();
        edtValor->setFocus();
        edtValor->setText(QString::fromStdString(FormatFloat("0.00", FVenda ? FVenda->GetFaltaReceber() : 0)));
        edtValor->selectAll();
    };
    try {
        FController.AdicionaPagamento(CarteiraAtual(), valor);
    } catch (...) {
        proporFalta();
        // The error still goes on to the caller once the box is ready for another try.
        throw;
    }
    TrazerParaFrente();
    edtValor->clear();
    // No new payment with money still missing means it was not taken. On a sale of 100,00, a
    // payment of 60,00 that is accepted takes the count from 0 to 1 and leaves the box empty; a
    // refused one puts "100,00" back.
    if (FVenda && FVenda->Pagamentos.Count() <= pagamentos && Centavos(FVenda->GetFaltaReceber()) != 0) {
        proporFalta();
        return;
    }
    // With the sale paid, the focus goes to the button so that the next Enter confirms. A disabled
    // button cannot take the focus, hence the test.
    if (FVenda && Centavos(FVenda->GetFaltaReceber()) == 0 && btnConfirmar->isEnabled()) btnConfirmar->setFocus();
}

// Replaces the percentage in the box with its amount: 10 on goods of 250,00 becomes "25,00". The
// base is VALTOTMERC, before item discounts. Nothing is sent to the controller until Enter.
void TfViewPagamento3::PercentualNoDesconto()
{
    const std::string texto = Trim(edtDesconto->text().toStdString());
    if (texto.empty() || !FVenda) return;
    const double percentual = StrToFloat(texto);
    edtDesconto->setText(QString::fromStdString(FormatFloat("0.00", FVenda->VALTOTMERC * percentual / 100)));
}

void TfViewPagamento3::Confirmar()
{
    // Disabling the focused button moves the focus on: it comes back, so
    // that Enter confirms again after a failure.
    const bool comFoco = focusWidget() == btnConfirmar;
    auto reabilitar = [&] {
        btnConfirmar->setEnabled(true);
        // The controller may have closed the dialog by now, and then the focus is left alone.
        if (comFoco && isVisible()) btnConfirmar->setFocus();
    };
    // Disabled while the controller works, so that a second click or Enter meanwhile does not
    // confirm the sale twice.
    btnConfirmar->setEnabled(false);
    try {
        FController.ConfirmaOperacaoPagamento();
    } catch (...) {
        // The button is restored before the error goes on, so the operator can try again.
        reabilitar();
        throw;
    }
    reabilitar();
}

// Raising puts the window on top of the others; activating it asks for the keyboard too, which
// this dialog depends on.
void TfViewPagamento3::TrazerParaFrente()
{
    raise();
    activateWindow();
}
