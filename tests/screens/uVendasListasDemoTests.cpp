// A new supervisor's walk through the pending and finished lists on a fresh
// demo installation, by keyboard only: two sales put on hold, F12, one
// deleted with Delete and a reason, the other taken up with F2; then Ctrl+F2
// and the reprint of the session's issued sale with F2.

#include "platform/ui/uDBGrid.h"

#include "shell/ui/uBuscaRapidaForm.h"

#include "screens/sale/uViewPendente.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/sale/uViewVendaEfetuada.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

class VendasListasDemo : public TProgramaDemoTest {};

// Enters one line of text on the sale screen's command field. The test passes bar codes, so a call
// adds one item to the sale.
void DigitarNaLista(TfViewVenda3* tela, const char* texto)
{
    TypeText(tela->edtComando, QString::fromUtf8(texto));
    SendKey(tela->edtComando, Qt::Key_Return);
}

// The password prompt answered with code and password, then the script on
// the window that follows it.
void Senha(const char* codSenha, std::function<void(QWidget*)> depois)
{
    // The script runs after this function has returned, so both arguments are captured by value.
    // The code is kept as a bare pointer, which holds because callers pass string literals.
    WhenModal([codSenha, depois](QWidget* modal) {
        auto* login = qobject_cast<TfViewLogin*>(modal);
        if (!login) {
            ADD_FAILURE() << "expected the password prompt, got " << modal->windowTitle().toStdString();
            return;
        }
        // The follow-up is armed before Return is sent, because the next window opens while that
        // key is still being handled. With a null depois nothing is armed.
        if (depois) WhenModal(depois);
        TypeText(login->edtCodSenha, codSenha);
        SendKey(login->edtCodSenha, Qt::Key_Return);
    });
}

// F11 with the supervisor and a note: the sale goes on hold.
void Reter(TfViewVenda3* tela, const char* obs)
{
    // Two windows answer F11: first the password prompt, then the input dialog that takes the
    // note. Both scripts must be in place before the key goes out below.
    Senha("029999", [obs](QWidget* m) {
        auto* dlg = qobject_cast<QInputDialog*>(m);
        ASSERT_NE(dlg, nullptr) << m->windowTitle().toStdString();
        dlg->setTextValue(obs);
        dlg->accept();
    });
    SendKey(tela->edtComando, Qt::Key_F11);
}

// Flattens the grid to text, with "|" after a cell and ";" after a row, so a check can match part
// of a row or its end. An empty grid gives "".
std::string Linhas(TDBGrid* grid)
{
    std::string s;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        for (int c = 0; c < grid->model()->columnCount(); ++c) s += grid->Texto(r, c).toStdString() + "|";
        s += ";";
    }
    return s;
}

