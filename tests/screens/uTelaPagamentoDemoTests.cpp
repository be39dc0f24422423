// A new operator's payment on a fresh demo installation, by keyboard only:
// two items on the sale screen, "D" for the payment screen on cash, the
// debit card for part of it and cash with change for the rest, the screen
// as it then looks, F8 refused once a payment is taken, and Escape giving
// the payment up.

#include "platform/db/uClientDataSet.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "screens/sale/uViewPagamento3.h"
#include "screens/sale/uViewVenda3.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"
#include "tests/support/core/uImpressoraGravadora.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class TelaPagamentoDemo : public TProgramaDemoTest {};

void Digitar(QLineEdit* box, const char* texto, int tecla = Qt::Key_Return)
{
    TypeText(box, QString::fromUtf8(texto));
    if (tecla) SendKey(box, tecla);
}

std::string Carteira(TfViewPagamento3* p) { return p->cdsCarteiras().FieldByName("CARTIPO").AsString(); }

TEST_F(TelaPagamentoDemo, TwoPaymentsWithChangeThenF8RefusedAndEscape)
{
    bool pagamento = false;
    std::string proposto, carteiraInicial, lista, troco, depoisDoF8, cupom;
    bool confirmaHabilitado = false, fechouPagamento = false;
    std::vector<std::string> errosNoPagamento;
    Rodar([&](TfMenu* menu) {
        AbrirCaixaDemo();
        QuandoTela([&](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            tela->setWindowState(Qt::WindowNoState);
            tela->resize(1280, 720);
            ProcessEvents();
            Digitar(tela->edtComando, "7891000100103");  // 24,90
            Digitar(tela->edtComando, "7891000300305");  // 17,98

            WhenModal([&](QWidget* m) {
                auto* p = qobject_cast<TfViewPagamento3*>(m);
                ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                pagamento = true;
                ProcessEvents();
                carteiraInicial = Carteira(p);
                proposto = p->edtValor->text().toStdString();
                // The debit card is the wallet above cash: 20,00 on it.
                SendKey(p->edtValor, Qt::Key_Up);
                Digitar(p->edtValor, "20");
                // Back to cash, and a 50 note for the rest.
                SendKey(p->edtValor, Qt::Key_Down);
                Digitar(p->edtValor, "50");
                ProcessEvents(50);
                lista = p->memPagamentos->toPlainText().toStdString();
                troco = p->lbCaptionTroco->text().toStdString() + " " + p->lbTroco->text().toStdString();
                confirmaHabilitado = p->btnConfirmar->isEnabled();
                SaveScreenshot(p, "tela-pagamento-demo");
                const size_t antes = caixas->Caixas.size();
                SendKey(p->btnConfirmar, Qt::Key_F8);
                for (size_t i = antes; i < caixas->Caixas.size(); ++i)
                    errosNoPagamento.push_back(caixas->Caixas[i].titulo + ": " + caixas->Caixas[i].texto);
                depoisDoF8 = p->memPagamentos->toPlainText().toStdString();
                SendKey(p->btnConfirmar, Qt::Key_Escape);
                fechouPagamento = !p->isVisible();
            });
            SendKey(tela->edtComando, Qt::Key_D, Qt::NoModifier, "D");
            // Back on the sale screen with the sale as it was: the coupon
            // still holds both items.
            cupom = tela->memCupom->toPlainText().toStdString();

            // The sale is put on hold with the supervisor's password.
            ColocarEmEspera(tela->edtComando, "VOLTA PARA PAGAR");
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    ASSERT_TRUE(pagamento) << "the payment screen did not open";
    EXPECT_EQ(carteiraInicial, "DINHEIRO");
    EXPECT_EQ(proposto, "42,88");
    EXPECT_EQ(lista, "01 CARTAO DE DEBITO                20,00\n"
                     "02 DINHEIRO                        50,00");
    EXPECT_EQ(troco, "Troco 27,12");
    EXPECT_TRUE(confirmaHabilitado);
    EXPECT_EQ(errosNoPagamento, std::vector<std::string>{"..:ERRO:..: Pagamento já iniciado, desconto não permitido"});
    EXPECT_EQ(depoisDoF8, lista) << "the refusal leaves the payments as they were";
    EXPECT_TRUE(fechouPagamento) << "Escape gives the payment up";
    EXPECT_NE(cupom.find("7891000300305"), std::string::npos) << cupom;
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." && c.texto != "Pagamento já iniciado, desconto não permitido")
            ADD_FAILURE() << "error shown: " << c.texto;
}

}  // namespace

namespace {

// The whole sale as a new operator makes it: F4, two items, "D", a 50 note,
// "Confirma". The coupon is issued on the demo's SAT simulator and printed
// on the recording printer, and the sale screen is free again with the
// change on its display.
TEST_F(TelaPagamentoDemo, ConfirmaIssuesPrintsAndTheSaleScreenShowsTheChange)
{
    auto gravadora = std::make_shared<TImpressoraGravadora>();
    std::string display, telaVazia, imagem;
    bool fechou = false;
    Rodar([&](TfMenu* menu) {
        AbrirCaixaDemo();
        // The demo terminal has no printer: the recording one takes the
        // receipt, printed at the end of the sale.
        impressora = gravadora;
        caixaPDV->H4_IMPRIME_NO_FIM = true;
        QuandoTela([&](QWidget* modal) {
            auto* tela = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(tela, nullptr) << modal->windowTitle().toStdString();
            tela->setWindowState(Qt::WindowNoState);
            tela->resize(1280, 720);
            ProcessEvents();
            Digitar(tela->edtComando, "7891000100103");  // 24,90
            Digitar(tela->edtComando, "7891000300305");  // 17,98
            WhenModal([&](QWidget* m) {
                auto* p = qobject_cast<TfViewPagamento3*>(m);
                ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                ProcessEvents();
                Digitar(p->edtValor, "50");
                ProcessEvents(50);
                ASSERT_TRUE(p->btnConfirmar->hasFocus()) << "nothing left: the focus on Confirma";
                SendKey(p->btnConfirmar, Qt::Key_Return);
                fechou = !p->isVisible();
            });
            SendKey(tela->edtComando, Qt::Key_D, Qt::NoModifier, "D");
            ProcessEvents(50);
            display = tela->lblDisplayPrincipal->text().toStdString();
            telaVazia = tela->memCupom->toPlainText().toStdString();
            imagem = SaveScreenshot(tela, "tela-venda-troco-demo");
            SendKey(tela->edtComando, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F4);
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_TRUE(fechou) << "Confirma closes the payment screen";
    EXPECT_EQ(display, "TROCO 7,12");
    EXPECT_EQ(telaVazia.find("7891000300305"), std::string::npos) << "the next sale starts empty";
    EXPECT_FALSE(imagem.empty());
    const std::string cupom = gravadora->Texto();
    EXPECT_NE(cupom.find("EXTRATO No."), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("Corta"), std::string::npos) << cupom;
    for (const auto& c : caixas->Caixas)
        if (c.titulo == "..:ERRO:.." || c.titulo == "ERRO") ADD_FAILURE() << c.titulo << ": " << c.texto;
}

}  // namespace
