// The multi-order import of one customer, driven by keys and clicks on the
// real screen: the customer's open orders only, marking them one by one or
// all at once with the count and total, the items of the marked orders,
// Escape on each page, and the imports refused or stopped half-way.

#include "platform/db/uClientDataSet.h"
#include "platform/uDateUtils.h"
#include "platform/ui/uDBGrid.h"

#include "shell/ui/uSmartEdit.h"

#include "sale/uModelVenda.h"

#include "screens/orders/uControllerBuscaPedidoV2.h"
#include "screens/orders/uViewBuscaPedidoV2.h"

#include "tests/screens/uPedidosFixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Fixture of the multi-order import tests. SetUp stores the orders, Abrir builds the controller
// and plays a script on its modal screen, and the small static helpers drive that screen or turn
// its state into one string. Scripts copy what they see into locals of the test, because the
// screen exists only while Abrir runs.
class BuscaPedidoV2 : public TPedidosTest {
protected:
    void SetUp() override
    {
        TPedidosTest::SetUp();
        // Arguments are order number, customer, lines as product, quantity and price, then the
        // situation. Customer 2 owns three open orders: 11 is worth 25.90, 12 is 2 x 7.99 + 25.90
        // = 41.88, and 13 is 0.5 x 39.90 = 19.95. The totals expected below are sums of these.
        Pedido(11, 2, {{1, 1, 25.90}});
        Pedido(12, 2, {{3, 2, 7.99}, {1, 1, 25.90}});
        Pedido(13, 2, {{2, 0.5, 39.90}});
        // Orders 14 and 15 share the customer but are in situations F and *, and 21 belongs to
        // customer 3, so a filter that drops either condition shows up as an extra row in the
        // list.
        Pedido(14, 2, {{1, 1, 25.90}}, "F");
        Pedido(15, 2, {{1, 1, 25.90}}, "*");
        Pedido(21, 3, {{1, 1, 25.90}});
    }
    void Abrir(std::unique_ptr<TVenda>& venda, std::function<void(TfViewBuscaPedidoV2*)> roteiro)
    {
        // The script has to be armed first: building the controller runs the modal screen, and
        // control comes back here only after the script has closed it.
        WhenModal([roteiro](QWidget* modal) {
            auto* v = qobject_cast<TfViewBuscaPedidoV2*>(modal);
            // A failed ASSERT leaves just this lambda, so the script is skipped and the test goes
            // on to its expectations with the starting values of its locals.
            ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
            ShowAndActivate(v);
            roteiro(v);
        });
        TControllerBuscaPedidoV2 busca(venda, *bll);
    }
    // Types the start of the customer's name and picks it with Enter.
    static void Cliente(TfViewBuscaPedidoV2* v, const char* nome)
    {
        v->edtCliente->SetFocus();
        TypeText(v->edtCliente->Edit(), nome);
        SendKey(v->edtCliente->Edit(), Qt::Key_Return);
    }
    // Gives the rows in list order as mark and number, so "N13 S12 N11 " means that only order 12
    // is marked. Rows are read by index, without a call that moves the current record, because F4
    // and the space bar act on that record. A closed dataset gives an empty string.
    static std::string Pedidos(TfViewBuscaPedidoV2* v)
    {
        std::string s;
        TClientDataSet& ds = v->cdsPedidos();
        if (!ds.Active()) return s;
        for (int r = 0; r < ds.RecordCount(); ++r)
            s += ds.RecordValue(r, ds.FieldByName("MARCADO").Index()).AsString() +
                 ds.RecordValue(r, ds.FieldByName("PEDNUM").Index()).AsString() + " ";
        return s;
    }
    // Joins count, total and the state of the advance button, as in "1/3 R$ 41,88 avançar". The
    // last word is missing while the button is disabled, so one comparison covers all three.
    static std::string Rotulos(TfViewBuscaPedidoV2* v)
    {
        return v->lblQTDSelecionada->text().toStdString() + " " + v->lblTotal->text().toStdString() +
               (v->btnAvancar->isEnabled() ? " avançar" : "");
    }
    static void Tecla(TfViewBuscaPedidoV2* v, int key) { SendKey(v->DBGridPedidos, key); }
    static void CliqueNoTitulo(TfViewBuscaPedidoV2* v, int secao)
    {
        // The click lands 5 pixels inside the section's left edge and at half the header's height.
        // It goes to the viewport, since that is the widget of a Qt item view that receives mouse
        // events.
        QHeaderView* h = v->DBGridPedidos->horizontalHeader();
        MouseClick(h->viewport(), QPoint(h->sectionViewportPosition(secao) + 5, h->height() / 2));
    }
    // Takes a row counted from zero, as the grid does, while record numbers start at one: row 1 is
    // record 2.
    static void Linha(TfViewBuscaPedidoV2* v, int r) { v->cdsPedidos().SetRecNo(r + 1); }
    std::string Situacoes() { return Retaguarda("select PEDNUM, SITUACAO from PEDRES order by PEDNUM"); }
};

