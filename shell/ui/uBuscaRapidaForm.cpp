/*
 * Runs a SELECT built from the component's table, the columns and the typed text, copies the rows
 * into memory and hands the row the operator picks back to the component. AplicarFiltro fills
 * FLinhas and MostraLinhas paints it, so grid row r stands for FLinhas[r]; sorting and positioning
 * work on that copy without a new query. campoBusca ties the steps together: it is the column
 * filtered and ordered in the SQL and the one searched while typing. Confirma and Cancela write
 * the outcome to the component, done saves the search for the next opening, and showFormBusca
 * closes the dataset at the end.
 */
#include "shell/ui/uBuscaRapidaForm.h"

#include "platform/db/uClientDataSet.h"
#include "platform/db/uDisplayText.h"
#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uApplicationErrors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Kinds that Compara may order through AsDouble; a value of another kind makes the pair compare as
// text.
bool Numerico(const Variant& v)
{
    return v.kind() == Variant::vkInteger || v.kind() == Variant::vkFloat || v.kind() == Variant::vkCurrency ||
           v.kind() == Variant::vkDateTime;
}

// Null first, numbers and dates by value, texts without regard to case.
int Compara(const Variant& a, const Variant& b)
{
    // Two nulls are equal, and a single null sorts before any value.
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    // Both sides must be numeric. Text columns holding digits compare as text, so "10" comes
    // before "9".
    if (Numerico(a) && Numerico(b)) {
        const double x = a.AsDouble(), y = b.AsDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return q(a.AsString()).compare(q(b.AsString()), Qt::CaseInsensitive);
}
}  // namespace

