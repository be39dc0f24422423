// This source is compiled on its own, not in a batch of its library: its file-scope constants share their names with
// those of its neighbours.
#include "screens/orders/uViewEscolheVendaRapida2.h"

#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/ui/uSmartEdit.h"

#include "screens/orders/uControllerBuscaVendaRapida.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kValor = "###,##0.00";
const char* const kValorItem = "###,###,##0.00";

// One row for each quick sale dated today by the database's clock and in status 'P'. The two
// subselects count all its items and those marked '*', so a sale of 5 items with 1 marked shows 5
// and 1. The highest cupnumdia comes first, which is where First() lands.
const char* const kVendasAbertas =
    "select a.CliCod, a.CupNum, a.cupnumdia, a.vl_total, a.cuphora, a.vencod, a.clinome, a.cupcpf,"
    " (select count(*) from CUPPRO b where b.CUPNUM = a.CUPNUM) as QTDITENS,"
    " (select count(*) from CUPPRO c where c.CUPNUM = a.CUPNUM and c.cupstatus = '*') as QTDITENSCANC"
    " from CUPRES a"
    " where a.cupdata = current_date and a.CUPSTATUS = 'P'"
    " order by a.cupnumdia desc";

TColumn Oculta(const char* campo)
{
    TColumn c = Coluna(campo);
    c.Visible = false;
    return c;
}

}  // namespace

// The form gets no Qt parent, so the returned pointer is its only owner.
std::unique_ptr<IViewEscolheVendaRapida2> CriarViewEscolheVendaRapida2Padrao(IControllerBuscaVendaRapida& controller,
                                                                             TDBConnection* pRetaguarda)
{
    return std::make_unique<TfViewEscolheVendaRapida2>(controller, pRetaguarda);
}

