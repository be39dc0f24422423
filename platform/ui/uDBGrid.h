#pragma once
// The data grid of the screens: a table over an in-memory dataset that
// follows the dataset's cursor and rows by itself and moves the cursor when
// the operator picks a row. Columns come in the screen's order with their
// titles, widths, alignment and display formats; hidden columns stay in the
// list but are not shown. A grid is read-only with whole-row selection, or
// edits the columns not marked read-only (numbers typed with the Brazilian
// separators); no gesture of the grid ever adds or deletes a row. Rows whose
// Boolean field is true show in red bold; a mark column draws a tick for
// "S" and a cross for "N". Title clicks, clicks, double clicks and keys go
// to the screen's handlers.

#include "platform/db/uClientDataSet.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

struct TColumn {
    std::string FieldName;
    // Empty: the field's name.
    std::string Title;
    int Width = 64;
    // Mask of numbers ("###,###,##0.00") or of dates and times ("hh:mm").
    std::string DisplayFormat;
    // Unset: numbers to the right, everything else to the left.
    std::optional<TAlignment> Alignment;
    TAlignment TitleAlignment = taLeftJustify;
    bool Visible = true;
    // Only matters on an editable grid.
    bool ReadOnly = false;
    // Draws a tick for "S" and a cross for "N" instead of the text.
    bool Marca = false;
};
using TColumns = std::vector<TColumn>;

TColumn Coluna(const std::string& fieldName, const std::string& title = "", int width = 64,
               const std::string& displayFormat = "");

class TDBGrid;

// The rows of a dataset as a Qt model: one row per visible record in the
// dataset's order, one column per visible grid column.
class TDataSetModel : public QAbstractTableModel, public IDataSetLink {
    Q_OBJECT
public:
    explicit TDataSetModel(TDBGrid& grid);
    ~TDataSetModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void DataSetChanged() override;
    void RecordMoved() override;
    void DataSetDestroyed() override;

    void Reset();

private:
    const TField* Campo(int coluna) const;
    bool Destacada(int row) const;
    std::string TextoDaCelula(int row, int coluna) const;
    std::string Valor(int row, int coluna) const;

    TDBGrid& FGrid;
    // What the view was last told; changes reach it only through a reset.
    int FLinhas = 0;
    int FColunas = 0;
    // Set while the grid writes an edited value into the dataset.
    bool FGravando = false;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TClientDataSet* DataSet() const { return FDataSet; }
    // The grid never owns the dataset; a dataset freed first is forgotten.
    void SetDataSet(TClientDataSet* ds);

    const TColumns& Columns() const { return FColumns; }
    void SetColumns(TColumns columns);
    void SetColumnVisible(const std::string& fieldName, bool visible);
    // The visible columns, in screen order.
    const std::vector<int>& ColunasVisiveis() const { return FVisiveis; }
    const TColumn& ColunaVisivel(int section) const { return FColumns[size_t(FVisiveis[size_t(section)])]; }

    bool ReadOnly() const { return FReadOnly; }
    // Read-only grids select whole rows; editable ones select cells and start
    // editing with a typed key, F2 or a double click.
    void SetReadOnly(bool on);
    // A grid without focus leaves the keys with the screen's value box; a
    // click still moves the cursor.
    void SetFocavel(bool on);
    bool Focavel() const { return focusPolicy() != Qt::NoFocus; }

    // Boolean field whose true rows show in red bold ("" for none).
    void SetCampoDestaque(const std::string& fieldName);
    const std::string& CampoDestaque() const { return FCampoDestaque; }

    // The record under the cursor, as a row (-1 when there is none).
    int LinhaAtual() const;
    // The text shown in a cell of the visible row and column.
    QString Texto(int row, int section) const;

    // Handlers a screen hooks. A key handler consumes the key by setting it
    // to 0 (the grid then does nothing with it).
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void()> OnDblClick;
    std::function<void(const TColumn& column)> OnCellClick;
    std::function<void(const TColumn& column)> OnTitleClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TDataSetModel;
    // Puts the grid's current row on the dataset's cursor.
    void SeguirCursor();
    void AjustarColunas();

    TClientDataSet* FDataSet = nullptr;
    TDataSetModel* FModel;
    TColumns FColumns;
    std::vector<int> FVisiveis;
    bool FReadOnly = true;
    std::string FCampoDestaque;
    bool FSeguindo = false;
};

// Paints the mark columns and edits numbers with the Brazilian separators.
class TDBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDBGridDelegate(TDBGrid& grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDBGrid& FGrid;
};