// FBusca is kept as a reference, so the component must outlive the form. The widgets are built
// before the cached search at the end, because AplicarFiltro reads the edit and the check box and
// writes to the grid and the status label.
TfBuscaRapidaForm::TfBuscaRapidaForm(IBuscaRapida& busca, const TColunasGrid& colunas)
    : TForm(nullptr), FBusca(busca), FColunas(colunas)
{
    setObjectName(QStringLiteral("fBuscaRapidaForm"));
    setWindowTitle(QStringLiteral("Busca"));
    SetKeyPreview(true);

    auto* raiz = new QVBoxLayout(this);
    auto* linhaBusca = new QHBoxLayout;
    lbCampo = new QLabel(this);
    edtBusca = new QLineEdit(this);
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    btnBuscar = new QToolButton(this);
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    btnBuscar->setText(QStringLiteral("Buscar"));
    btnBuscar->setToolTip(QStringLiteral("Iniciar Busca dos dados"));
    // Clicking the button leaves the focus in the edit, so the operator can go on typing.
    btnBuscar->setFocusPolicy(Qt::NoFocus);
    chkMaiusculas = new QCheckBox(QStringLiteral("Diferenciar maiúsc./minúsc."), this);
    chkMaiusculas->setObjectName(QStringLiteral("chkMaiusculas"));
    chkMaiusculas->setFocusPolicy(Qt::NoFocus);
    linhaBusca->addWidget(lbCampo);
    linhaBusca->addWidget(edtBusca, 1);
    linhaBusca->addWidget(btnBuscar);
    linhaBusca->addWidget(chkMaiusculas);
    raiz->addLayout(linhaBusca);
    lbDica = new QLabel(QStringLiteral("* Digite o símbolo de % (porcentagem) no início do texto para "
                                       "pesquisar em qualquer parte do campo."),
                        this);
    lbDica->setWordWrap(true);
    raiz->addWidget(lbDica);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid never takes the keyboard; FormKeyDown moves the current row with the arrow keys.
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->verticalHeader()->hide();
    QPalette p = Grid->palette();
    // The current row in sky blue with black text.
    p.setColor(QPalette::Highlight, QColor(166, 202, 240));
    p.setColor(QPalette::HighlightedText, Qt::black);
    Grid->setPalette(p);
    // The column count comes first because a width can only be given to a column that exists.
    Grid->setColumnCount(static_cast<int>(FColunas.size()));
    QStringList titulos;
    for (size_t i = 0; i < FColunas.size(); ++i) {
        titulos << q(FColunas[i].Title);
        Grid->setColumnWidth(static_cast<int>(i), FColunas[i].Width);
    }
    Grid->setHorizontalHeaderLabels(titulos);
    raiz->addWidget(Grid, 1);
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    raiz->addWidget(StatusBar1);

    connect(edtBusca, &QLineEdit::textChanged, this, [this](const QString& t) { TextoMudou(t); });
    connect(btnBuscar, &QToolButton::clicked, this, [this] {
        // An exception must not leave a Qt slot, so each one ends here: database errors with their
        // own message, the others in the application's handler.
        try {
            AplicarFiltro();
        } catch (const EDatabaseError& e) {
            ShowMessageBox(std::string("ERRO AO CONSULTAR BANCO DE DADOS!") + sLineBreak + sLineBreak + e.Message(),
                           "ERRO", mtError, mbOK, mbOK);
        } catch (...) {
            HandleApplicationException(std::current_exception());
        }
    });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        Protegido([&] {
            // Confirma reads the current row, so the clicked row has to be made current first.
            Grid->setCurrentCell(row, 0);
            Confirma();
        });
    });
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { Protegido([&] { OrdenaPelaColuna(coluna); }); });

    // Without a default search field the description field is searched. If that field is not a
    // grid column, the label shows its bare name.
    campoBusca = FBusca.CampoDefaultParaPesquisa().empty() ? FBusca.CampoLista() : FBusca.CampoDefaultParaPesquisa();
    const int c = ColunaDoCampo(campoBusca);
    lbCampo->setText(c >= 0 ? q(FColunas[size_t(c)].Title) : q(campoBusca));
    StatusBar1->setText(QStringLiteral("0 Registros Encontrados"));

    // Repeats the remembered search and then looks for the remembered key in the fresh rows. If
    // the key is gone, the first row stays current, as AplicarFiltro left it.
    if (FBusca.Cache() && FBusca.Cacheado()) {
        const Variant chave = FBusca.CacheChave();
        // The edit's signal is already connected; the flag stops TextoMudou from reacting to a
        // text the program sets.
        FEscrevendo = true;
        edtBusca->setText(q(FBusca.CacheTexto()));
        FEscrevendo = false;
        AplicarFiltro();
        Posiciona(chave);
    }
    edtBusca->setFocus();
}

TfBuscaRapidaForm::~TfBuscaRapidaForm() = default;

// Index of the first column with this field name, ignoring case, or -1 when the field is not shown
// in the grid.
int TfBuscaRapidaForm::ColunaDoCampo(const std::string& campo) const
{
    for (size_t i = 0; i < FColunas.size(); ++i)
        if (SameText(FColunas[i].FieldName, campo)) return static_cast<int>(i);
    return -1;
}

// Returns -1 when no row is current, so callers can use any other result as an index into FLinhas.
int TfBuscaRapidaForm::LinhaAtual() const
{
    const int r = Grid->currentRow();
    return r >= 0 && r < Linhas() ? r : -1;
}

// Gives the raw value as text, without the column's DisplayFormat; an unknown row or field gives
// an empty string.
QString TfBuscaRapidaForm::Celula(int linha, const std::string& campo) const
{
    const int c = ColunaDoCampo(campo);
    if (linha < 0 || linha >= Linhas() || c < 0) return {};
    return q(FLinhas[size_t(linha)].valores[size_t(c)].AsString());
}

