// This source is compiled on its own, not in a batch of its library: its file-scope constants share their names with
// those of its neighbours.
#include "screens/orders/uViewBuscaPedidoV2.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uDMPesquisas.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelVendaItem.h"

#include "screens/orders/uControllerBuscaPedidoV2.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char* const kValor = "###,##0.00";

// The constant 'N' gives each row a MARCADO column that starts unmarked and is later edited in the
// client dataset by the marking methods. The hour is cut into two pairs of characters with a colon
// between them, so a stored 1430 reads 14:30. The left join keeps orders whose vencod has no match
// in CadVen, with vennome null.
const char* const kPedidosDoCliente =
    "select 'N' as Marcado, a.pednum, a.peddata, substring(a.pedhora from 1 for 2)||':'||substring(a.pedhora from 3 for 2) as pedhora, b.vencod, b.vennome, a.pedtot\n"
    "from PedRes a left join CadVen b on a.vencod = b.vencod\n"
    "where a.situacao = 'P'\n"
    "  and a.clicod = :CLICOD\n"
    "order by a.pednum desc";

}  // namespace

// The view is created without a parent, so the returned pointer is its sole owner. It keeps the
// controller by reference and pRetaguarda as a plain pointer, so both must outlive it, and
// pRetaguarda must be usable by the time a customer is chosen.
std::unique_ptr<IViewBuscaPedidoV2> CriarViewBuscaPedidoV2Padrao(IControllerBuscaPedidoV2& controller,
                                                                 TDBConnection* pRetaguarda)
{
    return std::make_unique<TfViewBuscaPedidoV2>(controller, pRetaguarda);
}