TfViewEscolheVendaRapida2::TfViewEscolheVendaRapida2(IControllerBuscaVendaRapida& controller,
                                                     TDBConnection* pRetaguarda, QWidget* parent)
    : TForm(parent),
      FController(controller),
      FRetaguarda(pRetaguarda),
      FVendas(std::make_unique<TClientDataSet>()),
      FItens(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewEscolheVendaRapida2");
    setWindowTitle("Venda Rápida");
    SetKeyPreview(true);

    lblNumero = new QLabel("Adicionar venda Nº", this);
    QFont grande = lblNumero->font();
    grande.setPointSize(12);
    grande.setBold(true);
    lblNumero->setFont(grande);
    edtNumero = new TSmartEdit(this);
    edtNumero->setObjectName("edtNumero");
    edtNumero->SetLayoutEdit(leInteger);
    edtNumero->Edit()->setFont(grande);
    lblVendasAbertas = new QLabel(this);
    lblVendasAbertas->setObjectName("lblVendasAbertas");
    lblVendasAbertas->setFont(grande);

    DBGridVendas = new TDBGrid(this);
    DBGridVendas->setObjectName("DBGridVendas");
    TColumn canc = Coluna("QTDITENSCANC", "Canc", 50);
    DBGridVendas->SetColumns({Coluna("CUPNUMDIA", "Número", 70), Coluna("QTDITENS", "Itens", 50), canc,
                              Coluna("CUPHORA", "Hora", 60, "hh:mm"), Coluna("VL_TOTAL", "Valor", 90, kValor),
                              Coluna("VENCOD", "Resp", 50), Coluna("CLINOME", "Nome", 260),
                              Coluna("CUPCPF", "CPF/CNPJ", 130), Oculta("CUPNUM"), Oculta("CLICOD")});
    // The keys stay in the number box; a click still picks a row.
    DBGridVendas->SetFocavel(false);

    lblVendasAdicionadas = new QLabel("Vendas adicionadas", this);
    lblVendasAdicionadas->setFont(grande);
    DBGridItens = new TDBGrid(this);
    DBGridItens->setObjectName("DBGridItens");
    DBGridItens->SetColumns({Coluna("CUPNUMDIA", "Número", 70), Coluna("PRONOME", "Produto", 260),
                             Coluna("PROREF", "Código", 100), Coluna("QTD", "QTD", 60, "###,##0.####"),
                             Coluna("UNID", "UN", 40), Coluna("VL_UNITARIO", "VL. Unitário", 90, kValorItem),
                             Coluna("VL_DESCONTO", "Desconto", 80, kValorItem),
                             Coluna("VL_TOTAL", "Total", 90, kValorItem), Oculta("SEQ"), Oculta("PROCOD")});
    DBGridItens->SetFocavel(false);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName("lblTotal");
    lblTotal->setFont(grande);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal->setMinimumWidth(140);

    btnConfirmar = new QPushButton("Confirmar (Enter)", this);
    btnConfirmar->setObjectName("btnConfirmar");
    // Nothing is chosen yet; SetCupNumDia_Escolhidos turns the button on once items are listed.
    btnConfirmar->setEnabled(false);
    btnFechar = new QPushButton("Cancelar (ESC)", this);
    btnFechar->setObjectName("btnFechar");
    for (QPushButton* b : {btnConfirmar, btnFechar}) {
        b->setAutoDefault(true);
        b->setDefault(false);
        b->setMinimumHeight(34);
    }
    StatusBar0 = new QLabel("Escolha as vendas", this);
    StatusBar0->setObjectName("StatusBar0");
    StatusBar1 = new QLabel("(Enter) Adicionar venda", this);
    StatusBar2 = new QLabel("(F5) Atualizar Lista de vendas", this);
    for (QLabel* l : {StatusBar0, StatusBar1, StatusBar2}) l->setFrameShape(QFrame::StyledPanel);

    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(lblNumero);
    topo->addWidget(edtNumero);
    topo->addStretch(1);
    topo->addWidget(lblVendasAbertas);
    raiz->addLayout(topo);
    raiz->addWidget(DBGridVendas, 1);
    raiz->addWidget(lblVendasAdicionadas);
    raiz->addWidget(DBGridItens, 1);
    auto* total = new QHBoxLayout;
    total->addStretch(1);
    total->addWidget(new QLabel("Total:", this));
    total->addWidget(lblTotal);
    raiz->addLayout(total);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnFechar);
    raiz->addLayout(botoes);
    auto* status = new QHBoxLayout;
    status->addWidget(StatusBar0, 1);
    status->addWidget(StatusBar1, 1);
    status->addWidget(StatusBar2, 1);
    raiz->addLayout(status);
    resize(920, 600);

    // The grids take no part in the tab order, as neither accepts the focus.
    setTabOrder(edtNumero->Edit(), btnConfirmar);
    setTabOrder(btnConfirmar, btnFechar);

    // Up and Down move the row of the sales list from inside the number box, and RecordMoved then
    // writes that row's number there. Zeroing the key marks it as used.
    edtNumero->OnKeyDown = [this](TSmartEdit&, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Up && key != Qt::Key_Down) return;
        key == Qt::Key_Up ? FVendas->Prior() : FVendas->Next();
        key = 0;
    };
    DBGridVendas->OnCellClick = [this](const TColumn&) { edtNumero->SelectAll(); };
    // Brings the number of the clicked item's sale back into the box, where Enter hands it to the
    // controller again.
    DBGridItens->OnCellClick = [this](const TColumn&) {
        if (FItens->Active() && !FItens->IsEmpty()) {
            edtNumero->SetText(std::to_string(FItens->FieldByName("CUPNUMDIA").AsInteger()));
            edtNumero->SetFocus();
            edtNumero->SelectAll();
        }
    };
    // Off while the controller runs, so a second click cannot start another confirmation.
    // Afterwards the button follows the item list instead of simply coming back on, since the list
    // may be empty by then.
    connect(btnConfirmar, &QPushButton::clicked, this, [this] {
        btnConfirmar->setEnabled(false);
        Protegido([&] { FController.Confirmar(); });
        btnConfirmar->setEnabled(FItens->Active() && !FItens->IsEmpty());
    });
    connect(btnFechar, &QPushButton::clicked, this, [this] {
        btnFechar->setEnabled(false);
        Protegido([&] { FController.Cancelar(); });
        btnFechar->setEnabled(true);
    });

    DBGridVendas->SetDataSet(FVendas.get());
    DBGridItens->SetDataSet(FItens.get());
    // Linked before the first read; row moves during that read write nothing, because FAtivado is
    // still false.
    FVendas->AddLink(this);
    ListarVendas();
}

