/*
 * Shows the records of a TClientDataSet in a Qt table and keeps the current row and the dataset's
 * cursor on the same record. Dataset changes reach the model through its link; a reset then takes
 * new row and column counts and has the grid restore widths and cursor. A row picked in the view
 * goes back through currentChanged, an edited cell through setData. FSeguindo and FGravando keep
 * these two paths from setting each other off. Rows count from 0 in the model but from 1 in RecNo,
 * and a section reaches its column through FVisiveis.
 */
#include "platform/ui/uDBGrid.h"

#include "platform/db/uDisplayText.h"
#include "platform/uSysUtils.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

Qt::Alignment Alinhamento(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

bool Numerico(TFieldType t) { return IsIntegerFieldType(t) || IsFloatFieldType(t); }

// The current row in sky blue with black text, whether the grid has the
// focus or not: a grid without focus still shows where its cursor is.
void PintarSelecao(QWidget* w)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, QColor(166, 202, 240));
        p.setColor(g, QPalette::HighlightedText, Qt::black);
    }
    w->setPalette(p);
}
}  // namespace

TColumn Coluna(const std::string& fieldName, const std::string& title, int width, const std::string& displayFormat)
{
    TColumn c;
    c.FieldName = fieldName;
    c.Title = title;
    c.Width = width;
    c.DisplayFormat = displayFormat;
    return c;
}

// ------------------------------------------------------------ TDataSetModel

TDataSetModel::TDataSetModel(TDBGrid& grid) : QAbstractTableModel(&grid), FGrid(grid) {}

TDataSetModel::~TDataSetModel() = default;

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return FLinhas;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return FColunas;
}

// Looks the field up by name on every call, so no field pointer is kept across a change of
// dataset. Callers treat nullptr as a cell with empty text that cannot be edited.
const TField* TDataSetModel::Campo(int coluna) const
{
    TClientDataSet* ds = FGrid.FDataSet;
    if (!ds || !ds->Active() || coluna < 0 || coluna >= int(FGrid.FVisiveis.size())) return nullptr;
    return ds->FindField(FGrid.ColunaVisivel(coluna).FieldName);
}

bool TDataSetModel::Destacada(int row) const
{
    TClientDataSet* ds = FGrid.FDataSet;
    if (FGrid.FCampoDestaque.empty() || !ds || !ds->Active()) return false;
    const TField* f = ds->FindField(FGrid.FCampoDestaque);
    if (!f) return false;
    const Variant v = ds->RecordValue(row, f->Index());
    try {
        return !v.IsNull() && v.AsBoolean();
    } catch (const EConvertError&) {
        // This runs while the view paints, so a value that does not convert to Boolean just leaves
        // the row in its normal colours.
        return false;
    }
}

std::string TDataSetModel::TextoDaCelula(int row, int coluna) const
{
    const TField* f = Campo(coluna);
    if (!f) return "";
    return DisplayText(FGrid.FDataSet->RecordValue(row, f->Index()), f->DataType(),
                       FGrid.ColunaVisivel(coluna).DisplayFormat);
}