TfViewBuscaPedidoV2::TfViewBuscaPedidoV2(IControllerBuscaPedidoV2& controller, TDBConnection* pRetaguarda,
                                         QWidget* parent)
    : TForm(parent),
      FController(controller),
      FRetaguarda(pRetaguarda),
      FPedidos(std::make_unique<TClientDataSet>()),
      FItens(std::make_unique<TClientDataSet>())
{
    setObjectName("fViewBuscaPedidoV2");
    setWindowTitle("Seleção de Pedidos");
    SetKeyPreview(true);

    edtCliente = new TSmartEdit(this);
    edtCliente->setObjectName("edtCliente");
    // Upper case first: a search box reacts to the change of case.
    edtCliente->SetCharCase(ecUpperCase);
    edtCliente->SetLayoutEdit(leSearch);
    if (DMPesquisas) edtCliente->SetBuscaRapida(DMPesquisas->brCliente);
    // A key set in the search box loads that customer's orders. A null key, one that does not
    // convert to an integer, and zero or a negative number are ignored, so the list on screen
    // stays as it was.
    edtCliente->OnSetKeyValue = [this](TSmartEdit& e) {
        const Variant& chave = e.KeyValue();
        if (chave.IsNull()) return;
        int cliCod = 0;
        try {
            cliCod = chave.AsInteger();
        } catch (const std::exception&) {
            return;
        }
        if (cliCod > 0) EscolherCliente(cliCod);
    };

    // The item list has no query behind it: its columns are defined here and CreateDataSet opens
    // it empty. SetItens and Limpa rely on that, since they empty it without creating it again.
    // The names must match those SetItens writes and DBGridItens shows.
    FItens->FieldDefs().Add("PedNum", ftInteger);
    FItens->FieldDefs().Add("ProCod", ftInteger);
    FItens->FieldDefs().Add("ProRef", ftString, 16);
    FItens->FieldDefs().Add("ProNome", ftString, 120);
    FItens->FieldDefs().Add("ProUnid", ftString, 3);
    FItens->FieldDefs().Add("ProUni", ftFloat);
    FItens->FieldDefs().Add("QTD", ftFloat);
    FItens->FieldDefs().Add("Total", ftFloat);
    FItens->FieldDefs().Add("OBS", ftString, 500);
    FItens->FieldDefs().Add("ERRO", ftBoolean);
    FItens->CreateDataSet();

    pcPaginas = new QTabWidget(this);
    pcPaginas->setObjectName("pcPaginas");
    tsPedidos = new QWidget;
    tsItens = new QWidget;
    DBGridPedidos = new TDBGrid(tsPedidos);
    DBGridPedidos->setObjectName("DBGridPedidos");
    DBGridPedidos->setToolTip("Dois cliques para marcar ou desmarcar um pedido");
    TColumn marca = Coluna("MARCADO", " ", 30);
    // Marca identifies this column to OnTitleClick, which ignores clicks on the other titles. The
    // column objects are adjusted before SetColumns because the braced list copies them.
    marca.Marca = true;
    TColumn vendedor = Coluna("VENCOD", "Cód. Vendedor", 80);
    vendedor.Visible = false;
    TColumn valor = Coluna("PEDTOT", "Valor", 100, kValor);
    valor.TitleAlignment = taRightJustify;
    DBGridPedidos->SetColumns({marca, Coluna("PEDNUM", "Número", 80), Coluna("PEDDATA", "Data", 90, "dd/mm/yyyy"),
                               Coluna("PEDHORA", "Hora", 60), vendedor, Coluna("VENNOME", "Vendedor", 250), valor});
    DBGridPedidos->SetDataSet(FPedidos.get());
    (new QVBoxLayout(tsPedidos))->addWidget(DBGridPedidos);

    DBGridItens = new TDBGrid(tsItens);
    DBGridItens->setObjectName("DBGridItens");
    DBGridItens->SetColumns({Coluna("PedNum", "Pedido", 70), Coluna("ProRef", "Ref.", 100),
                             Coluna("ProNome", "Descrição", 300), Coluna("QTD", "QTD", 70, "###,##0.####"),
                             Coluna("ProUnid", "UN", 40), Coluna("ProUni", "Valor Unitário", 100, kValor),
                             Coluna("Total", "Total", 100, kValor)});
    DBGridItens->SetCampoDestaque("ERRO");
    DBGridItens->SetDataSet(FItens.get());
    (new QVBoxLayout(tsItens))->addWidget(DBGridItens);
    pcPaginas->addTab(tsPedidos, "Pedidos");
    pcPaginas->addTab(tsItens, "Itens Selecionados");
    // Pages change only through "Avançar" and "Voltar".
    pcPaginas->tabBar()->setEnabled(false);

    lblTotal = new QLabel(this);
    lblTotal->setObjectName("lblTotal");
    lblQTDSelecionada = new QLabel(this);
    lblQTDSelecionada->setObjectName("lblQTDSelecionada");
    QFont destaque = lblTotal->font();
    destaque.setPointSize(12);
    destaque.setBold(true);
    for (QLabel* l : {lblTotal, lblQTDSelecionada}) {
        l->setFont(destaque);
        l->setMinimumWidth(160);
    }
    lblAvisoDeErros = new QLabel("Existem itens com erros, por favor verifique!", this);
    lblAvisoDeErros->setObjectName("lblAvisoDeErros");
    lblAvisoDeErros->setStyleSheet("color: red; font-weight: bold;");
    lblDicaErro = new QLabel("* Selecione o item em vermelho e pressione F1 para ver detalhes do erro", this);
    lblDicaErro->setObjectName("lblDicaErro");
    lblDicaErro->setStyleSheet("color: red;");
    lblAvisoDeErros->hide();
    lblDicaErro->hide();
    lblF4 = new QLabel("F4 - Marca/Desmarca", this);
    lblF6 = new QLabel("F6 - Marcar Tudo", this);
    lblF7 = new QLabel("F7 - Desmarcar Tudo", this);
    btnAvancar = new QPushButton(QString::fromUtf8("Avançar (Enter)"), this);
    btnAvancar->setObjectName("btnAvancar");
    // Disabled until there is something to go forward with: a marked order on the first page, or
    // items without an error on the second.
    btnAvancar->setEnabled(false);
    btnCancelar = new QPushButton("Voltar (Esc)", this);
    btnCancelar->setObjectName("btnCancelar");
    for (QPushButton* b : {btnAvancar, btnCancelar}) {
        b->setAutoDefault(true);
        b->setDefault(false);
        b->setMinimumHeight(32);
    }

    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel("Cliente", this));
    topo->addWidget(edtCliente, 1);
    raiz->addLayout(topo);
    raiz->addWidget(pcPaginas, 1);
    auto* rodape = new QGridLayout;
    rodape->addWidget(new QLabel("Valor Total:", this), 0, 0);
    rodape->addWidget(lblTotal, 0, 1);
    rodape->addWidget(new QLabel("Selecionados:", this), 1, 0);
    rodape->addWidget(lblQTDSelecionada, 1, 1);
    rodape->addWidget(lblAvisoDeErros, 0, 2);
    rodape->addWidget(lblDicaErro, 1, 2);
    rodape->setColumnStretch(2, 1);
    raiz->addLayout(rodape);
    auto* botoes = new QHBoxLayout;
    for (QLabel* l : {lblF4, lblF6, lblF7}) botoes->addWidget(l);
    botoes->addStretch(1);
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnAvancar);
    raiz->addLayout(botoes);
    resize(900, 520);

    DBGridPedidos->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Space && NaPaginaDePedidos()) {
            key = 0;
            MarcarDesmarcar();
        }
    };
    DBGridPedidos->OnDblClick = [this] {
        if (NaPaginaDePedidos()) MarcarDesmarcar();
    };
    DBGridPedidos->OnTitleClick = [this](const TColumn& coluna) {
        if (!coluna.Marca || !NaPaginaDePedidos()) return;
        // FTudoMarcado chooses the direction. With five orders marked by MarcarTodos and one then
        // toggled off, the flag is false, so the next click on the title marks all five again
        // instead of unmarking the other four.
        if (FTudoMarcado) DesmarcarTodos();
        else
            MarcarTodos();
    };
    connect(btnAvancar, &QPushButton::clicked, this, [this] { Protegido([&] { Avancar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Protegido([&] { Voltar(); }); });
}

TfViewBuscaPedidoV2::~TfViewBuscaPedidoV2()
{
    // The datasets are members and are destroyed before the QWidget base deletes its child grids.
    // Detaching them first keeps a grid from holding a pointer to a dataset that is gone.
    DBGridPedidos->SetDataSet(nullptr);
    DBGridItens->SetDataSet(nullptr);
}

bool TfViewBuscaPedidoV2::NaPaginaDePedidos() const { return pcPaginas->currentWidget() == tsPedidos; }

// Collects the marked order numbers in list order, reading rows by index so that the selected row
// does not move. A closed dataset, as after Limpa, gives an empty vector.
std::vector<int> TfViewBuscaPedidoV2::GetPedidos()
{
    std::vector<int> pedidos;
    if (!FPedidos->Active()) return pedidos;
    for (int i = 0; i < FPedidos->RecordCount(); ++i) {
        const int campoMarca = FPedidos->FieldByName("MARCADO").Index();
        const int campoNumero = FPedidos->FieldByName("PEDNUM").Index();
        if (Trim(FPedidos->RecordValue(i, campoMarca).AsString()) == "S")
            pedidos.push_back(FPedidos->RecordValue(i, campoNumero).AsInteger());
    }
    return pedidos;
}

int TfViewBuscaPedidoV2::GetCliCod() { return FCliCod; }

void TfViewBuscaPedidoV2::EscolherCliente(int pCliCod)
{
    ICommandPtr cmd = FRetaguarda->CreateCommand();
    cmd->SetCommandText(kPedidosDoCliente);
    cmd->Params().ParamByName("CLICOD").SetAsInteger(pCliCod);
    // The customer code is stored only after the query and the load have succeeded. If either
    // throws, FCliCod keeps its former value and the page and labels are not touched.
    FPedidos->SetData(cmd->ExecuteReader());
    FCliCod = pCliCod;
    MostrarPaginaDePedidos();
    DBGridPedidos->setFocus();
    FTudoMarcado = false;
    AtualizarLabels();
}

void TfViewBuscaPedidoV2::MostrarPaginaDePedidos()
{
    pcPaginas->setCurrentWidget(tsPedidos);
    for (QLabel* l : {lblF4, lblF6, lblF7}) l->show();
}

void TfViewBuscaPedidoV2::AtualizarLabels()
{
    lblAvisoDeErros->hide();
    lblDicaErro->hide();
    if (!FPedidos->Active() || FPedidos->IsEmpty()) {
        lblTotal->clear();
        lblQTDSelecionada->clear();
        return;
    }
    const int campoMarca = FPedidos->FieldByName("MARCADO").Index();
    const int campoTotal = FPedidos->FieldByName("PEDTOT").Index();
    double total = 0;
    int marcados = 0;
    for (int i = 0; i < FPedidos->RecordCount(); ++i) {
        if (Trim(FPedidos->RecordValue(i, campoMarca).AsString()) != "S") continue;
        ++marcados;
        const Variant v = FPedidos->RecordValue(i, campoTotal);
        // A null total adds nothing to the sum, yet the order still counts as marked.
        total += v.IsNull() ? 0.0 : v.AsDouble();
    }
    lblTotal->setText(QString::fromStdString("R$ " + FormatFloat(kValor, total)));
    lblQTDSelecionada->setText(QString::number(marcados) + "/" + QString::number(FPedidos->RecordCount()));
    // This also matters on the way back from the items, where SetItens may have disabled the
    // button because of an error.
    btnAvancar->setEnabled(marcados > 0);
}

void TfViewBuscaPedidoV2::MarcarDesmarcar()
{
    if (!FPedidos->Active() || FPedidos->IsEmpty()) return;
    const bool marcado = Trim(FPedidos->FieldByName("MARCADO").AsString()) == "S";
    FPedidos->Edit();
    FPedidos->FieldByName("MARCADO").SetAsString(marcado ? "N" : "S");
    FPedidos->Post();
    FTudoMarcado = false;
    AtualizarLabels();
}

// Edit and Post act on the current row, so this loop has to move the cursor. The row number is
// kept and restored to leave the user on the same order, and the controls are disabled so that the
// grid does not follow each step. The footer is left to the callers.
void TfViewBuscaPedidoV2::DefinirTodos(const char* marca)
{
    if (!FPedidos->Active() || FPedidos->IsEmpty()) return;
    const int atual = FPedidos->RecNo();
    FPedidos->DisableControls();
    for (FPedidos->First(); !FPedidos->Eof(); FPedidos->Next()) {
        FPedidos->Edit();
        FPedidos->FieldByName("MARCADO").SetAsString(marca);
        FPedidos->Post();
    }
    FPedidos->SetRecNo(atual);
    FPedidos->EnableControls();
}

void TfViewBuscaPedidoV2::MarcarTodos()
{
    DefinirTodos("S");
    FTudoMarcado = true;
    AtualizarLabels();
}

// Writes the known result straight to the footer instead of recounting: four orders give 0/4, and
// a closed list gives 0/0.
void TfViewBuscaPedidoV2::DesmarcarTodos()
{
    DefinirTodos("N");
    FTudoMarcado = false;
    lblTotal->clear();
    lblQTDSelecionada->setText("0/" + QString::number(FPedidos->Active() ? FPedidos->RecordCount() : 0));
    btnAvancar->setEnabled(false);
}

// Copies the values into FItens and keeps no reference to pItens. If one of three items failed,
// erro ends up true, the button is disabled, both error labels appear and the focus goes to the
// grid, where F1 reads the selected row.
void TfViewBuscaPedidoV2::SetItens(const TModelList<TVendaItem>& pItens)
{
    TClientDataSet& cds = *FItens;
    cds.DisableControls();
    cds.EmptyDataSet();
    bool erro = false;
    for (TVendaItem* item : pItens) {
        cds.Append();
        cds.FieldByName("PedNum").SetAsInteger(item->PedNum);
        cds.FieldByName("ProCod").SetAsInteger(item->CODPROD);
        cds.FieldByName("ProRef").SetAsString(item->C3_PROREF);
        cds.FieldByName("ProNome").SetAsString(item->DESCR);
        cds.FieldByName("ProUnid").SetAsString(item->UNVENDA);
        cds.FieldByName("ProUni").SetAsFloat(item->VALORUNI);
        cds.FieldByName("QTD").SetAsFloat(item->QTDE);
        cds.FieldByName("Total").SetAsFloat(item->TOTALITEM);
        // The OBS field is defined with size 500, so a longer text is cut to fit.
        cds.FieldByName("OBS").SetAsString(Copy(item->OBS, 1, 500));
        cds.FieldByName("ERRO").SetAsBoolean(item->Erro);
        cds.Post();
        erro = erro || item->Erro;
    }
    cds.First();
    cds.EnableControls();
    btnAvancar->setEnabled(!erro);
    lblAvisoDeErros->setVisible(erro);
    lblDicaErro->setVisible(erro);
    pcPaginas->setCurrentWidget(tsItens);
    for (QLabel* l : {lblF4, lblF6, lblF7}) l->hide();
    if (btnAvancar->isEnabled() && btnAvancar->isVisible()) btnAvancar->setFocus();
    else
        DBGridItens->setFocus();
}

// Returns to the state before a customer was chosen. FPedidos is closed, so GetPedidos returns
// nothing and the next Voltar goes to Cancela, while FItens is only emptied, because SetItens
// needs it open.
void TfViewBuscaPedidoV2::Limpa()
{
    FCliCod = 0;
    edtCliente->Clear();
    FPedidos->Close();
    MostrarPaginaDePedidos();
    edtCliente->SetFocus();
    FItens->EmptyDataSet();
    lblAvisoDeErros->hide();
    lblDicaErro->hide();
    lblTotal->clear();
    lblQTDSelecionada->clear();
    btnAvancar->setEnabled(false);
    FTudoMarcado = false;
}

void TfViewBuscaPedidoV2::Avancar()
{
    if (NaPaginaDePedidos()) {
        FController.Avancar();
        return;
    }
    // Only an answer of mrYes reaches Confirma; any other leaves the items on screen.
    if (ShowMessageBox("Confirma os itens ?", "ATENÇÃO", mtConfirmation, mbYesNo, mbNo) == mrYes)
        FController.Confirma();
}

// Goes back one step per call: from the items to the orders, whose marks survive because FPedidos
// is untouched; from a filled list to the cleared screen; from there to Cancela. A customer
// without orders skips the middle step, since the list is already empty.
void TfViewBuscaPedidoV2::Voltar()
{
    // A click() on a disabled button does nothing, so a second Escape during the work below is
    // ignored. The destructor of the local struct enables the button again on every way out, an
    // exception included.
    btnCancelar->setEnabled(false);
    struct TReabilita {
        QPushButton* b;
        ~TReabilita() { b->setEnabled(true); }
    } reabilita{btnCancelar};
    if (!NaPaginaDePedidos()) {
        MostrarPaginaDePedidos();
        AtualizarLabels();
        DBGridPedidos->setFocus();
    } else if (FPedidos->Active() && !FPedidos->IsEmpty()) {
        Limpa();
    } else {
        FController.Cancela();
    }
}

void TfViewBuscaPedidoV2::MostrarForm() { ShowModal(); }

void TfViewBuscaPedidoV2::FecharForm() { SetModalResult(mrOk); }

void TfViewBuscaPedidoV2::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    edtCliente->SetFocus();
}