TEST_F(VendasListasDemo, HeldSalesTakenUpAndDeletedThenTheFinishedSaleReprinted)
{
    // Results are collected here and checked after Rodar returns, since a failed ASSERT inside a
    // script leaves just that lambda and not the test.
    int emitida = 0;
    bool aberta = false;
    std::string pendentes, depoisDaExclusao, cupom, efetuadas, statusEfetuadas;
    Rodar([&](TfMenu* menu) {
        // This sale is issued before the two held ones, and its number is what the finished list
        // is searched for at the end.
        emitida = VenderNaDemo();
        QuandoTela([&](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            aberta = true;
            tela->setWindowState(Qt::WindowNoState);
            tela->resize(1280, 720);
            ProcessEvents();

            // The order of the two sales matters: the one to keep is held first and the one to
            // delete second, so one Down in the list reaches the latter.
            DigitarNaLista(tela, "7891000100103");
            Reter(tela, "VOLTA DEPOIS DO ALMOCO");
            DigitarNaLista(tela, "7891000300305");
            Reter(tela, "DESISTIU");

            // F12: the list; the second sale deleted with a reason, the
            // first taken up.
            WhenModal([&](QWidget* m) {
                auto* lista = qobject_cast<TfViewPendente*>(m);
                ASSERT_NE(lista, nullptr) << m->windowTitle().toStdString();
                ProcessEvents(20);
                // Grid and status bar are joined so that one search can tie the last row to the
                // count, as in "17,98|1|;2 Vendas pendentes".
                pendentes = Linhas(lista->DBGrid1) + lista->StatusBar1->text().toStdString();
                SaveScreenshot(lista, "vendas-pendentes-demo");
                SendKey(lista->DBGrid1, Qt::Key_Down);
                // After the password comes the reason search, answered with code 1. Both are
                // queued before Delete is pressed.
                Senha("029999", [](QWidget* b) {
                    ASSERT_NE(qobject_cast<TfBuscaRapidaForm*>(b), nullptr) << b->windowTitle().toStdString();
                    TypeText(nullptr, "1");
                    SendKey(nullptr, Qt::Key_Return);
                    SendKey(nullptr, Qt::Key_Return);
                });
                // The key returns once its dialogs are closed, so the next line already reads the
                // list without the deleted sale.
                SendKey(lista->DBGrid1, Qt::Key_Delete);
                depoisDaExclusao = Linhas(lista->DBGrid1) + lista->StatusBar1->text().toStdString();
                // Just one row is left, so F2 needs no cursor move. No script follows the password
                // because the sale goes straight to the screen.
                Senha("029999", nullptr);
                SendKey(lista->DBGrid1, Qt::Key_F2);
            });
            SendKey(tela->edtComando, Qt::Key_F12);
            ProcessEvents(20);
            cupom = tela->memCupom->toPlainText().toStdString();

            // Ctrl+F2: the logged operator opens the finished list; the
            // reprint asks for the supervisor.
            Senha("011234", [&](QWidget* m) {
                auto* lista = qobject_cast<TfViewVendaEfetuada*>(m);
                ASSERT_NE(lista, nullptr) << m->windowTitle().toStdString();
                ProcessEvents(20);
                efetuadas = Linhas(lista->DBGrid1);
                statusEfetuadas =
                    lista->StatusBar0->text().toStdString() + " / " + lista->StatusBar1->text().toStdString();
                SaveScreenshot(lista, "vendas-efetuadas-demo");
                Senha("029999", nullptr);
                SendKey(lista->DBGrid1, Qt::Key_F2);
                // The reprint leaves the finished list open, so Escape has to close it before
                // control returns to the sale screen.
                SendKey(lista->DBGrid1, Qt::Key_Escape);
            });
            SendKey(tela->edtComando, Qt::Key_F2, Qt::ControlModifier);

            // The sale taken up is still on the screen. It goes back on hold so that the Escape
            // after it can close the window.
            Reter(tela, "VOLTA DEPOIS DO ALMOCO");
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        // F4 opens the sale screen and runs the script armed above. Escape then closes the menu,
        // which lets Rodar finish.
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    ASSERT_TRUE(aberta);
    ASSERT_GT(emitida, 0);
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." || c.titulo == "ERRO") ADD_FAILURE() << "error shown: " << c.texto;
    // The match starts at the status, 10, because the sale number in the cell before it is not
    // known to the test.
    EXPECT_NE(pendentes.find("|10|CONSUMIDOR FINAL|VOLTA DEPOIS DO ALMOCO|24,90|1|;"), std::string::npos) << pendentes;
    EXPECT_NE(pendentes.find("|10|CONSUMIDOR FINAL|DESISTIU|17,98|1|;2 Vendas pendentes"), std::string::npos)
        << pendentes;
    EXPECT_NE(depoisDaExclusao.find("VOLTA DEPOIS DO ALMOCO"), std::string::npos) << depoisDaExclusao;
    EXPECT_NE(depoisDaExclusao.find("1 Vendas pendentes"), std::string::npos) << depoisDaExclusao;
    EXPECT_NE(cupom.find("7891000100103"), std::string::npos) << cupom;
    // The bars on both sides keep a short number from matching inside a longer one: 1 is searched
    // as "|1|", which "|12|" does not contain.
    EXPECT_NE(efetuadas.find("|" + std::to_string(emitida) + "|"), std::string::npos) << efetuadas;
    EXPECT_EQ(statusEfetuadas, "1 Vendas efetuadas / Nenhuma venda para transmitir");
}

}  // namespace
