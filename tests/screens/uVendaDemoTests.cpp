// A demo installation made by the setup tool sells out of the box: the
// program starts on it, a sale goes through the business layer from the
// first item to its posting (as the sale and payment screens will run it),
// and after a restart the same sale opens again from the menu, coupon
// included. The background jobs' failures show on the menu's status line.

#include "platform/uProcess.h"

#include "persistence/uDMConexao.h"

#include "sale/uBLLVenda.h"

#include "screens/uControllerMenu.h"
#include "screens/uMenu.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/screens/uVendaDemoRoteiro.h"

#include <QLabel>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

class TVendaDemoTest : public TProgramaDemoTest {
protected:
    // The installation of this test is made by the setup tool itself, as
    // `scripts/run-demo` makes it (without forced writes: it is thrown away).
    void PrepararInstalacao(const std::string& pasta) override
    {
        const char* binarios = std::getenv("KIVO_BINARY_DIR");
        ASSERT_TRUE(binarios) << "KIVO_BINARY_DIR not set";
        const TProcessResult r =
            RunProcess({std::string(binarios) + "/tools/demo/kivo-demo-setup", "--descartavel", pasta}, "",
                       std::chrono::minutes(2));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Instalação de demonstração criada em"), std::string::npos) << r.output;
    }
};

TEST_F(TVendaDemoTest, AFreshInstallationSellsAndTheSaleOpensAgainAfterARestart)
{
    int nvenda = 0;
    RegistrarEntradaMenu(acTelaVenda, [&] { nvenda = VenderNaDemo(); });
    EXPECT_EQ(Rodar([](TfMenu* menu) { SendKey(menu, Qt::Key_F4); }), 0);
    ASSERT_GT(nvenda, 0);
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << "box shown: " << c.titulo << ": " << c.texto;

    // The program again, on what the first run left.
    bool aberta = false;
    std::string situacao;
    RegistrarEntradaMenu(acTelaVenda, [&] {
        ConferirVendaDemo(nvenda);
        aberta = true;
    });
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  menu->setWindowState(Qt::WindowNoState);
                  menu->resize(1280, 720);
                  situacao = menu->Painel(2);
                  SendKey(menu, Qt::Key_F4);
                  ProcessEvents();
                  SaveScreenshot(menu, "menu-venda-demo");
              }),
              0);
    EXPECT_TRUE(aberta);
    EXPECT_EQ(situacao, "Situação: Aberto") << "the cash session of the first run is still open";
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << "box shown: " << c.titulo << ": " << c.texto;
}

class TMenuAvisoTarefasTest : public TProgramaDemoTest {};

// A pending sale the back office refuses: the job goes on, logs it and
// puts the failure on the menu's status line at once; the next clean run
// clears it.
TEST_F(TMenuAvisoTarefasTest, APostingFailureInTheBackgroundShowsOnTheMenuUntilACleanRun)
{
    Sql("LOCAL.FDB",
        "INSERT INTO VEND (NVENDA, NCAIXA, CODCLIE, STCOD, SITREG, DTVENDA, HRVENDA, VALTOTAL, STATUS_ENVIADO)"
        " VALUES (7, 1, 1, 40, 'V', CURRENT_DATE, CURRENT_TIME, 10, 0)");
    // The back office takes no sale of 5.00 or more.
    Sql("ZIRADODU.FDB", "ALTER TABLE VEND ADD CONSTRAINT CK_VEND_RECUSADA CHECK (VALTOTAL < 5)");
    auto enviar = [this] {
        TBLLVenda(DMConexao->GetLocalSatConnection(), DMConexao->GetZIRADoduConnection()).EnviarVendasPendentes();
    };
    RegistrarEntradaMenu(acTelaVenda, enviar);
    std::string antes, depois, limpo;
    bool visivel = false, oculto = false;
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  menu->setWindowState(Qt::WindowNoState);
                  menu->resize(1280, 720);
                  antes = menu->lblAvisoTarefas->text().toStdString();
                  SendKey(menu, Qt::Key_F4);
                  ProcessEvents();
                  depois = menu->lblAvisoTarefas->text().toStdString();
                  visivel = menu->lblAvisoTarefas->isVisible();
                  SaveScreenshot(menu, "menu-aviso-tarefas");
                  // A sale the back office takes.
                  Sql("LOCAL.FDB", "UPDATE VEND SET VALTOTAL = 1 WHERE NVENDA = 7");
                  SendKey(menu, Qt::Key_F4);
                  ProcessEvents();
                  limpo = menu->lblAvisoTarefas->text().toStdString();
                  oculto = !menu->lblAvisoTarefas->isVisible();
              }),
              0);
    EXPECT_EQ(antes, "");
    EXPECT_EQ(depois.rfind("Vendas não enviadas ao KIVO-Corp: 1 (venda 7: ", 0), 0u) << depois;
    EXPECT_NE(depois.find("CK_VEND_RECUSADA"), std::string::npos) << depois;
    EXPECT_EQ(depois.find('\r'), std::string::npos) << "one line";
    EXPECT_TRUE(visivel);
    EXPECT_EQ(limpo, "");
    EXPECT_TRUE(oculto);
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << "box shown: " << c.titulo << ": " << c.texto;
}

}  // namespace