void TfViewBuscaPedidoV2::FormKeyPress(QChar& key)
{
    if (key == QChar(0x1b)) {
        key = QChar();
        btnCancelar->click();
        return;
    }
    // Enter on the orders grid is used up even when the button is disabled. The focus moves before
    // the click because what the click runs may place the focus itself, as SetItens does.
    if (key == '\r' && focusWidget() == DBGridPedidos) {
        key = QChar();
        if (btnAvancar->isEnabled()) {
            btnAvancar->setFocus();
            btnAvancar->click();
        }
        return;
    }
    TForm::FormKeyPress(key);
}

// F4, F6 and F7 are consumed on the items page too, where they change nothing. F1 tests for an
// empty list before it reads ERRO from the selected row.
void TfViewBuscaPedidoV2::FormKeyUp(int& key, Qt::KeyboardModifiers shift)
{
    const bool pedidos = NaPaginaDePedidos();
    switch (key) {
    case Qt::Key_F4:
        key = 0;
        if (pedidos) MarcarDesmarcar();
        return;
    case Qt::Key_F6:
        key = 0;
        if (pedidos) MarcarTodos();
        return;
    case Qt::Key_F7:
        key = 0;
        if (pedidos) DesmarcarTodos();
        return;
    case Qt::Key_F1:
        key = 0;
        if (!pedidos && !FItens->IsEmpty() && FItens->FieldByName("ERRO").AsBoolean())
            ShowMessageBox(FItens->FieldByName("OBS").AsString(), "ERRO", mtError, mbOK, mbOK);
        return;
    default: TForm::FormKeyUp(key, shift);
    }
}
