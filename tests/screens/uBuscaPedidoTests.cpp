// The order import by number, driven by keys on the real screen over
// back-office orders: which orders can be used, the customer's document,
// items failing the sale rules in red with their reasons on F1 and a
// recheck on F5 after the back office fixed them, and the import itself.

#include "platform/ui/uDBGrid.h"

#include "shell/ui/uSmartEdit.h"

#include "sale/uModelVenda.h"

#include "screens/orders/uControllerBuscaPedido.h"
#include "screens/orders/uViewBuscaPedido.h"
#include "screens/orders/uViewBuscaPedido_ErroItem.h"

#include "tests/screens/uPedidosFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Drives the import screen over orders written to the back office. The sale is passed as a
// reference to its pointer, so an import can fill an empty one, and a test sees from the pointer
// whether anything was imported.
class BuscaPedido : public TPedidosTest {
protected:
    // Opens the screen for the sale and runs the script on it.
    void Abrir(std::unique_ptr<TVenda>& venda, std::function<void(TfViewBuscaPedido*)> roteiro)
    {
        WhenModal([roteiro](QWidget* modal) {
            auto* v = qobject_cast<TfViewBuscaPedido*>(modal);
            ASSERT_NE(v, nullptr) << modal->windowTitle().toStdString();
            ShowAndActivate(v);
            roteiro(v);
        });
        TControllerBuscaPedido busca(venda, &db.Local(), &db.BackOffice());
    }
    // Types the number and Enter, which leaves the box and reads the order.
    // The wait window of each search takes the activation for a moment.
    static void Buscar(TfViewBuscaPedido* v, int numero)
    {
        // Keyboard focus counts only in the active window, so the screen is activated before the
        // number box is asked to take it.
        ShowAndActivate(v);
        v->edtPedNum->SetFocus();
        // Several tests search more than once on the same screen, and the earlier number must not
        // stay in front of the new one.
        v->edtPedNum->Clear();
        TypeText(v->edtPedNum->Edit(), QString::number(numero));
        SendKey(v->edtPedNum->Edit(), Qt::Key_Return);
        ShowAndActivate(v);
    }
    static std::string Texto(QLabel* l) { return l->text().toStdString(); }
    // Turns the grid into one text to compare: each cell ends in ";" and each row in "|", with
    // "red;" added to a failing row, as in "INAT;PRODUTO INATIVO;1;UN;10,00;10,00;red;|".
    static std::string Linhas(TfViewBuscaPedido* v)
    {
        std::string s;
        QAbstractItemModel* m = v->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            for (int c = 0; c < m->columnCount(); ++c) s += v->DBGrid1->Texto(r, c).toStdString() + ";";
            // The colour is read from the first column only, which stands for its whole row.
            if (m->data(m->index(r, 0), Qt::ForegroundRole).value<QColor>() == QColor(Qt::red)) s += "red;";
            s += "|";
        }
        return s;
    }
};

