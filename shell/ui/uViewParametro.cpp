// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "shell/ui/uViewParametro.h"

#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uDBCommand.h"

#include "shell/uParametro.h"
#include "shell/ui/uViewParametroLog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A NULL column becomes empty text, so it shows as a blank cell or node.
std::string Texto(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

// The sub-category a tree node carries (0 on category nodes).
constexpr int PapelSubCategoria = Qt::UserRole;
// The explanation a grid row carries.
constexpr int PapelExplicacao = Qt::UserRole;
}  // namespace

// Only a pointer to pParametro is kept, so the caller's object must outlive this form. The
// categories are loaded last, once the widgets exist and their signals are connected.
TfViewParametro::TfViewParametro(TParametro& pParametro, QWidget* parent) : TForm(parent), FParametro(&pParametro)
{
    setWindowTitle("Parâmetros do Sistema");

    tvCategorias = new QTreeWidget(this);
    tvCategorias->setObjectName("tvCategorias");
    tvCategorias->setHeaderHidden(true);
    tvCategorias->setFixedWidth(250);

    grdParametros = new QTableWidget(0, 3, this);
    grdParametros->setObjectName("grdParametros");
    grdParametros->setHorizontalHeaderLabels({"Código", "Descrição", "Valor"});
    // Cells cannot be edited in place; a value changes only through Alterar, which hands the work
    // to TParametro.
    grdParametros->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdParametros->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdParametros->setSelectionMode(QAbstractItemView::SingleSelection);
    grdParametros->verticalHeader()->hide();
    grdParametros->setColumnWidth(0, 60);
    grdParametros->setColumnWidth(1, 330);
    grdParametros->horizontalHeader()->setStretchLastSection(true);

    auto* lblDetalhe = new QLabel("Detalhe", this);
    mmDetalhe = new QPlainTextEdit(this);
    mmDetalhe->setObjectName("mmDetalhe");
    mmDetalhe->setReadOnly(true);
    mmDetalhe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDetalhe->setFixedHeight(120);

    btnLog = new QPushButton("Visualizar log de alterações", this);
    btnLog->setObjectName("btnLog");
    btnAlterar = new QPushButton("Alterar", this);
    btnAlterar->setObjectName("btnAlterar");
    // Keeps Enter, pressed in the tree or the grid, from triggering one of these buttons.
    btnLog->setAutoDefault(false);
    btnAlterar->setAutoDefault(false);
    // The whole browser by keys: the arrows choose, the keys act.
    TeclaDoBotao(btnLog, Qt::Key_F2);
    TeclaDoBotao(btnAlterar, Qt::Key_F3);

    auto* direita = new QVBoxLayout;
    direita->addWidget(grdParametros);
    direita->addWidget(lblDetalhe);
    direita->addWidget(mmDetalhe);
    auto* centro = new QHBoxLayout;
    centro->addWidget(tvCategorias);
    centro->addLayout(direita);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnLog);
    botoes->addStretch();
    botoes->addWidget(btnAlterar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(centro);
    layout->addLayout(botoes);
    resize(838, 591);

    // Loading queries the database and may throw, and an exception must not travel through Qt's
    // signal delivery. Keep such handlers inside Protegido, above all Alterar, which throws again
    // what it catches.
    connect(tvCategorias, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* atual, QTreeWidgetItem*) { Protegido([&] { NoSelecionado(atual); }); });
    connect(grdParametros, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) {
        // The row is -1 when the grid is emptied, and the detail is then cleared. The explanation
        // comes from the first column's item, whichever column is current.
        QTableWidgetItem* item = linha >= 0 ? grdParametros->item(linha, 0) : nullptr;
        mmDetalhe->setPlainText(item ? item->data(PapelExplicacao).toString() : QString());
    });
    connect(btnAlterar, &QPushButton::clicked, this, [this] { Protegido([this] { Alterar(); }); });
    connect(btnLog, &QPushButton::clicked, this, [this] { Protegido([this] { VisualizarLog(); }); });

    CarregarCategorias();
}

TfViewParametro::~TfViewParametro() = default;

// Builds the two-level tree with one query for the categories and one for the sub-categories of
// each category.
void TfViewParametro::CarregarCategorias()
{
    TDBConnection* conn = FParametro->GetConnection();
    ICommandPtr cmdCategorias = conn->CreateCommand();
    cmdCategorias->SetCommandText("Select * From PARAMETRO_CATEGORIA order by M4_DESCRICAO");
    const TDataPacket categorias = cmdCategorias->ExecuteReader();
    const int colM4Id = categorias.ColumnIndex("M4_ID");
    const int colM4Desc = categorias.ColumnIndex("M4_DESCRICAO");

    // One command serves all the categories; only its M4_ID parameter changes between runs.
    ICommandPtr cmdSub = conn->CreateCommand();
    cmdSub->SetCommandText("select * from PARAMETRO_SUBCATEGORIA Where M5_M4_ID = :M4_ID");
    for (const auto& categoria : categorias.Rows) {
        auto* raiz = new QTreeWidgetItem(tvCategorias, QStringList(Q(Texto(categoria[colM4Desc]))));
        raiz->setData(0, PapelSubCategoria, 0);
        cmdSub->Params().ParamByName("M4_ID").SetAsInteger(categoria[colM4Id].AsInteger());
        const TDataPacket subs = cmdSub->ExecuteReader();
        const int colM5Id = subs.ColumnIndex("M5_ID");
        const int colM5Desc = subs.ColumnIndex("M5_DESCRICAO");
        for (const auto& sub : subs.Rows) {
            auto* filho = new QTreeWidgetItem(raiz, QStringList(Q(Texto(sub[colM5Desc]))));
            filho->setData(0, PapelSubCategoria, sub[colM5Id].AsInteger());
        }
        raiz->setExpanded(true);
    }
}