// Records a snapshot after each action and compares the whole sequence at the end, so a wrong mark
// can be traced to the step that caused it. The marks carry over from one step to the next, which
// makes the order of the steps part of the expected values.
TEST_F(BuscaPedidoV2, OnlyOpenOrdersAreListedAndMarkedByKeysClicksAndTheTitle)
{
    std::unique_ptr<TVenda> venda;
    std::string lista, grade;
    std::vector<std::string> passos;
    Abrir(venda, [&](TfViewBuscaPedidoV2* v) {
        Cliente(v, "MARIA");
        lista = Pedidos(v);
        // Row 1 is order 12, the one with two lines, so the last column proves that the total
        // shown is the sum over its lines and not the price of one.
        for (int c = 0; c < v->DBGridPedidos->model()->columnCount(); ++c)
            grade += v->DBGridPedidos->Texto(1, c).toStdString() + "|";
        passos.push_back("inicio " + Rotulos(v));
        EXPECT_TRUE(v->DBGridPedidos->hasFocus());

        CliqueNoTitulo(v, 0);  // the first click marks all
        passos.push_back("titulo " + Pedidos(v) + Rotulos(v));
        CliqueNoTitulo(v, 0);  // then unmarks all
        passos.push_back("titulo " + Pedidos(v) + Rotulos(v));

        // F4 toggles the current record, so the row is set first. Row 1 is order 12, which brings
        // the total to 41.88.
        Linha(v, 1);
        Tecla(v, Qt::Key_F4);
        passos.push_back("F4 " + Pedidos(v) + Rotulos(v));
        // Row 2 is order 11: 41.88 + 25.90 = 67.78, which shows that the space bar adds to the
        // earlier mark instead of replacing it.
        Linha(v, 2);
        Tecla(v, Qt::Key_Space);
        passos.push_back("espaco " + Pedidos(v) + Rotulos(v));
        Linha(v, 1);
        // The double click hits a cell of order 12, already marked, and so takes the mark away:
        // 67.78 - 41.88 = 25.90.
        MouseDoubleClick(v->DBGridPedidos->viewport(),
                         v->DBGridPedidos->visualRect(v->DBGridPedidos->model()->index(1, 2)).center());
        passos.push_back("duplo " + Pedidos(v) + Rotulos(v));
        Tecla(v, Qt::Key_F6);
        passos.push_back("F6 " + Pedidos(v) + Rotulos(v) + (v->TudoMarcado() ? " tudo" : ""));
        CliqueNoTitulo(v, 1);  // another column's title marks nothing
        passos.push_back("numero " + Pedidos(v));
        Tecla(v, Qt::Key_F7);
        passos.push_back("F7 " + Pedidos(v) + Rotulos(v));
        SaveScreenshot(v, "selecao-pedidos");
        SendKey(nullptr, Qt::Key_Escape);  // clears the customer
        passos.push_back("esc " + Pedidos(v) + Rotulos(v) + "|" + v->edtCliente->Text());
        SendKey(nullptr, Qt::Key_Escape);  // closes
    });
    EXPECT_EQ(lista, "N13 N12 N11 ") << "only situation P, newest first";
    EXPECT_EQ(grade, "N|12|" + FormatDateTime("dd/mm/yyyy", Date()) + "|09:30|GERENTE|41,88|");
    // All three orders give 19.95 + 41.88 + 25.90 = 87.73. The total reads "R$ 0,00" before the
    // first mark but is blank once marks have been removed, and after Escape both labels and the
    // customer field are empty.
    EXPECT_EQ(passos, (std::vector<std::string>{
                          "inicio 0/3 R$ 0,00",
                          "titulo S13 S12 S11 3/3 R$ 87,73 avançar",
                          "titulo N13 N12 N11 0/3 ",
                          "F4 N13 S12 N11 1/3 R$ 41,88 avançar",
                          "espaco N13 S12 S11 2/3 R$ 67,78 avançar",
                          "duplo N13 N12 S11 1/3 R$ 25,90 avançar",
                          "F6 S13 S12 S11 3/3 R$ 87,73 avançar tudo",
                          "numero S13 S12 S11 ",
                          "F7 N13 N12 N11 0/3 ",
                          "esc  |",
                      }));
    EXPECT_FALSE(venda);
    EXPECT_TRUE(caixas->Caixas.empty()) << testing::PrintToString(Caixas());
}