// Each case writes an order of its own, searches for it on a fresh screen and leaves with Escape.
// The order's state, its note, its protocol text and parameter 215 decide together whether it can
// be used.
TEST_F(BuscaPedido, WhichOrdersTheScreenTakes)
{
    struct Caso {
        const char* nome;
        const char* situacao;
        const char* obs;
        const char* protocolo;
        const char* par215;
        const char* erro;  // "" listed with "Confirmar" enabled
    } casos[] = {
        {"open", "P", "", "", "N", ""},
        {"closed without a note, 215 on", "F", "", "", "S", ""},
        {"closed without a note, 215 off", "F", "", "", "N", "Pedido indisponível para utilização"},
        {"closed with a note, 215 on", "F", "ENTREGAR DEPOIS", "", "S", "Pedido indisponível para utilização"},
        {"closed with a note, 215 off", "F", "ENTREGAR DEPOIS", "", "N", "Pedido indisponível para utilização"},
        {"already fetched", "*", "", "", "S", "Pedido indisponível para utilização"},
        {"in use, blanks and lower case", "P", "", "  em Uso ", "N", "Pedido sendo utilizado por outro usuário"},
        {"in use, closed and usable", "F", "", "EM USO", "S", "Pedido sendo utilizado por outro usuário"},
    };
    // Raised before use, so the cases take the orders 101 to 108 and stay clear of 200 and 999
    // further down.
    int pednum = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++pednum;
        // Set for each case, since the value of the case before would otherwise still apply.
        Parametro(215, c.par215);
        // One line of product 1, quantity 2 at 25.90, which the grid shows with the total "51,80".
        Pedido(pednum, 2, {{1, 2, 25.90}}, c.situacao, c.obs, c.protocolo);
        std::unique_ptr<TVenda> venda;
        bool confirmar = false;
        std::string cliente, linhas;
        Abrir(venda, [&](TfViewBuscaPedido* v) {
            Buscar(v, pednum);
            confirmar = v->btnConfirmar->isEnabled();
            cliente = Texto(v->lblCliNome);
            linhas = Linhas(v);
            SendKey(nullptr, Qt::Key_Escape);
        });
        // Holds only the boxes of the current case, although all the cases share one fixture.
        const std::vector<std::string> vistas = NovasCaixas();
        if (*c.erro) {
            EXPECT_EQ(vistas, std::vector<std::string>{std::string("..:ERRO:..: ") + c.erro});
            EXPECT_FALSE(confirmar);
            // A refused order leaves no rows on the screen.
            EXPECT_EQ(linhas, "");
        } else {
            EXPECT_TRUE(vistas.empty()) << testing::PrintToString(vistas);
            EXPECT_TRUE(confirmar);
            EXPECT_EQ(cliente, "MARIA DA SILVA");
            EXPECT_EQ(linhas, "ARR5;ARROZ 5KG;2;UN;25,90;51,80;|");
        }
        EXPECT_FALSE(venda) << "Escape imports nothing";
    }

    // Numbers that name no order, or an order without lines.
    Pedido(200, 2, {});
    std::unique_ptr<TVenda> venda;
    // Both searches run on one screen, so the first refusal must leave it ready for another
    // number.
    Abrir(venda, [&](TfViewBuscaPedido* v) {
        Buscar(v, 999);
        Buscar(v, 200);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(NovasCaixas(), (std::vector<std::string>{"..:ERRO:..: Pedido número 999 não localizado",
                                                       "..:ERRO:..: Pedido número 200 não tem itens"}));
}

// Three customers on one screen: a document of 14 digits, one of 11 and one of 13 characters. The
// searches must keep this order, because the last check relies on what the second one left in the
// label.
TEST_F(BuscaPedido, TheCustomersDocumentIsFormattedByItsLength)
{
    Pedido(1, 3, {{1, 1, 25.90}});
    Pedido(2, 2, {{1, 1, 25.90}});
    Pedido(3, 4, {{1, 1, 25.90}});
    std::unique_ptr<TVenda> venda;
    std::string cnpj, cpf, treze, nomeTreze;
    Abrir(venda, [&](TfViewBuscaPedido* v) {
        Buscar(v, 1);
        cnpj = Texto(v->lblCLICGC);
        Buscar(v, 2);
        cpf = Texto(v->lblCLICGC);
        Buscar(v, 3);
        treze = Texto(v->lblCLICGC);
        // The name does change, which shows that the third order was read although the document
        // label stayed the same.
        nomeTreze = Texto(v->lblCliNome);
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_EQ(cnpj, "11.222.333/0001-81");
    EXPECT_EQ(cpf, "123.456.789-09");
    EXPECT_EQ(treze, "123.456.789-09") << "13 characters leave the label as it was";
    EXPECT_EQ(nomeTreze, "JOSE SEM DOCUMENTO");
}

// Follows one order from failure to import on a single screen: search, reasons on F1, correction
// in the back office, recheck on F5 and confirmation with Enter.
TEST_F(BuscaPedido, FailingItemsAreRedExplainedOnF1AndRecheckedOnF5)
{
    // Product 4 is inactive, product 5 blocked for sale.
    Pedido(7, 2, {{1, 2, 25.90}, {4, 1, 10}, {5, 3, 10}});
    std::unique_ptr<TVenda> venda;
    std::string antes, total, depois, erroRef, erroTexto, erroTitulo, obsDoItem;
    // The flags start at the opposite of what is expected, so a script that stops early fails the
    // checks.
    bool confirmarAntes = true, avisos = false, confirmarDepois = false, focoDepois = false, avisosDepois = true;
    std::vector<std::string> caixasAntes, caixasDepois;
    Abrir(venda, [&](TfViewBuscaPedido* v) {
        Buscar(v, 7);
        antes = Linhas(v);
        total = Texto(v->lbTotal);
        confirmarAntes = v->btnConfirmar->isEnabled();
        avisos = v->lblAvisoDeErros->isVisible() && v->lblDicaErro->isVisible();
        // Taking the boxes here empties the list, so the later reading covers only the recheck.
        caixasAntes = NovasCaixas();
        SaveScreenshot(v, "busca-pedido-item-com-erro");

        // F1 on a row that passed does nothing; on a red one it explains.
        v->DBGrid1->setFocus();
        v->cdsItens().First();
        // No script is waiting for a window at this point, as none may open on a row that passed.
        SendKey(v->DBGrid1, Qt::Key_F1);
        // Moves to the inactive product, the first of the two red rows.
        v->cdsItens().Next();
        WhenModal([&](QWidget* m) {
            auto* erro = qobject_cast<TfViewBuscaPedido_ErroItem*>(m);
            ASSERT_NE(erro, nullptr) << m->windowTitle().toStdString();
            erroTitulo = erro->windowTitle().toStdString();
            erroRef = erro->edtReferencia->text().toStdString();
            erroTexto = erro->mmErro->toPlainText().toStdString();
            // The field uses "\r\n" and the text box gives back "\n", so the line ends are made
            // equal before the two are compared.
            obsDoItem =
                QString::fromStdString(v->cdsItens().FieldByName("OBS").AsString()).replace("\r\n", "\n").toStdString();
            SendKey(nullptr, Qt::Key_Escape);
        });
        SendKey(v->DBGrid1, Qt::Key_F1);

        // The back office fixes both products; F5 checks the order again.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADPRO SET INATIVO = 'N', BLOQVEN = 'N' WHERE PROCOD IN (4, 5);");
        // The recheck needs no retyping: F5 on the grid reads the order that is already shown.
        SendKey(v->DBGrid1, Qt::Key_F5);
        ShowAndActivate(v);
        depois = Linhas(v);
        confirmarDepois = v->btnConfirmar->isEnabled();
        focoDepois = v->btnConfirmar->hasFocus();
        avisosDepois = v->lblAvisoDeErros->isVisible();
        caixasDepois = NovasCaixas();
        // Enter imports only because the recheck moved the focus to "Confirmar".
        SendKey(nullptr, Qt::Key_Return);
    });
    EXPECT_EQ(antes, "ARR5;ARROZ 5KG;2;UN;25,90;51,80;|INAT;PRODUTO INATIVO;1;UN;10,00;10,00;red;|"
                     "BLOQ;PRODUTO BLOQUEADO;3;UN;10,00;30,00;red;|");
    // Failing items count too: 51,80 + 10,00 + 30,00.
    EXPECT_EQ(total, "91,80");
    EXPECT_FALSE(confirmarAntes);
    EXPECT_TRUE(avisos);
    ASSERT_EQ(caixasAntes.size(), 1u) << testing::PrintToString(caixasAntes);
    const std::string& msg = caixasAntes[0];
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with this text.
    EXPECT_EQ(msg.rfind("ERRO: Erro no item código [INAT] -> ", 0), 0u) << msg;
    // One box carries the reasons of both items, with an empty line between them.
    EXPECT_NE(msg.find("\r\n\r\nErro no item código [BLOQ] -> "), std::string::npos) << msg;
    EXPECT_EQ(erroTitulo, "ERRO");
    EXPECT_EQ(erroRef, "INAT");
    EXPECT_FALSE(erroTexto.empty());
    EXPECT_EQ(erroTexto, obsDoItem) << "F1 shows the item's reason";
    EXPECT_NE(QString::fromStdString(msg).replace("\r\n", "\n").toStdString().find(obsDoItem), std::string::npos)
        << "the reason the message gave";

    EXPECT_EQ(depois.find("red"), std::string::npos) << depois;
    EXPECT_TRUE(confirmarDepois);
    EXPECT_TRUE(focoDepois);
    EXPECT_FALSE(avisosDepois);
    EXPECT_TRUE(caixasDepois.empty()) << testing::PrintToString(caixasDepois);
    // Enter on "Confirmar" imported the order.
    ASSERT_TRUE(venda);
    // Each entry is the product, an "x" and the quantity, in the order of the lines.
    EXPECT_EQ(ItensDaVenda(venda.get()), "1x2;4x1;5x3;");
    EXPECT_EQ(venda->CODCLIE, 2);
    // The import marks the order as "*", the state that the screen refuses as already fetched, and
    // stores the number of the sale in it.
    EXPECT_EQ(Retaguarda("select SITUACAO, B5_NVENDA from PEDRES where PEDNUM = 7"),
              "*;" + std::to_string(venda->NVENDA) + ";|");
}

// Two different failures on confirming: an item that no longer passes leaves the screen untouched,
// while an order that is no longer available empties it. Neither may change the sale that was
// already under way.
TEST_F(BuscaPedido, AFailingConfirmationEmptiesTheScreenAndImportsNothing)
{
    Pedido(8, 1, {{1, 1, 25.90}, {3, 2, 7.99}});
    // A sale that already has an item, so a partial import would show as a change in its list.
    auto venda = Venda({2});
    const std::string itensAntes = ItensDaVenda(venda.get());
    std::string numero, linhas, cliente, documento, total;
    bool aberta = false, foco = false, mudouAoRevalidar = true;
    Abrir(venda, [&](TfViewBuscaPedido* v) {
        Buscar(v, 8);
        // A product turned inactive after the search: nothing is imported
        // and the screen stays as it was.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADPRO SET INATIVO = 'S' WHERE PROCOD = 3;");
        const std::string antes = Linhas(v);
        // The box list checked at the end has only the message of the second refusal, so this one
        // is expected to open no box.
        v->btnConfirmar->click();
        mudouAoRevalidar = Linhas(v) != antes || !v->isVisible();
        // The product is put right again, so the next refusal can come only from the state of the
        // order.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADPRO SET INATIVO = 'N' WHERE PROCOD = 3;");

        // Another terminal takes the order meanwhile.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE PEDRES SET SITUACAO = '*' WHERE PEDNUM = 8;");
        v->btnConfirmar->setFocus();
        SendKey(nullptr, Qt::Key_Return);
        ShowAndActivate(v);
        aberta = v->isVisible();
        numero = v->edtPedNum->Text();
        linhas = Linhas(v);
        cliente = Texto(v->lblCliNome);
        documento = Texto(v->lblCLICGC);
        total = Texto(v->lbTotal);
        foco = v->edtPedNum->Edit()->hasFocus();
        SendKey(nullptr, Qt::Key_Escape);
    });
    EXPECT_FALSE(mudouAoRevalidar);
    EXPECT_EQ(NovasCaixas(), std::vector<std::string>{"..:ERRO:..: Pedido indisponível para utilização"});
    EXPECT_TRUE(aberta);
    // The five values joined by "|" read "||||0,00": number, rows, name and document are empty,
    // and the total is back to zero.
    EXPECT_EQ(numero + "|" + linhas + "|" + cliente + "|" + documento + "|" + total, "|||"
                                                                                     "|0,00");
    // The emptied screen is ready for the next number to be typed.
    EXPECT_TRUE(foco);
    ASSERT_TRUE(venda);
    EXPECT_EQ(ItensDaVenda(venda.get()), itensAntes);
    // The sale is also compared as Relida returns it, besides the object the screen worked on.
    EXPECT_EQ(ItensDaVenda(Relida(*venda).get()), itensAntes);
}

}  // namespace