void TfBuscaRapidaForm::AplicarFiltro()
{
    TClientDataSet* ds = FBusca.ClientDataSet();
    if (!ds) throw Exception("Configure a propriedade ClientDataSet da busca " + FBusca.NomeTabela());
    std::string campos;
    // The SELECT supplies the first "A." itself: columns CODIGO and NOME give "CODIGO, A.NOME"
    // here and "SELECT A.CODIGO, A.NOME" in the command.
    for (const auto& c : FColunas) campos += (campos.empty() ? "" : ", A.") + c.FieldName;
    // The key and the description come back with the chosen row even when
    // their columns are not shown (the product search hides its key).
    const std::string chave = FBusca.CampoChave(), lista = FBusca.CampoLista();
    if (!chave.empty() && ColunaDoCampo(chave) < 0) campos += (campos.empty() ? "" : ", A.") + chave;
    // The SameText test keeps a field that is both key and description from being selected twice.
    if (!lista.empty() && ColunaDoCampo(lista) < 0 && !SameText(lista, chave))
        campos += (campos.empty() ? "" : ", A.") + lista;
    const QString texto = edtBusca->text();
    std::string condicao;
    std::string valor;
    // With no text there is no condition and only FiltroDefault limits the rows. The added % makes
    // a prefix search: "AB" becomes "ab%", while a typed "%AB" becomes "%ab%" and matches anywhere
    // in the field.
    if (!texto.isEmpty()) {
        // The typed text is a bound parameter.
        if (chkMaiusculas->isChecked()) {
            condicao = " AND A." + campoBusca + " LIKE(:BUSCA) ";
            valor = texto.toStdString() + "%";
        } else {
            condicao = " AND Lower(A." + campoBusca + ") LIKE(:BUSCA) ";
            valor = texto.toLower().toStdString() + "%";
        }
    }
    const std::string sql = "SELECT A." + campos + " FROM " + FBusca.NomeTabela() + " A WHERE 1=1 " + condicao + " " +
                            FBusca.FiltroDefault() + " Order by " + campoBusca;
    ds->Close();
    ds->SetCommandText(sql);
    // The :BUSCA placeholder is in the command only when a text was typed.
    if (!condicao.empty()) ds->Params().ParamByName("BUSCA").SetAsString(valor);
    ds->Open();

    FLinhas.clear();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TLinha l;
        for (const auto& c : FColunas) l.valores.push_back(ds->FieldByName(c.FieldName).Value());
        // FindField may return null, unlike the column lookup above it; the row then keeps a
        // default Variant as its key.
        if (TField* f = ds->FindField(FBusca.CampoChave())) l.chave = f->Value();
        if (TField* f = ds->FindField(FBusca.CampoLista())) l.lista = f->Value();
        FLinhas.push_back(std::move(l));
    }
    // The rows now come in the query's order. If "idxNormaNOME" stayed in force, the next click on
    // NOME would sort descending instead of ascending.
    FIndiceAtivo.clear();
    MostraLinhas();
    // With no rows nothing is current, which makes Enter search again instead of confirming.
    Grid->setCurrentCell(FLinhas.empty() ? -1 : 0, 0);
    StatusBar1->setText(QString::number(Linhas()) + QStringLiteral(" Registros Encontrados"));
    FBusca.DoAfterOpen();
}

// The rows keep only Variants and not their field types, so the type is passed as unknown along
// with the column's format.
std::string TextoDaCelula(const TColunaGrid& coluna, const Variant& valor)
{
    return DisplayText(valor, ftUnknown, coluna.DisplayFormat);
}

// Rebuilds the grid from FLinhas and must run after every change to its content or order. The
// table owns the items and frees those it replaces.
void TfBuscaRapidaForm::MostraLinhas()
{
    Grid->setRowCount(Linhas());
    for (int r = 0; r < Linhas(); ++r)
        for (size_t c = 0; c < FColunas.size(); ++c) {
            auto* item = new QTableWidgetItem(q(TextoDaCelula(FColunas[c], FLinhas[size_t(r)].valores[c])));
            if (FColunas[c].AlinhadoDireita) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(r, static_cast<int>(c), item);
        }
}

