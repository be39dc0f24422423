// A new supervisor cancels the last sale on a fresh demo installation by
// keyboard only: F4 on the menu opens a free sale screen, F asks for the
// supervisor's password, the cancellation screen shows the sale and Enter
// on "Confimar" cancels it on the demo's SAT simulator.

#include "persistence/uDMConexao.h"

#include "screens/sale/uViewVenda3.h"
#include "screens/sales/uViewCancelarVenda.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The cancellation's PDF copy is made from the report templates beside
// the program, as the build and the installation put them.
class CancelarVendaDemo : public TProgramaDemoTest {};

// Runs the script once the cancellation screen is the modal window (the
// sale screen is modal too while the supervisor prompt closes and the
// cancellation screen is being made).
void QuandoCancelamento(std::function<void(TfViewCancelarVenda*)> script)
{
    auto timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, script]() {
        auto* tela = qobject_cast<TfViewCancelarVenda*>(QApplication::activeModalWidget());
        if (!tela || !tela->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        script(tela);
    });
    timer->start();
}

TEST_F(CancelarVendaDemo, TheLastSaleIsCancelledFromAFreeSaleScreenByKeyboard)
{
    int nvenda = 0;
    bool aberta = false, fechada = false, foco = false;
    std::string numero, total, chave, situacao;
    Rodar([&](TfMenu* menu) {
        nvenda = VenderNaDemo();
        QuandoTela([&](QWidget* modal) {
            auto* venda = qobject_cast<TfViewVenda3*>(modal);
            ASSERT_NE(venda, nullptr) << modal->windowTitle().toStdString();
            ProcessEvents();
            // F on the free sale screen, then the supervisor's code and
            // password, then the cancellation screen.
            WhenModal([&](QWidget* m) {
                auto* login = qobject_cast<TfViewLogin*>(m);
                ASSERT_NE(login, nullptr) << m->windowTitle().toStdString();
                QuandoCancelamento([&](TfViewCancelarVenda* tela) {
                    aberta = true;
                    ProcessEvents(50);
                    numero = tela->lbNumeroInterno->text().toStdString();
                    total = tela->lbTotal->text().toStdString();
                    chave = tela->lblChaveDeAcesso->text().toStdString();
                    foco = tela->btnConfirmar->hasFocus();
                    SaveScreenshot(tela, "cancelar-venda-demo");
                    SendKey(tela->btnConfirmar, Qt::Key_Return);
                    ProcessEvents();
                    fechada = !tela->isVisible();
                    if (!fechada) SendKey(tela->btnConfirmar, Qt::Key_Escape);
                });
                TypeText(login->edtCodSenha, "029999");
                SendKey(login->edtCodSenha, Qt::Key_Return);
            });
            SendKey(venda->edtComando, Qt::Key_F, Qt::NoModifier, "F");
            ProcessEvents();
            SendKey(venda->edtComando, Qt::Key_Escape);
        });
        SendKey(menu, Qt::Key_F4);
        situacao =
            TTestDatabases::Linhas(*DMConexao->GetLocalSatConnection(),
                                   "SELECT SITREG, STATUS_ENVIADO FROM VEND WHERE NVENDA = " + std::to_string(nvenda));
        SendKey(menu, Qt::Key_Escape);
    });
    ASSERT_GT(nvenda, 0);
    EXPECT_TRUE(aberta) << "the cancellation screen did not open";
    EXPECT_TRUE(foco) << "\"Confimar\" has the focus";
    EXPECT_TRUE(fechada);
    EXPECT_EQ(numero, QString::number(nvenda).rightJustified(6, '0').toStdString());
    EXPECT_EQ(total, "76,41");
    EXPECT_EQ(chave.size(), 44u);
    EXPECT_EQ(situacao, "*;1;|") << "cancelled and posted";
    bool sucesso = false;
    for (const auto& c : caixas->Caixas) {
        if (c.texto == "Venda Cancelada com sucesso!") sucesso = true;
        else if (c.titulo == "..:ERRO:..")
            ADD_FAILURE() << "error shown: " << c.texto;
    }
    EXPECT_TRUE(sucesso);
}

}  // namespace