// The datasets are members and go before the base class deletes its child widgets, so the grids
// must let go of them here or they would be left pointing at freed datasets.
TfViewEscolheVendaRapida2::~TfViewEscolheVendaRapida2()
{
    FVendas->RemoveLink(this);
    DBGridVendas->SetDataSet(nullptr);
    DBGridItens->SetDataSet(nullptr);
}

// Replaces the list with a fresh read, then drops from this local copy the sales already chosen.
// With 12, 11 and 10 open and items of 11 listed below, 12 and 10 remain.
void TfViewEscolheVendaRapida2::ListarVendas()
{
    ICommandPtr cmd = FRetaguarda->CreateCommand();
    cmd->SetCommandText(kVendasAbertas);
    FVendas->SetData(cmd->ExecuteReader());
    // The quick sales whose items are listed below are chosen already.
    std::vector<int> escolhidas;
    // FItens is inactive until the first SetCupNumDia_Escolhidos. A sale with three items puts its
    // number here three times, which the search below tolerates. Reading by record index leaves
    // the current row of the items grid where it is.
    if (FItens->Active()) {
        const int campo = FItens->FieldByName("CUPNUMDIA").Index();
        for (int i = 0; i < FItens->RecordCount(); ++i) escolhidas.push_back(FItens->RecordValue(i, campo).AsInteger());
    }
    FVendas->DisableControls();
    // Delete already brings the following row under the cursor, so Next runs only when the row is
    // kept; doing both would skip a row. With 12, 11 and 10 listed and 12 and 11 chosen, two
    // deletions in a row leave the cursor on 10.
    for (FVendas->First(); !FVendas->Eof();) {
        const int n = FVendas->FieldByName("CUPNUMDIA").AsInteger();
        if (std::find(escolhidas.begin(), escolhidas.end(), n) != escolhidas.end()) FVendas->Delete();
        else
            FVendas->Next();
    }
    FVendas->First();
    FVendas->EnableControls();
    AtualizarVendasAbertas();
}

// Counts the rows left in the upper list, so sales already chosen are not included.
void TfViewEscolheVendaRapida2::AtualizarVendasAbertas()
{
    const int n = FVendas->Active() ? FVendas->RecordCount() : 0;
    if (n >= 2) lblVendasAbertas->setText(QString::number(n) + " Vendas em aberto");
    else if (n == 1)
        lblVendasAbertas->setText("1 venda em aberto");
    else
        lblVendasAbertas->setText("Nenhuma venda em aberto");
}

// Adds up the item totals as listed, so cancelled items, which the query leaves out, do not count:
// 10.00 and 5.50 give 15.50.
void TfViewEscolheVendaRapida2::AtualizarTotal()
{
    const double total = FItens->Active() ? FItens->Sum("VL_TOTAL") : 0.0;
    lblTotal->setText(QString::fromStdString(FormatFloat(kValor, total)));
}

// Takes the complete set of chosen numbers, not an addition: the items are read again for all of
// them and replace the previous ones. The upper list only loses rows here; a number dropped from
// the set returns to it with the next ListarVendas.
void TfViewEscolheVendaRapida2::SetCupNumDia_Escolhidos(const std::vector<int>& pCupNumDias)
{
    FVendas->DisableControls();
    // A number missing from the list, such as a sale opened after the last read, is passed over
    // here but still gets its items read below.
    for (int n : pCupNumDias)
        if (FVendas->Active() && FVendas->Locate("CUPNUMDIA", Variant(n))) FVendas->Delete();
    FVendas->EnableControls();
    // The count follows the list also for a number chosen before the screen
    // showed.
    AtualizarVendasAbertas();

    std::string marcadores;
    // One parameter name per number: 12 and 15 give ":N0, :N1". With no numbers the text becomes
    // "in (null)", which matches no row, so the query stays valid and FItens opens empty.
    for (size_t i = 0; i < pCupNumDias.size(); ++i) marcadores += (i ? ", :N" : ":N") + std::to_string(i);
    if (marcadores.empty()) marcadores = "null";
    ICommandPtr cmd = FRetaguarda->CreateCommand();
    // The number is matched together with today's date. The coalesce keeps items whose status is
    // null; a bare comparison with '*' would yield null for them and drop them.
    cmd->SetCommandText(
        "select a.clicod, a.cupcpf, a.clinome, a.cupnumdia, b.seq, b.procod, b.pronome, b.proref, b.qtd, b.unid,"
        " b.vl_unitario, b.vl_desconto, b.vl_total"
        " from CUPRES a join CUPPRO b on b.CUPNUM = a.CUPNUM"
        " where a.cupnumdia in (" +
        marcadores +
        ") and a.cupdata = current_date"
        " and coalesce(b.cupstatus, 'V') <> '*'"
        " order by a.cupnumdia, b.seq");
    // The names must be built exactly as in the marker loop, N0 for the first number and so on.
    for (size_t i = 0; i < pCupNumDias.size(); ++i)
        cmd->Params().ParamByName("N" + std::to_string(i)).SetAsInteger(pCupNumDias[i]);
    FItens->SetData(cmd->ExecuteReader());
    AtualizarTotal();

    const size_t n = pCupNumDias.size();
    if (n >= 2) StatusBar0->setText(QString::number(n) + " Vendas selecionados");
    else if (n == 1)
        StatusBar0->setText("1 Venda selecionada");
    else
        StatusBar0->setText("Escolha as vendas");
    // Goes by items, not by chosen sales: a sale whose items are all cancelled counts in the
    // status bar but does not enable the button by itself.
    btnConfirmar->setEnabled(!FItens->IsEmpty());
}