// The value without the column's display format, unlike TextoDaCelula. The delegate reads it
// through Qt::UserRole to choose the mark.
std::string TDataSetModel::Valor(int row, int coluna) const
{
    const TField* f = Campo(coluna);
    if (!f) return "";
    return FGrid.FDataSet->RecordValue(row, f->Index()).AsString();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    // The bounds are the counts of the last reset, which may differ from the dataset's own until
    // the next one.
    if (!index.isValid() || index.row() >= FLinhas || index.column() >= FColunas) return {};
    const TColumn& col = FGrid.ColunaVisivel(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Blank text makes the base delegate paint only the cell's background; the tick or cross
        // is drawn over it afterwards.
        if (col.Marca) return {};
        return q(TextoDaCelula(index.row(), index.column()));
    // The editor opens with the formatted text, which is why setData has to take the thousands
    // dots out again.
    case Qt::EditRole: return q(TextoDaCelula(index.row(), index.column()));
    case Qt::UserRole: return q(Valor(index.row(), index.column()));
    case Qt::TextAlignmentRole: {
        if (col.Alignment) return QVariant::fromValue(Alinhamento(*col.Alignment));
        const TField* f = Campo(index.column());
        return QVariant::fromValue(Alinhamento(f && Numerico(f->DataType()) ? taRightJustify : taLeftJustify));
    }
    case Qt::ForegroundRole:
        if (Destacada(index.row())) return QColor(Qt::red);
        return {};
    case Qt::FontRole:
        if (Destacada(index.row())) {
            QFont fonte = FGrid.font();
            fonte.setBold(true);
            return fonte;
        }
        return {};
    default: return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColunas) return {};
    const TColumn& col = FGrid.ColunaVisivel(section);
    if (role == Qt::DisplayRole) return q(col.Title.empty() ? col.FieldName : col.Title);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alinhamento(col.TitleAlignment));
    return {};
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TColumn& col = FGrid.ColunaVisivel(index.column());
    if (!FGrid.FReadOnly && !col.ReadOnly && !col.Marca && Campo(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An editable flag also means that Campo found a field in an active dataset, so ds and the
    // pointer dereferenced below are not null.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    TClientDataSet* ds = FGrid.FDataSet;
    TField& f = *const_cast<TField*>(Campo(index.column()));
    std::string texto = Trim(value.toString().toStdString());
    // The dataset calls below can notify this model. While the flag is set, RecordMoved is ignored
    // and DataSetChanged does not reset at once, which would close the editor in use.
    FGravando = true;
    // Clears the flag on every way out, including the early return for a bad number and the one
    // after an exception.
    struct TFim {
        bool& gravando;
        ~TFim() { gravando = false; }
    } fim{FGravando};
    try {
        // Row 0 is record 1. The cursor must be on the edited row before Edit, since the field
        // writes to the current record.
        ds->SetRecNo(index.row() + 1);
        if (IsFloatFieldType(f.DataType()) || IsIntegerFieldType(f.DataType())) {
            // The value as shown carries thousands dots: only the comma
            // separates decimals.
            std::string numero;
            for (char c : texto)
                if (c != '.') numero += c;
            double v = 0;
            // The text is checked before Edit, so a rejected number changes no field. "1.234,5"
            // arrives here as "1234,5"; an emptied cell skips the check and clears the field
            // instead of storing zero.
            if (!numero.empty() && !TryStrToFloat(numero, v)) return false;
            ds->Edit();
            if (numero.empty()) f.Clear();
            else if (IsIntegerFieldType(f.DataType()))
                f.SetAsLargeInt(int64_t(v));
            else
                f.SetAsFloat(v);
        } else {
            ds->Edit();
            f.SetAsString(texto);
        }
        ds->Post();
    } catch (const Exception&) {
        // The exception may come from SetRecNo, before any edit began, so Cancel runs only when
        // the dataset has left browse state.
        if (ds->State() != dsBrowse) ds->Cancel();
        return false;
    }
    return true;
}

void TDataSetModel::Reset()
{
    beginResetModel();
    TClientDataSet* ds = FGrid.FDataSet;
    // A missing or closed dataset gives zero rows, while the columns stay and keep their titles.
    FLinhas = ds && ds->Active() ? ds->RecordCount() : 0;
    FColunas = int(FGrid.FVisiveis.size());
    endResetModel();
    // Both calls must follow endResetModel: the view then knows the new sections, and the reset
    // has dropped its current index, which SeguirCursor sets again.
    FGrid.AjustarColunas();
    FGrid.SeguirCursor();
}

void TDataSetModel::DataSetChanged()
{
    TClientDataSet* ds = FGrid.FDataSet;
    const int linhas = ds && ds->Active() ? ds->RecordCount() : 0;
    if (FGravando && linhas == FLinhas) {
        // The grid's own edit: the open editor must survive, so only the
        // values are repainted.
        if (FLinhas > 0 && FColunas > 0) Q_EMIT dataChanged(index(0, 0), index(FLinhas - 1, FColunas - 1));
        return;
    }
    if (FGravando) {
        // The grid's own edit changed the number of rows, so a reset is needed but not inside
        // setData. The timer runs it from the event loop, once the flag is clear, and drops it if
        // the model is destroyed first.
        QTimer::singleShot(0, this, [this] { Reset(); });
        return;
    }
    Reset();
}

void TDataSetModel::RecordMoved()
{
    if (!FGravando) FGrid.SeguirCursor();
}

void TDataSetModel::DataSetDestroyed()
{
    // Forgotten before the reset, so that Reset counts zero rows and the grid's destructor does
    // not call RemoveLink on a dataset that is gone.
    FGrid.FDataSet = nullptr;
    Reset();
}

// ------------------------------------------------------------------ TDBGrid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    FModel = new TDataSetModel(*this);
    setModel(FModel);
    setItemDelegate(new TDBGridDelegate(*this));
    verticalHeader()->hide();
    // Rows as tight as a list of a checkout screen wants them.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setAlternatingRowColors(false);
    setWordWrap(false);
    PintarSelecao(this);
    // Needs the model in place, because it ends in FModel->Reset(). It also sets the edit triggers
    // and selection behaviour that match FReadOnly.
    SetReadOnly(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick && section >= 0 && section < int(FVisiveis.size())) OnTitleClick(ColunaVisivel(section));
    });
}