void TfBuscaRapidaForm::OrdenaPelaColuna(int coluna)
{
    // Calculated columns cannot be sorted; a click on one also leaves the search column as it is.
    if (coluna < 0 || coluna >= static_cast<int>(FColunas.size()) || FColunas[size_t(coluna)].Calculado) return;
    const std::string& campo = FColunas[size_t(coluna)].FieldName;
    // A second click on the same title reverses the order: "idxNormaNOME" becomes "idxDescNOME",
    // and a third click goes back to ascending. Another column starts ascending.
    const bool desc = FIndiceAtivo == "idxNorma" + campo;
    FIndiceAtivo = (desc ? "idxDesc" : "idxNorma") + campo;
    // The key is taken before the sort because row numbers change with it; Posiciona then finds
    // the same record again.
    const Variant chave = LinhaAtual() >= 0 ? FLinhas[size_t(LinhaAtual())].chave : Variant();
    // A stable sort keeps the earlier order among equal values: sorting by name and then by city
    // leaves the names in order within each city. Both directions use a strict comparison, as the
    // algorithm requires.
    std::stable_sort(FLinhas.begin(), FLinhas.end(), [&](const TLinha& a, const TLinha& b) {
        const int r = Compara(a.valores[size_t(coluna)], b.valores[size_t(coluna)]);
        return desc ? r > 0 : r < 0;
    });
    MostraLinhas();
    Posiciona(chave);
    for (int i = 0; i < Grid->columnCount(); ++i) {
        if (QTableWidgetItem* h = Grid->horizontalHeaderItem(i)) {
            QFont f = h->font();
            f.setBold(i == coluna);
            h->setFont(f);
        }
    }
    // From here on typing looks in this column, and the next query filters and orders by it.
    campoBusca = campo;
    lbCampo->setText(q(FColunas[size_t(coluna)].Title));
    // A new search in that column starts here; the sorted rows stay.
    FEscrevendo = true;
    // Without the flag, clearing the edit would reach TextoMudou with an empty text, and
    // LimpaBusca would drop the rows just sorted.
    edtBusca->clear();
    FEscrevendo = false;
    edtBusca->setFocus();
}

// Makes the first row with this key current; a null or missing key leaves the current row alone.
void TfBuscaRapidaForm::Posiciona(const Variant& chave)
{
    if (chave.IsNull()) return;
    for (int r = 0; r < Linhas(); ++r)
        if (FLinhas[size_t(r)].chave == chave) {
            Grid->setCurrentCell(r, 0);
            return;
        }
}

// Typing does not query the database. It only moves to the first loaded row whose value starts
// with the text.
void TfBuscaRapidaForm::TextoMudou(const QString& texto)
{
    if (FEscrevendo) return;
    const TEditCharCase cc = FBusca.CharCase();
    if (cc != ecNormal) {
        const QString t = cc == ecUpperCase ? texto.toUpper() : texto.toLower();
        if (t != texto) {
            // setText moves the cursor to the end, so its place is restored for edits in the
            // middle. The nested call has already positioned the grid, hence the return.
            const int pos = edtBusca->cursorPosition();
            edtBusca->setText(t);  // comes back here once
            edtBusca->setCursorPosition(pos);
            return;
        }
    }
    if (texto.isEmpty()) {
        LimpaBusca();
        return;
    }
    const int c = ColunaDoCampo(campoBusca);
    // The search field may not be a grid column; then there are no loaded values to compare.
    if (c < 0) return;
    for (int r = 0; r < Linhas(); ++r)
        if (q(FLinhas[size_t(r)].valores[size_t(c)].AsString()).startsWith(texto, Qt::CaseInsensitive)) {
            Grid->setCurrentCell(r, 0);
            return;
        }
}