void TfViewEscolheVendaRapida2::RecordMoved() { MostrarNumeroDaVenda(); }

// Silent until the first show, and with an empty list the box keeps its text. The number is left
// selected so that typing replaces it.
void TfViewEscolheVendaRapida2::MostrarNumeroDaVenda()
{
    if (!FAtivado || !FVendas->Active() || FVendas->IsEmpty()) return;
    edtNumero->SetText(std::to_string(FVendas->FieldByName("CUPNUMDIA").AsInteger()));
    edtNumero->SelectAll();
}

void TfViewEscolheVendaRapida2::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Only the first show goes to the top row. The flag is set first, or MostrarNumeroDaVenda
    // would return at once; the explicit call covers a cursor that was already on the top row.
    // Later shows keep the row and just restore the focus.
    if (!FAtivado) {
        FAtivado = true;
        FVendas->First();
        MostrarNumeroDaVenda();
    }
    edtNumero->SetFocus();
    edtNumero->SelectAll();
}

// Enter on an empty box moves on to the confirm button when it is enabled, so typing 12 and
// pressing Enter adds the sale, and a further Enter leads to confirming.
void TfViewEscolheVendaRapida2::EnterNoNumero()
{
    const std::string texto = Trim(edtNumero->Text());
    if (texto.empty()) {
        if (btnConfirmar->isEnabled()) btnConfirmar->setFocus();
        return;
    }
    // Runs after the controller on success and on failure alike. Clearing comes last because a row
    // move during the call may have written another number into the box.
    auto depois = [this] {
        edtNumero->Clear();
        AtualizarVendasAbertas();
    };
    try {
        // Text that is not a whole number reaches the controller as 0.
        FController.AdicionarCupNumDia(StrToIntDef(texto, 0));
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

void TfViewEscolheVendaRapida2::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // F5 is consumed here, whichever control has the focus; other keys go on to the base form.
    if (key == Qt::Key_F5) {
        key = 0;
        Protegido([&] { ListarVendas(); });
        return;
    }
    TForm::FormKeyDown(key, shift);
}

void TfViewEscolheVendaRapida2::FormKeyPress(QChar& key)
{
    // Escape (0x1b) goes through the button, so it runs the same handler as a click, and does
    // nothing while that handler has the button disabled.
    if (key == QChar(0x1b)) {
        key = QChar();
        btnFechar->click();
        return;
    }
    if (key == '\r') {
        // A focused button takes Enter itself.
        if (qobject_cast<QAbstractButton*>(focusWidget())) return;
        // Enter is consumed even when the focus is outside the number box, but adds a sale only
        // from inside it.
        key = QChar();
        if (focusWidget() == edtNumero->Edit()) Protegido([&] { EnterNoNumero(); });
        return;
    }
    TForm::FormKeyPress(key);
}

void TfViewEscolheVendaRapida2::MostrarForm() { ShowModal(); }

// MostrarForm discards the modal result, so mrOk merely ends the modal loop and does not tell
// confirming from giving up.
void TfViewEscolheVendaRapida2::FecharForm() { SetModalResult(mrOk); }