TDBGrid::~TDBGrid()
{
    // The model is a child of the grid and is destroyed after this body, so the dataset must drop
    // its link here or keep a dangling pointer.
    if (FDataSet) FDataSet->RemoveLink(FModel);
}

void TDBGrid::SetDataSet(TClientDataSet* ds)
{
    if (FDataSet == ds) return;
    if (FDataSet) FDataSet->RemoveLink(FModel);
    FDataSet = ds;
    if (FDataSet) FDataSet->AddLink(FModel);
    FModel->Reset();
}

void TDBGrid::SetColumns(TColumns columns)
{
    FColumns = std::move(columns);
    // Maps a section on screen to an index in FColumns. With three columns and the second hidden
    // it holds 0 and 2, so section 1 is the third column.
    FVisiveis.clear();
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Visible) FVisiveis.push_back(int(i));
    FModel->Reset();
}

void TDBGrid::SetColumnVisible(const std::string& fieldName, bool visible)
{
    for (auto& c : FColumns)
        if (SameText(c.FieldName, fieldName)) c.Visible = visible;
    // Passes a copy through SetColumns to rebuild FVisiveis and reset the model. A name that
    // matches no column changes nothing in the list.
    SetColumns(FColumns);
}

void TDBGrid::SetReadOnly(bool on)
{
    FReadOnly = on;
    if (on) {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(QAbstractItemView::SelectRows);
    } else {
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        setSelectionBehavior(QAbstractItemView::SelectItems);
    }
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The reset makes the view ask for the item flags again and selects the current row or cell in
    // the new mode.
    FModel->Reset();
}

void TDBGrid::SetFocavel(bool on)
{
    // Clicks land on the viewport, which hands the focus to the grid when
    // the grid takes it.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    // Changing the policy does not take away focus the grid already has.
    if (!on && hasFocus()) clearFocus();
}

void TDBGrid::SetCampoDestaque(const std::string& fieldName)
{
    FCampoDestaque = fieldName;
    // Colour and font are worked out at paint time, so a repaint is enough and the cursor stays
    // where it is.
    viewport()->update();
}

int TDBGrid::LinhaAtual() const
{
    if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty()) return -1;
    return FDataSet->RecNo() - 1;
}

QString TDBGrid::Texto(int row, int section) const
{
    const QModelIndex i = FModel->index(row, section);
    if (!i.isValid()) return {};
    // A mark column has no display text, so its stored value is returned instead.
    if (ColunaVisivel(section).Marca) return FModel->data(i, Qt::UserRole).toString();
    return FModel->data(i, Qt::DisplayRole).toString();
}

void TDBGrid::AjustarColunas()
{
    for (int s = 0; s < int(FVisiveis.size()); ++s) setColumnWidth(s, ColunaVisivel(s).Width);
}

