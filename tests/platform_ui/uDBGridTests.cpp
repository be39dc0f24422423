// The data grid on the offscreen platform over in-memory datasets: column
// order, titles, alignment and display formats, hidden columns, rows in red
// bold, tick and cross marks, the editable column that never adds or deletes
// a row, and focus: a grid without focus leaves the keys with the screen's
// value box, a focusable one keeps them and hands Space, Enter, double
// clicks and title clicks to the screen.

#include "platform/db/uClientDataSet.h"
#include "platform/ui/uDBGrid.h"
#include "platform/ui/uForms.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Orders of one customer, as the multi-order screen lists them.
struct TPedidos {
    TClientDataSet cds;
    TPedidos()
    {
        cds.FieldDefs().Add("MARCADO", ftFixedChar, 1);
        cds.FieldDefs().Add("PEDNUM", ftInteger);
        cds.FieldDefs().Add("PEDDATA", ftDate);
        cds.FieldDefs().Add("VENCOD", ftInteger);
        cds.FieldDefs().Add("VENNOME", ftString, 50);
        cds.FieldDefs().Add("PEDTOT", ftFloat);
        cds.FieldDefs().Add("ERRO", ftBoolean);
        cds.CreateDataSet();
        Adiciona("N", 12, 1234.5, false);
        Adiciona("S", 11, 0.5, true);
        Adiciona("N", 10, 99, false);
        cds.First();
    }
    void Adiciona(const char* marca, int num, double total, bool erro)
    {
        cds.Append();
        cds.FieldByName("MARCADO").SetAsString(marca);
        cds.FieldByName("PEDNUM").SetAsInteger(num);
        cds.FieldByName("PEDDATA").SetAsDateTime(EncodeDate(2026, 3, num));
        cds.FieldByName("VENCOD").SetAsInteger(3);
        cds.FieldByName("VENNOME").SetAsString("ANA");
        cds.FieldByName("PEDTOT").SetAsFloat(total);
        cds.FieldByName("ERRO").SetAsBoolean(erro);
        cds.Post();
    }
    static TColumns Colunas()
    {
        TColumn marca = Coluna("MARCADO", " ", 24);
        marca.Marca = true;
        TColumn vendedor = Coluna("VENCOD", "Cód. Vendedor");
        vendedor.Visible = false;
        TColumn valor = Coluna("PEDTOT", "Valor", 90, "###,##0.00");
        valor.TitleAlignment = taRightJustify;
        return {marca,    Coluna("PEDNUM", "Número"),         Coluna("PEDDATA", "Data", 80),
                vendedor, Coluna("VENNOME", "Vendedor", 150), valor};
    }
};

// A form with a value box above a grid, as the payment and order screens
// have them.
struct TTela {
    TForm form;
    QLineEdit* edtValor;
    TDBGrid* grid;
    explicit TTela(TClientDataSet& ds, TColumns colunas)
    {
        auto* layout = new QVBoxLayout(&form);
        edtValor = new QLineEdit(&form);
        grid = new TDBGrid(&form);
        layout->addWidget(edtValor);
        layout->addWidget(grid);
        grid->SetColumns(std::move(colunas));
        grid->SetDataSet(&ds);
        form.resize(640, 300);
        ShowAndActivate(&form);
    }
    QPoint Centro(int row, int section) const { return grid->visualRect(grid->model()->index(row, section)).center(); }
    void Clica(int row, int section = 1) { MouseClick(grid->viewport(), Centro(row, section)); }
};

class DBGrid : public TQtTest {};

