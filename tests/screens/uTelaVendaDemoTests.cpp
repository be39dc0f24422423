// A new operator's first sale on a fresh demo installation, by keyboard
// only: F4 on the menu, three items (one with a quantity), the consumer's
// CPF, an item cancelled with the supervisor's password, the screen as it
// then looks, and the sale put on hold with a note.

#include "platform/uProcess.h"

#include "shell/ui/uSmartEdit.h"

#include "screens/sale/uTelaNomeCpf.h"
#include "screens/sale/uViewCancelarItem.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class TelaVendaDemo : public TProgramaDemoTest {};

// Types the text into the command box, then sends one key. The asterisk goes with its character as
// the event's text, other keys go by code alone, and with tecla at 0 no key follows, so the text
// stays unconfirmed.
void Digitar(TfViewVenda3* tela, const char* texto, int tecla = Qt::Key_Return)
{
    TypeText(tela->edtComando, QString::fromUtf8(texto));
    if (tecla == Qt::Key_Asterisk) SendKey(tela->edtComando, tecla, Qt::NoModifier, "*");
    else if (tecla)
        SendKey(tela->edtComando, tecla);
}

// The supervisor's prompt (code 02, password 9999), then the script on the
// window that follows it.
void Supervisor(std::function<void(QWidget*)> depois)
{
    // The lambda holds depois by value because it runs when the prompt comes up, after Supervisor
    // has returned. Call Supervisor before sending the key that brings up the prompt.
    WhenModal([depois](QWidget* modal) {
        auto* login = qobject_cast<TfViewLogin*>(modal);
        if (!login) {
            ADD_FAILURE() << "expected the supervisor prompt, got " << modal->windowTitle().toStdString();
            return;
        }
        // Armed before the password goes in: Enter may open the next window before SendKey
        // returns, and a handler set afterwards would come too late.
        if (depois) WhenModal(depois);
        // Code and password go as one string into a single field.
        TypeText(login->edtCodSenha, "029999");
        SendKey(login->edtCodSenha, Qt::Key_Return);
    });
}

TEST_F(TelaVendaDemo, AFirstSaleByKeyboardWithACancelledItemAndAHold)
{
    // Filled while the sale screen is open and checked after Rodar returns, when its widgets can
    // no longer be relied on.
    bool aberta = false, fechada = false;
    std::string cupom, documento, titulo, pendente, rodape, total;
    Rodar([&](TfMenu* menu) {
        AbrirCaixaDemo();
        // Set up before F4 is sent at the end of the script, so that the handler is waiting when
        // the sale screen appears.
        QuandoTela([&](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            // A failing ASSERT leaves this lambda, not the test; aberta then stays false and the
            // check after Rodar ends the test.
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            aberta = true;
            tela->setWindowState(Qt::WindowNoState);
            tela->resize(1280, 720);
            ProcessEvents();
            EXPECT_EQ(tela->lblDisplayPrincipal->text().toStdString(), "D I S P O N Í V E L");

            Digitar(tela, "7891000100103");
            Digitar(tela, "7891000200209");
            // The 3 and the asterisk set the quantity for the code that follows, so the third item
            // reads 3 UN X 4,79 on the receipt.
            Digitar(tela, "3", Qt::Key_Asterisk);
            Digitar(tela, "7891000400401");

            WhenModal([](QWidget* m) {
                auto* cpf = qobject_cast<TfTelaNomeCpf*>(m);
                ASSERT_NE(cpf, nullptr) << m->windowTitle().toStdString();
                TypeText(cpf->edtCLICGC->Edit(), "12345678909");
                SendKey(cpf->edtCLICGC->Edit(), Qt::Key_Return);
                SendKey(nullptr, Qt::Key_Return);
            });
            SendKey(tela->edtComando, Qt::Key_F9);

            // Item 2 cancelled: F, the supervisor, its number and Enter.
            Supervisor([](QWidget* m) {
                auto* lista = qobject_cast<TfViewCancelarItem*>(m);
                ASSERT_NE(lista, nullptr) << m->windowTitle().toStdString();
                TypeText(lista->edtPesquisa->Edit(), "2");
                SendKey(lista->edtPesquisa->Edit(), Qt::Key_Return);
            });
            SendKey(tela->edtComando, Qt::Key_F, Qt::NoModifier, "F");
            ProcessEvents(50);
            // Copied before F11, since the hold takes the sale off the screen.
            cupom = tela->memCupom->toPlainText().toStdString();
            documento = tela->lbCpfTitulo->text().toStdString() + " " + tela->lbcpf->text().toStdString();
            rodape = tela->memRodaPe->toPlainText().toStdString();
            total = tela->edtTotalVenda->text().toStdString();
            SaveScreenshot(tela, "tela-venda-demo");

            Supervisor([](QWidget* m) {
                auto* obs = qobject_cast<QInputDialog*>(m);
                ASSERT_NE(obs, nullptr) << m->windowTitle().toStdString();
                EXPECT_EQ(obs->windowTitle().toStdString(), "Observação Venda");
                EXPECT_EQ(obs->labelText().toStdString(), "OBS:");
                obs->setTextValue("CLIENTE VOLTA LOGO");
                obs->accept();
            });
            SendKey(tela->edtComando, Qt::Key_F11);
            // The hold's message is read before Escape closes the screen.
            pendente = tela->lblDisplayPrincipal->text().toStdString();
            SendKey(tela->edtComando, Qt::Key_Escape);
            fechada = !tela->isVisible();
        });
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    // Without this, an F4 that opened nothing would show up as a string of failures about empty
    // texts.
    ASSERT_TRUE(aberta);
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:..") ADD_FAILURE() << "error shown: " << c.texto;
    EXPECT_NE(cupom.find("01 7891000100103 ["), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("**ITEM CANCELADO R$"), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("            3 UN X 4,79"), std::string::npos) << cupom;
    EXPECT_EQ(documento, "CPF 123.456.789-09");
    // The footer still counts 003 with item 2 cancelled.
    EXPECT_NE(rodape.find("003 Itens"), std::string::npos) << rodape;
    // rfind from position 0 can match at the start alone, so the message must begin with these
    // words.
    EXPECT_EQ(pendente.rfind("Venda número ", 0), 0u) << pendente;
    EXPECT_NE(pendente.find(" está pendente"), std::string::npos) << pendente;
    EXPECT_TRUE(fechada);
}

}  // namespace