// Forgets more than the grid: the component's chosen value and its cached search go too.
void TfBuscaRapidaForm::LimpaBusca()
{
    FLinhas.clear();
    MostraLinhas();
    if (TClientDataSet* ds = FBusca.ClientDataSet()) ds->Close();
    StatusBar1->setText(QStringLiteral("0 Registros Encontrados"));
    FBusca.SetValorChave(Variant());
    FBusca.SetValorLista(Variant());
    FBusca.SetCacheBusca(false, "", Variant());
    // The text is already empty when TextoMudou calls this; the Delete key arrives with text still
    // in the edit.
    if (!edtBusca->text().isEmpty()) {
        FEscrevendo = true;
        edtBusca->clear();
        FEscrevendo = false;
    }
}

void TfBuscaRapidaForm::Confirma()
{
    const int r = LinhaAtual();
    if (r < 0) return;
    FBusca.SetValorChave(FLinhas[size_t(r)].chave);
    FBusca.SetValorLista(FLinhas[size_t(r)].lista);
    // The form keeps its own copy of the key, which showFormBusca checks after the dialog closes.
    wValorChaveEscolhido = FLinhas[size_t(r)].chave;
    SetModalResult(mrOk);
}

// Empties the component's values, so an earlier choice does not survive a cancel.
void TfBuscaRapidaForm::Cancela()
{
    FBusca.SetValorChave(Variant());
    FBusca.SetValorLista(Variant());
    wValorChaveEscolhido = Variant();
    SetModalResult(mrCancel);
}

void TfBuscaRapidaForm::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Linhas() > 0) {
            // The bounds hold the move inside the rows: with 3 rows, Down on row 2 stays on 2, and
            // from no row (-1) either key lands on row 0.
            const int r = qBound(0, LinhaAtual() + (key == Qt::Key_Up ? -1 : 1), Linhas() - 1);
            Grid->setCurrentCell(r, 0);
        }
        key = 0;
        break;
    case Qt::Key_Delete:
        LimpaBusca();
        key = 0;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The first Enter searches and the next one confirms. While rows are loaded, a changed
        // text only moves the row; a new query needs the button or a cleared search.
        if (LinhaAtual() >= 0) Confirma();
        else
            AplicarFiltro();
        key = 0;
        break;
    case Qt::Key_Escape:
        Cancela();
        key = 0;
        break;
    default: TForm::FormKeyDown(key, shift);
    }
}

void TfBuscaRapidaForm::done(int result)
{
    // The search is remembered whatever the result, but it is marked as valid only when a row is
    // current.
    if (FBusca.Cache()) {
        const int r = LinhaAtual();
        FBusca.SetCacheBusca(r >= 0, edtBusca->text().toStdString(), r >= 0 ? FLinhas[size_t(r)].chave : Variant());
    }
    // The window's close box cancels like Escape.
    if (result != mrOk) wValorChaveEscolhido = Variant();
    TForm::done(result);
}

bool showFormBusca(IBuscaRapida& busca)
{
    // Fetched before the try so that the handler can close it even when the form's constructor
    // fails in its cached search.
    TClientDataSet* ds = busca.ClientDataSet();
    bool escolhido = false;
    try {
        auto form = std::make_unique<TfBuscaRapidaForm>(busca, busca.ColunasGrid());
        form->resize(busca.FormWidth(), busca.FormHeight());
        form->ShowModal();
        // An OK on a row whose key is null does not count as a choice.
        escolhido = form->ModalResult() == mrOk && !form->wValorChaveEscolhido.IsNull();
        if (escolhido) busca.ExisteValorChave(form->wValorChaveEscolhido.AsString());
    } catch (...) {
        if (ds) ds->Close();
        throw;
    }
    if (ds) ds->Close();
    return escolhido;
}

namespace {
// Wherever this dialog is linked in (every program and test that uses it),
// the quick search opens it; the program's start-up installs it as well.
const bool kDialogoInstalado = (SetDialogoBuscaRapida(&showFormBusca), true);
}  // namespace
