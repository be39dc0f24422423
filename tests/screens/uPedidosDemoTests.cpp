// A new operator brings the demo's order and two of today's quick sales
// into one sale on a fresh demo installation, by keyboard only: F4 on the
// sale screen, the order number, Enter on "Confirmar"; then F3, two daily
// numbers and Enter on "Confirmar".

#include "shell/ui/uSmartEdit.h"

#include "screens/orders/uViewBuscaPedido.h"
#include "screens/orders/uViewEscolheVendaRapida2.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/uMenu.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Seeds two quick sales in the demo database, then runs the program with scripts nested as its
// windows are: menu, sale screen, and on top of that the order search, the quick-sale picker and
// the hold dialogs. Each script is queued before the key that opens its window, because that key
// press returns only after the window has closed. Texts and flags are copied into locals on the
// way and checked once Rodar has ended.
class PedidosDemo : public TProgramaDemoTest {};

TEST_F(PedidosDemo, AnOrderAndTwoQuickSalesIntoOneSaleByKeyboard)
{
    // Two quick sales the back office prepared today.
    Sql("ZIRADODU.FDB",
        "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA, CLICOD, CLINOME, VENCOD, CUPHORA,"
        " VL_MERC, VL_DESC, VL_TOTAL) VALUES (1, CURRENT_DATE, 'P', 1, 1, 1, 'CONSUMIDOR FINAL', 1, '08:10:00',"
        " 17.98, 0, 17.98)");
    Sql("ZIRADODU.FDB",
        "INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, PROREF, PRONOME, QTD, UNID, VL_UNITARIO, VL_DESCONTO, VL_TOTAL,"
        " NRCOMANDA) VALUES (1, 1, 3, '3', 'CAFE TORRADO E MOIDO 500G', 1, 'UN', 17.98, 0, 17.98, 1)");
    // CUPNUMDIA is the daily number typed in the picker, and CURRENT_DATE keeps the sale among
    // today's whenever the test runs.
    Sql("ZIRADODU.FDB",
        "INSERT INTO CUPRES (CUPNUM, CUPDATA, CUPSTATUS, CUPNUMDIA, NRCOMANDA, CLICOD, CLINOME, VENCOD, CUPHORA,"
        " VL_MERC, VL_DESC, VL_TOTAL) VALUES (2, CURRENT_DATE, 'P', 2, 2, 1, 'CONSUMIDOR FINAL', 1, '08:40:00',"
        " 16.98, 0, 16.98)");
    // Two units at 8,49 make 16,98, the same total as in the sale's header row.
    Sql("ZIRADODU.FDB",
        "INSERT INTO CUPPRO (CUPNUM, SEQ, PROCOD, PROREF, PRONOME, QTD, UNID, VL_UNITARIO, VL_DESCONTO, VL_TOTAL,"
        " NRCOMANDA) VALUES (2, 1, 2, '2', 'FEIJAO CARIOCA 1KG', 2, 'UN', 8.49, 0, 16.98, 2)");

    // The flags start false, so a window that never opened fails its check instead of passing
    // unnoticed.
    bool aberta = false, pedidoAberto = false, vendaRapidaAberta = false, confirmarFocado = false;
    std::string cliente, documento, total, cupom, rodape, totalVenda, vendasAbertas, selecionadas;
    Rodar([&](TfMenu* menu) {
        AbrirCaixaDemo();
        QuandoTela([&](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            aberta = true;
            // Leaves any maximised state first, so that the size set next holds and the screenshot
            // has fixed dimensions.
            tela->setWindowState(Qt::WindowNoState);
            tela->resize(1280, 720);
            ProcessEvents();

            WhenModal([&](QWidget* m) {
                auto* pedido = qobject_cast<TfViewBuscaPedido*>(m);
                ASSERT_NE(pedido, nullptr) << m->windowTitle().toStdString();
                pedidoAberto = true;
                ShowAndActivate(pedido);
                TypeText(nullptr, "1");
                SendKey(nullptr, Qt::Key_Return);
                // The first Enter looks the order up and fills these labels; they are read before
                // the second Enter, which confirms and closes the window.
                cliente = pedido->lblCliNome->text().toStdString();
                documento = pedido->lblCLICGC->text().toStdString();
                total = pedido->lbTotal->text().toStdString();
                confirmarFocado = pedido->btnConfirmar->hasFocus();
                SaveScreenshot(pedido, "pedido-demo");
                SendKey(nullptr, Qt::Key_Return);
            });
            SendKey(tela->edtComando, Qt::Key_F4);

            // Queued only after the F4 call has returned, so this script meets the picker and not
            // the order search.
            WhenModal([&](QWidget* m) {
                auto* rapida = qobject_cast<TfViewEscolheVendaRapida2*>(m);
                ASSERT_NE(rapida, nullptr) << m->windowTitle().toStdString();
                vendaRapidaAberta = true;
                ShowAndActivate(rapida);
                vendasAbertas = rapida->lblVendasAbertas->text().toStdString();
                rapida->edtNumero->Clear();
                // Enter takes the number and leaves the box ready for the next one, so the second
                // sale needs no clearing or refocusing.
                TypeText(nullptr, "1");
                SendKey(nullptr, Qt::Key_Return);
                TypeText(nullptr, "2");
                SendKey(nullptr, Qt::Key_Return);
                selecionadas = rapida->StatusBar0->text().toStdString();
                SaveScreenshot(rapida, "venda-rapida-demo");
                SendKey(nullptr, Qt::Key_Return);  // the empty number: to "Confirmar"
                SendKey(nullptr, Qt::Key_Return);
            });
            SendKey(tela->edtComando, Qt::Key_F3);
            ProcessEvents(50);
            cupom = tela->memCupom->toPlainText().toStdString();
            rodape = tela->memRodaPe->toPlainText().toStdString();
            totalVenda = tela->edtTotalVenda->text().toStdString();
            SaveScreenshot(tela, "tela-venda-pedido-demo");

            // The sale goes on hold so that the screen can close.
            WhenModal([](QWidget* login) {
                // Queued before the password is typed, since accepting the login brings up the
                // note dialog; Enter leaves the note blank.
                WhenModal([](QWidget* obs) { SendKey(nullptr, Qt::Key_Return); });
                TypeText(nullptr, "029999");
                SendKey(nullptr, Qt::Key_Return);
            });
            SendKey(tela->edtComando, Qt::Key_F11);
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        // Starts everything queued above and returns when the sale screen has closed; the Escape
        // after it leaves the menu, which lets Rodar finish.
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    // Stops here if the sale screen was not reached, as the values below would then all be empty.
    ASSERT_TRUE(aberta);
    // Only boxes with an error title count as failures; other notices may appear.
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." || c.titulo == "ERRO") ADD_FAILURE() << "error shown: " << c.texto;
    EXPECT_TRUE(pedidoAberto);
    EXPECT_EQ(cliente, "CLIENTE DEMONSTRACAO");
    EXPECT_EQ(documento, "123.456.789-09");
    EXPECT_EQ(total, "58,88");
    EXPECT_TRUE(confirmarFocado);
    EXPECT_TRUE(vendaRapidaAberta);
    EXPECT_EQ(vendasAbertas, "2 Vendas em aberto");
    EXPECT_EQ(selecionadas, "2 Vendas selecionados");
    for (const char* produto : {"ARROZ TIPO 1", "LEITE INTEGRAL", "CAFE TORRADO", "FEIJAO CARIOCA"})
        EXPECT_NE(cupom.find(produto), std::string::npos) << produto << "\n" << cupom;
    // Counts lines, not units: the beans alone are two units but one of the four lines.
    EXPECT_NE(rodape.find("004 Itens"), std::string::npos) << rodape;
    // The order's 58,88 plus the quick sales' 17,98 and 16,98.
    EXPECT_EQ(totalVenda, "93,84");
}

}  // namespace