// Walks the whole path of a successful import: mark, advance, go back with the marks kept, advance
// again, decline once and then confirm. A second, short opening covers Escape with no customer
// chosen.
TEST_F(BuscaPedidoV2, EnterAdvancesToTheItemsEscapeGoesBackAndYesImportsEveryMarkedOrder)
{
    std::unique_ptr<TVenda> venda;
    std::string itens, depoisEsc, pagina;
    // The flags start at the opposite of what is expected, so a script that never ran cannot pass.
    bool dicas = true, avancarFocado = false, fechouAntes = true;
    Abrir(venda, [&](TfViewBuscaPedidoV2* v) {
        // Escape before any customer would close the screen: checked last.
        Cliente(v, "MARIA");
        // Rows 0 and 1 are orders 13 and 12, worth 19.95 + 41.88 = 61.83. Order 11 stays unmarked
        // to show that it is neither listed among the items nor imported.
        Linha(v, 0);
        Tecla(v, Qt::Key_F4);
        Linha(v, 1);
        Tecla(v, Qt::Key_F4);
        SendKey(v->DBGridPedidos, Qt::Key_Return);
        pagina = v->NaPaginaDePedidos() ? "pedidos" : "itens";
        for (int r = 0; r < v->DBGridItens->model()->rowCount(); ++r) {
            for (int c = 0; c < v->DBGridItens->model()->columnCount(); ++c)
                itens += v->DBGridItens->Texto(r, c).toStdString() + ";";
            itens += "|";
        }
        dicas = v->lblF4->isVisible();
        avancarFocado = v->btnAvancar->hasFocus();
        SendKey(nullptr, Qt::Key_Escape);
        depoisEsc = (v->NaPaginaDePedidos() ? "pedidos " : "itens ") + Pedidos(v) + Rotulos(v) +
                    (v->lblF4->isVisible() ? " dicas" : "");
        SendKey(v->DBGridPedidos, Qt::Key_Return);
        // "No" to the question keeps the screen, "Yes" imports.
        caixas->Respostas["ATENÇÃO"] = {mrNo, mrYes};
        // The answers are used up in order: this Enter meets "No" and must leave the screen open,
        // and the next one meets "Yes" and imports.
        SendKey(nullptr, Qt::Key_Return);
        fechouAntes = !v->isVisible();
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_EQ(pagina, "itens");
    EXPECT_EQ(itens, "12;OLG;OLEO A GRANEL;2;LT;7,99;15,98;|12;ARR5;ARROZ 5KG;1;UN;25,90;25,90;|"
                     "13;QJM;QUEIJO MUSSARELA;0,5;KG;39,90;19,95;|")
        << "by order number, then line";
    EXPECT_FALSE(dicas);
    EXPECT_TRUE(avancarFocado);
    EXPECT_EQ(depoisEsc, "pedidos S13 S12 N11 2/3 R$ 61,83 avançar dicas");
    EXPECT_FALSE(fechouAntes);
    EXPECT_EQ(caixas->Titulos(), (std::vector<std::string>{"ATENÇÃO", "ATENÇÃO"}));
    EXPECT_EQ(caixas->Caixas[0].texto, "Confirma os itens ?");
    ASSERT_TRUE(venda);
    EXPECT_EQ(venda->CODCLIE, 2);
    // The sale takes the orders in list order, 13 before 12, although the items page shows 12
    // before 13. Each entry is product x quantity, so "2x0,5" is the half kilo of order 13.
    EXPECT_EQ(ItensDaVenda(venda.get()), "2x0,5;3x2;1x1;") << "the newest order first";
    EXPECT_EQ(Situacoes(), "11;P;|12;*;|13;*;|14;F;|15;*;|21;P;|");

    // Before any customer was chosen, Escape closes the screen.
    std::unique_ptr<TVenda> outra;
    bool aberta = true;
    Abrir(outra, [&](TfViewBuscaPedidoV2* v) {
        SendKey(nullptr, Qt::Key_Escape);
        aberta = v->isVisible();
    });
    EXPECT_FALSE(aberta);
}

// Two refusals with different outcomes. A customer clash is found before anything is imported, so
// sale and orders stay as they were. An order that fails after another one went in leaves the
// earlier one in the sale.
TEST_F(BuscaPedidoV2, ASaleOfAnotherCustomerIsRefusedAndALaterFailingOrderKeepsTheEarlierOne)
{
    auto venda = Venda({2});  // the default customer
    const std::string antes = ItensDaVenda(venda.get());
    // One "Yes" for each half of the test, as each asks for confirmation once.
    caixas->Respostas["ATENÇÃO"] = {mrYes, mrYes};
    Abrir(venda, [&](TfViewBuscaPedidoV2* v) {
        Cliente(v, "MARIA");
        Tecla(v, Qt::Key_F6);
        SendKey(v->DBGridPedidos, Qt::Key_Return);
        SendKey(nullptr, Qt::Key_Return);
        EXPECT_TRUE(v->isVisible());
        EXPECT_FALSE(v->NaPaginaDePedidos());
        // Three steps back are needed from the items page: to the orders, then clearing the
        // customer, then closing.
        SendKey(nullptr, Qt::Key_Escape);
        SendKey(nullptr, Qt::Key_Escape);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(NovasCaixas(), (std::vector<std::string>{"ATENÇÃO: Confirma os itens ?",
                                                       "..:ERRO:..: Cliente diferente da venda já iniciada"}));
    EXPECT_EQ(ItensDaVenda(venda.get()), antes);
    EXPECT_EQ(Situacoes(), "11;P;|12;P;|13;P;|14;F;|15;*;|21;P;|");

    // No sale yet: order 13 comes in, then order 11 was taken meanwhile.
    std::unique_ptr<TVenda> nova;
    bool aberta = false, itensPagina = false;
    Abrir(nova, [&](TfViewBuscaPedidoV2* v) {
        Cliente(v, "MARIA");
        Linha(v, 0);
        Tecla(v, Qt::Key_F4);
        Linha(v, 2);
        Tecla(v, Qt::Key_F4);
        SendKey(v->DBGridPedidos, Qt::Key_Return);
        // The order is taken after its items were listed and before the confirmation, so the
        // failure arises in the import itself and not in the list. Row 0, order 13, is imported
        // before it.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE PEDRES SET SITUACAO = '*' WHERE PEDNUM = 11;");
        SendKey(nullptr, Qt::Key_Return);
        aberta = v->isVisible();
        itensPagina = !v->NaPaginaDePedidos();
        v->btnCancelar->click();
        v->btnCancelar->click();
        v->btnCancelar->click();
    });
    EXPECT_EQ(NovasCaixas(), (std::vector<std::string>{"ATENÇÃO: Confirma os itens ?",
                                                       "..:ERRO:..: Pedido indisponível para utilização"}));
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(itensPagina) << "the screen stays on its page";
    ASSERT_TRUE(nova) << "the sale the first order opened stays";
    EXPECT_EQ(ItensDaVenda(nova.get()), "2x0,5;");
    EXPECT_EQ(ItensDaVenda(Relida(*nova).get()), "2x0,5;");
    // Order 13 must stay bound to the sale that received it, by situation and by sale number.
    // Otherwise it could be imported a second time.
    EXPECT_EQ(Retaguarda("select SITUACAO, B5_NVENDA from PEDRES where PEDNUM = 13"),
              "*;" + std::to_string(nova->NVENDA) + ";|");
}

TEST_F(BuscaPedidoV2, FailingItemsKeepAvancarOffAndF1ShowsTheReason)
{
    // As the highest number it heads the list, which now reads 16, 13, 12, 11. That is why the
    // script marks rows 0 and 3.
    Pedido(16, 2, {{4, 1, 10}});
    std::unique_ptr<TVenda> venda;
    bool avancar = true, avisos = false;
    std::string vermelho;
    Abrir(venda, [&](TfViewBuscaPedidoV2* v) {
        Cliente(v, "MARIA");
        Linha(v, 0);  // order 16, newest
        Tecla(v, Qt::Key_F4);
        Linha(v, 3);  // order 11
        Tecla(v, Qt::Key_F4);
        SendKey(v->DBGridPedidos, Qt::Key_Return);
        avancar = v->btnAvancar->isEnabled();
        avisos = v->lblAvisoDeErros->isVisible() && v->lblDicaErro->isVisible();
        QAbstractItemModel* m = v->DBGridItens->model();
        // Column 0 stands for its row. A cell without a foreground colour yields an invalid
        // QColor, which differs from red and gives "-".
        for (int r = 0; r < m->rowCount(); ++r)
            vermelho += m->data(m->index(r, 0), Qt::ForegroundRole).value<QColor>() == QColor(Qt::red) ? "R" : "-";
        // F1 is tried on both rows: on order 11, which has no error, it must stay silent, and on
        // order 16 it must show the reason. Hence exactly one box is expected.
        v->cdsItens().First();
        SendKey(v->DBGridItens, Qt::Key_F1);
        v->cdsItens().Last();
        SendKey(v->DBGridItens, Qt::Key_F1);
        SendKey(nullptr, Qt::Key_Escape);
        SendKey(nullptr, Qt::Key_Escape);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_FALSE(avancar);
    EXPECT_TRUE(avisos);
    EXPECT_EQ(vermelho, "-R") << "order 11 first, then the failing order 16";
    const std::vector<std::string> vistas = NovasCaixas();
    ASSERT_EQ(vistas.size(), 1u) << testing::PrintToString(vistas);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The size check then demands some text after those six characters.
    EXPECT_EQ(vistas[0].rfind("ERRO: ", 0), 0u) << vistas[0];
    EXPECT_GT(vistas[0].size(), 6u);
    EXPECT_FALSE(venda);
}

}  // namespace