// The item is null when the tree has no current node. A category node carries 0 and loads nothing,
// so the grid keeps the parameters of the last sub-category chosen.
void TfViewParametro::NoSelecionado(QTreeWidgetItem* item)
{
    if (!item) return;
    const int m5 = item->data(0, PapelSubCategoria).toInt();
    if (m5 > 0) CarregarParametros(m5);
}

// Fills the grid for one sub-category and tries to keep the current parameter. After a change in
// Alterar the same parameter is found and selected again; after a move to another sub-category its
// code is normally not there, and the first row is taken.
void TfViewParametro::CarregarParametros(int pM5_ID)
{
    FM5_ID = pM5_ID;
    // Must be read before the grid is emptied, since the code comes from the current row.
    const int anterior = ParametroAtual();
    ICommandPtr cmd = FParametro->GetConnection()->CreateCommand();
    // For type 6 the stored value is replaced by its text from PARAMETRO_COMBOBOX, matched on
    // parameter and value; with no match the result is NULL and the cell stays blank. The query
    // sets no order, so a row must be found again by its code and not by its position.
    cmd->SetCommandText(
        "select M6_ID, M6_DESCRICAO, M6_EXPLICACAO, "
        "CASE M6_TIPO WHEN 6 THEN (SELECT M8_TEXT FROM PARAMETRO_COMBOBOX M8 WHERE M6.M6_ID = M8.M8_M6_ID AND "
        "M6.M6_VALOR = M8.M8_VALOR) ELSE M6_VALOR END AS M6_VALOR "
        "from PARAMETRO M6 where M6_M5_ID = :M5_ID");
    cmd->Params().ParamByName("M5_ID").SetAsInteger(pM5_ID);
    const TDataPacket dados = cmd->ExecuteReader();
    const int colId = dados.ColumnIndex("M6_ID");
    const int colDesc = dados.ColumnIndex("M6_DESCRICAO");
    const int colExpl = dados.ColumnIndex("M6_EXPLICACAO");
    const int colValor = dados.ColumnIndex("M6_VALOR");

    // Emptying the grid also drops the current cell. The selection at the end is then always a
    // change and fills the detail again; if the same row had stayed current, no signal would come
    // and the detail would remain blank.
    grdParametros->setRowCount(0);
    mmDetalhe->clear();
    grdParametros->setRowCount(int(dados.Rows.size()));
    // The first row is the fallback, and -1 means that there is nothing to select.
    int linhaAnterior = dados.Rows.empty() ? -1 : 0;
    for (int i = 0; i < int(dados.Rows.size()); ++i) {
        const auto& r = dados.Rows[size_t(i)];
        auto* codigo = new QTableWidgetItem(Q(Texto(r[colId])));
        codigo->setData(PapelExplicacao, Q(Texto(r[colExpl])));
        grdParametros->setItem(i, 0, codigo);
        grdParametros->setItem(i, 1, new QTableWidgetItem(Q(Texto(r[colDesc]))));
        grdParametros->setItem(i, 2, new QTableWidgetItem(Q(Texto(r[colValor]))));
        if (anterior && r[colId].AsInteger() == anterior) linhaAnterior = i;
    }
    // Selected only after the loop, because the signal reads the explanation from the row's first
    // item.
    if (linhaAnterior >= 0) grdParametros->setCurrentCell(linhaAnterior, 0);
}

// Reads the code back from the text of the first column. It returns 0 when there is no current row
// or the text is not a number, and the callers take 0 as no parameter.
int TfViewParametro::ParametroAtual() const
{
    const int linha = grdParametros->currentRow();
    if (linha < 0 || linha >= grdParametros->rowCount()) return 0;
    QTableWidgetItem* item = grdParametros->item(linha, 0);
    return item ? item->text().toInt() : 0;
}

void TfViewParametro::Alterar()
{
    const int id = ParametroAtual();
    if (!id) return;
    // Disabled so that a second click cannot start another change while this one runs. Both ways
    // out, normal and by exception, must enable it again.
    btnAlterar->setEnabled(false);
    try {
        FParametro->AlterarValor(id);
        // FM5_ID is the sub-category last loaded, which is the one the grid shows even if the tree
        // now stands on a category node.
        CarregarParametros(FM5_ID);
    } catch (...) {
        btnAlterar->setEnabled(true);
        throw;
    }
    btnAlterar->setEnabled(true);
}

void TfViewParametro::VisualizarLog()
{
    const int id = ParametroAtual();
    if (!id) return;
    // A code other than 0 proves that there is a current row, and each row is filled in all three
    // columns, so the item exists.
    const std::string descricao = grdParametros->item(grdParametros->currentRow(), 1)->text().toStdString();
    TfViewParametroLog log(id, *FParametro, descricao, this);
    log.ShowModal();
}

// Escape closes the form with mrCancel, and the key is set to 0 to mark it as used. Other keys
// must go on to TForm.
void TfViewParametro::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Escape) {
        key = 0;
        SetModalResult(mrCancel);
        return;
    }
    TForm::FormKeyDown(key, shift);
}