TEST_F(DBGrid, ColumnsShowTheirTitlesFormatsAndAlignmentWithHiddenOnesLeftOut)
{
    TPedidos p;
    TTela t(p.cds, TPedidos::Colunas());
    t.grid->SetCampoDestaque("ERRO");
    QAbstractItemModel* m = t.grid->model();

    ASSERT_EQ(m->columnCount(), 5) << "the seller's code is hidden";
    std::vector<std::string> titulos;
    for (int c = 0; c < m->columnCount(); ++c)
        titulos.push_back(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    EXPECT_EQ(titulos, (std::vector<std::string>{" ", "Número", "Data", "Vendedor", "Valor"}));
    EXPECT_EQ(m->headerData(4, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(t.grid->columnWidth(4), 90);

    EXPECT_EQ(t.grid->Texto(0, 4), "1.234,50");
    EXPECT_EQ(t.grid->Texto(1, 4), "0,50");
    EXPECT_EQ(t.grid->Texto(0, 2), "12/03/2026");
    EXPECT_EQ(t.grid->Texto(1, 0), "S");
    EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), "") << "the mark is drawn, not written";
    // Numbers to the right, texts to the left, unless the column says so.
    EXPECT_TRUE(m->data(m->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(m->data(m->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);

    // The order with an error shows in red bold, the others as usual.
    EXPECT_EQ(m->data(m->index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(m->data(m->index(1, 3), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m->data(m->index(0, 3), Qt::ForegroundRole).isValid());

    // The grid follows the dataset: a new row, a moved cursor, a sort.
    p.Adiciona("S", 9, 10, false);
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(t.grid->currentIndex().row(), 3);
    p.cds.First();
    EXPECT_EQ(t.grid->currentIndex().row(), 0);
    p.cds.SetIndexFieldNames("PEDNUM");
    EXPECT_EQ(t.grid->Texto(0, 1), "9");
    EXPECT_EQ(t.grid->currentIndex().row(), 3) << "the cursor stays on order 12";

    t.grid->SetColumnVisible("VENCOD", true);
    EXPECT_EQ(m->columnCount(), 6);
    ProcessEvents();
    SaveScreenshot(&t.form, "grade-pedidos");
}

TEST_F(DBGrid, TheEditableColumnTakesTypedAmountsAndNoRowIsAddedOrDeleted)
{
    // Counted amounts per wallet, as the cash closing shows them.
    TClientDataSet cds;
    cds.FieldDefs().Add("S4_CARCOD", ftInteger);
    cds.FieldDefs().Add("CARTIPO", ftString, 30);
    cds.FieldDefs().Add("S4_VALOR_SALDO", ftFloat);
    cds.FieldDefs().Add("S4_VALOR_DIGITADO", ftFloat);
    cds.CreateDataSet();
    for (auto [carcod, nome] : std::vector<std::pair<int, const char*>>{{1, "DINHEIRO"}, {2, "CARTAO"}}) {
        cds.Append();
        cds.FieldByName("S4_CARCOD").SetAsInteger(carcod);
        cds.FieldByName("CARTIPO").SetAsString(nome);
        cds.FieldByName("S4_VALOR_SALDO").SetAsFloat(500);
        cds.FieldByName("S4_VALOR_DIGITADO").SetAsFloat(0);
        cds.Post();
    }
    TColumn carteira = Coluna("CARTIPO", "Carteira", 200);
    carteira.ReadOnly = true;
    TColumn saldo = Coluna("S4_VALOR_SALDO");
    saldo.Visible = false;
    TTela t(cds, {carteira, saldo, Coluna("S4_VALOR_DIGITADO", "Valor", 120, "###,###,##0.00")});
    t.grid->SetReadOnly(false);
    t.grid->setFocus();
    cds.First();
    t.grid->setCurrentIndex(t.grid->model()->index(0, 1));

    // The first key opens the cell's editor, which takes the rest.
    TypeText(&t.form, "1.234,5");
    SendKey(&t.form, Qt::Key_Return);
    ProcessEvents();
    EXPECT_DOUBLE_EQ(cds.FieldByName("S4_VALOR_DIGITADO").AsFloat(), 1234.5);
    EXPECT_EQ(t.grid->Texto(0, 1), "1.234,50");
    EXPECT_EQ(cds.State(), dsBrowse);

    // Letters cannot be typed into the amount; the wallet name is not editable.
    SendKey(t.grid, Qt::Key_F2);
    TypeText(&t.form, "abc");
    SendKey(&t.form, Qt::Key_Return);
    ProcessEvents();
    EXPECT_DOUBLE_EQ(cds.FieldByName("S4_VALOR_DIGITADO").AsFloat(), 1234.5);
    t.grid->setCurrentIndex(t.grid->model()->index(0, 0));
    TypeText(&t.form, "X");
    SendKey(&t.form, Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(cds.FieldByName("CARTIPO").AsString(), "DINHEIRO");

    // The keys that add or delete rows in a data grid do nothing.
    t.grid->setCurrentIndex(t.grid->model()->index(1, 1));
    ProcessEvents();
    SendKey(t.grid, Qt::Key_Down);
    SendKey(t.grid, Qt::Key_Insert);
    SendKey(t.grid, Qt::Key_Delete, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(t.grid->model()->rowCount(), 2);
    EXPECT_EQ(cds.ChangeCount(), 2) << "only the two rows put in";
    EXPECT_EQ(cds.RecNo(), 2);
    ProcessEvents();
    SaveScreenshot(&t.form, "grade-editavel");
}

TEST_F(DBGrid, AGridWithoutFocusLeavesTheKeysWithTheValueBox)
{
    TPedidos p;
    TTela t(p.cds, TPedidos::Colunas());
    t.grid->SetFocavel(false);
    t.edtValor->setFocus();
    ProcessEvents();

    t.Clica(2);
    ProcessEvents();
    EXPECT_TRUE(t.edtValor->hasFocus());
    EXPECT_EQ(p.cds.RecNo(), 3) << "the click still moves the cursor";
    EXPECT_EQ(p.cds.FieldByName("PEDNUM").AsInteger(), 10);

    // The screen moves the cursor from its box; the grid follows.
    p.cds.Prior();
    EXPECT_EQ(t.grid->currentIndex().row(), 1);
    TypeText(t.edtValor, "12,5");
    EXPECT_EQ(t.edtValor->text(), "12,5");
    EXPECT_TRUE(t.edtValor->hasFocus());
}

TEST_F(DBGrid, AFocusableGridKeepsTheFocusAndHandsKeysClicksAndTitlesToTheScreen)
{
    TPedidos p;
    TTela t(p.cds, TPedidos::Colunas());
    std::vector<int> teclas;
    int duplos = 0;
    std::vector<std::string> titulos, celulas;
    t.grid->OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Space || key == Qt::Key_Return) {
            teclas.push_back(key);
            key = 0;
        }
    };
    t.grid->OnDblClick = [&] { ++duplos; };
    t.grid->OnTitleClick = [&](const TColumn& c) { titulos.push_back(c.FieldName); };
    t.grid->OnCellClick = [&](const TColumn& c) { celulas.push_back(c.FieldName); };
    t.grid->SetFocavel(true);
    t.edtValor->setFocus();

    t.Clica(1, 3);
    ProcessEvents();
    EXPECT_TRUE(t.grid->hasFocus());
    EXPECT_EQ(celulas, std::vector<std::string>{"VENNOME"});
    SendKey(t.grid, Qt::Key_Space);
    SendKey(t.grid, Qt::Key_Return);
    SendKey(t.grid, Qt::Key_Down);
    EXPECT_EQ(teclas, (std::vector<int>{Qt::Key_Space, Qt::Key_Return}));
    EXPECT_EQ(p.cds.RecNo(), 3) << "other keys move the grid as usual";
    MouseDoubleClick(t.grid->viewport(), t.Centro(0, 1));
    EXPECT_EQ(duplos, 1);
    EXPECT_EQ(p.cds.RecNo(), 1);

    QHeaderView* h = t.grid->horizontalHeader();
    const QPoint titulo(h->sectionViewportPosition(0) + 4, h->height() / 2);
    MouseClick(h->viewport(), titulo);
    EXPECT_EQ(titulos, std::vector<std::string>{"MARCADO"});
    EXPECT_TRUE(t.grid->hasFocus());
}

TEST_F(DBGrid, ADatasetFreedFirstIsForgotten)
{
    TForm form;
    auto* grid = new TDBGrid(&form);
    {
        TPedidos p;
        grid->SetColumns(TPedidos::Colunas());
        grid->SetDataSet(&p.cds);
        EXPECT_EQ(grid->model()->rowCount(), 3);
    }
    EXPECT_EQ(grid->DataSet(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

}  // namespace