// Moves the view to the dataset's cursor. FSeguindo stays set meanwhile, so the currentChanged
// this causes does not write the position back.
void TDBGrid::SeguirCursor()
{
    if (FSeguindo) return;
    FSeguindo = true;
    const int linha = LinhaAtual();
    if (linha < 0 || linha >= FModel->rowCount()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const int coluna = currentIndex().isValid() ? currentIndex().column() : 0;
        // Keeps the operator's column when the row changes, cut to the last one: column 4 in a
        // grid of three columns becomes 2. After a reset there is no current index, so it starts
        // at column 0.
        const QModelIndex i = FModel->index(linha, std::min(coluna, std::max(0, FModel->columnCount() - 1)));
        selectionModel()->setCurrentIndex(i,
                                          QItemSelectionModel::ClearAndSelect |
                                              (FReadOnly ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
        scrollTo(i);
    }
    FSeguindo = false;
}

// The opposite direction of SeguirCursor: a row picked in the view moves the dataset's cursor.
// SetRecNo may call RecordMoved, and the flag makes the SeguirCursor behind it return at once.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (FSeguindo || !current.isValid() || !FDataSet || !FDataSet->Active()) return;
    if (FDataSet->RecNo() != current.row() + 1) {
        FSeguindo = true;
        FDataSet->SetRecNo(current.row() + 1);
        FSeguindo = false;
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown) {
        // The handler gets a copy of the key. Only setting it to 0 has an effect; with another
        // value the original event goes on unchanged.
        int key = event->key();
        OnKeyDown(key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Rows come and go only through the screen's own operations: the keys
    // that add or delete a row in a data grid do nothing here.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Tested after OnKeyDown, so a screen can still give these keys a meaning of its own.
    if (event->key() == Qt::Key_Insert || (ctrl && event->key() == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // A double click on the empty area beside or below the cells gives an invalid index and is not
    // reported.
    if (OnDblClick && indexAt(event->position().toPoint()).isValid()) OnDblClick();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    // The base class has handled the release first. Only the left button over a cell counts, and
    // the handler gets the column under the pointer at release.
    if (OnCellClick && i.isValid() && event->button() == Qt::LeftButton) OnCellClick(ColunaVisivel(i.column()));
}

// ----------------------------------------------------------- TDBGridDelegate

TDBGridDelegate::TDBGridDelegate(TDBGrid& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

void TDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    // A row shown in red keeps its red when it is the current one.
    const QVariant cor = index.data(Qt::ForegroundRole);
    if (cor.isValid()) opt.palette.setColor(QPalette::HighlightedText, cor.value<QColor>());
    QStyledItemDelegate::paint(painter, opt, index);
    if (!FGrid.ColunaVisivel(index.column()).Marca) return;

    // Case and surrounding blanks do not matter, so " s " draws a tick. Other values, null text
    // included, leave the cell blank.
    const QString valor = index.data(Qt::UserRole).toString().trimmed().toUpper();
    if (valor != QLatin1String("S") && valor != QLatin1String("N")) return;
    // The mark is a centred square 3 pixels clear of the cell's shorter side: a cell 64 wide and
    // 22 high gives 16. Cells of 8 pixels or less get no mark.
    const int lado = std::min(option.rect.height(), option.rect.width()) - 6;
    if (lado <= 2) return;
    const QRectF r(option.rect.center().x() - lado / 2.0, option.rect.center().y() - lado / 2.0, lado, lado);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (valor == QLatin1String("S")) {
        painter->setPen(QPen(QColor(0, 140, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Three points as fractions of the square. With a side of 16 the stroke runs from (1.6,
        // 8.8) down to (6.4, 13.6) and up to (14.4, 2.4).
        QPainterPath tique;
        tique.moveTo(r.left() + r.width() * 0.1, r.top() + r.height() * 0.55);
        tique.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.85);
        tique.lineTo(r.left() + r.width() * 0.9, r.top() + r.height() * 0.15);
        painter->drawPath(tique);
    } else {
        painter->setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        // Inset by 15% on each side, so a square of 16 has its diagonals between 2.4 and 13.6.
        const QRectF x = r.adjusted(r.width() * 0.15, r.height() * 0.15, -r.width() * 0.15, -r.height() * 0.15);
        painter->drawLine(x.topLeft(), x.bottomRight());
        painter->drawLine(x.topRight(), x.bottomLeft());
    }
    painter->restore();
}

QWidget* TDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = qobject_cast<QLineEdit*>(w);
    TClientDataSet* ds = FGrid.DataSet();
    const TField* f = ds && ds->Active() ? ds->FindField(FGrid.ColunaVisivel(index.column()).FieldName) : nullptr;
    // Only a line editor over a number field gets the alignment and the validator; other fields
    // keep Qt's default editor.
    if (edit && f && (IsFloatFieldType(f->DataType()) || IsIntegerFieldType(f->DataType()))) {
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Dots may stand anywhere, as setData removes them; a decimal field takes one comma and an
        // integer field none. Empty text and a lone minus also match, so setData still has to
        // check the number.
        const QString padrao =
            IsFloatFieldType(f->DataType()) ? QStringLiteral("^-?[0-9.]*,?[0-9]*$") : QStringLiteral("^-?[0-9.]*$");
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(padrao), edit));
    }
    return w;
}
