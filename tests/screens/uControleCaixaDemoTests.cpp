// The cash control tried on a demo installation as a new user would, with
// the keyboard only: F2 on the main menu, the supervisor's authorisation, an
// opening with a change fund, a supply, a withdrawal, the statement and the
// closing with a count, leaving change for the next operator.

#include "persistence/uDMConexao.h"

#include "screens/cash/uMenuControleCaixa.h"
#include "screens/cash/uViewAberturaCaixaControle.h"
#include "screens/cash/uViewExtratoCaixa.h"
#include "screens/cash/uViewFechamentoCaixaControle.h"
#include "screens/cash/uViewRetiradaCaixaControle.h"
#include "screens/cash/uViewSuprimentoCaixaControle.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tests/screens/uCaixaTelasFixture.h"
#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/support/core/uTestDatabases.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class TControleCaixaDemoTest : public TProgramaDemoTest {};

TEST_F(TControleCaixaDemoTest, AKeyboardWalkThroughFromOpeningToClosing)
{
    std::vector<std::string> passos;
    std::string movimentos, sessao, fechamento;
    auto passo = [&passos](QWidget* w) { passos.push_back(w->windowTitle().toStdString()); };
    EXPECT_EQ(Rodar([&](TfMenu* menu) {
                  ComoSupervisor([&](QWidget* m) {
                      auto* cx = qobject_cast<TfMenuControleCaixa*>(m);
                      ASSERT_NE(cx, nullptr) << m->windowTitle().toStdString();
                      ShowAndActivate(cx);
                      passo(cx);
                      SaveScreenshot(cx, "demo-menu-controle-caixa-fechado");
                      // F2: the opening with a change fund of 100,00.
                      QuandoTela([&](QWidget* t) {
                          passo(t);
                          DigitarEnter("100,00");
                          SendKey(nullptr, Qt::Key_Return);
                      });
                      SendKey(nullptr, Qt::Key_F2);
                      SaveScreenshot(cx, "demo-menu-controle-caixa-aberto");
                      // F3: a supply of 50,00 in cash.
                      QuandoTela([&](QWidget* t) {
                          passo(t);
                          DigitarEnter("50,00");
                          SendKey(nullptr, Qt::Key_Return);
                          DigitarEnter("Troco");
                          DigitarEnter("");
                          SendKey(nullptr, Qt::Key_Return);
                      });
                      SendKey(nullptr, Qt::Key_F3);
                      // F4: a withdrawal of 30,00.
                      QuandoTela([&](QWidget* t) {
                          passo(t);
                          DigitarEnter("30,00");
                          SendKey(nullptr, Qt::Key_Return);
                          DigitarEnter("Sangria");
                          DigitarEnter("");
                          SendKey(nullptr, Qt::Key_Return);
                      });
                      SendKey(nullptr, Qt::Key_F4);
                      // F6: the statement asks the supervisor again; F2 prints.
                      ComoSupervisor([&](QWidget* t) {
                          passo(t);
                          ShowAndActivate(t);
                          SaveScreenshot(t, "demo-extrato-caixa");
                          SendKey(nullptr, Qt::Key_F2);
                          SendKey(nullptr, Qt::Key_Escape);
                      });
                      SendKey(nullptr, Qt::Key_F6);
                      // F5: the count of 120,00 in cash, 20,00 left for the next operator.
                      QuandoTela([&](QWidget* t) {
                          passo(t);
                          ShowAndActivate(t);
                          // Enter walks the count: the wallet, the change
                          // for the next operator, then "Confirmar".
                          DigitarEnter("120");
                          ProcessEvents();  // the cell's editor closes
                          DigitarEnter("20,00");
                          SaveScreenshot(t, "demo-fechamento-caixa");
                          SendKey(nullptr, Qt::Key_Return);
                      });
                      SendKey(nullptr, Qt::Key_F5);
                      TDBConnection* local = DMConexao->GetLocalSatConnection();
                      movimentos = TTestDatabases::Linhas(
                          *local, "select S2_ENTSAI, S2_TIPO_OPERACAO, S2_VALOR from CAIXA_MOVIMENTO order by S2_ID");
                      sessao = TTestDatabases::Linhas(
                          *local, "select S1_SITUACAO, S1_USUOPID_ABERTURA, S1_VALOR_PROXIMO from CAIXA_CONTROLE");
                      fechamento = TTestDatabases::Linhas(
                          *local, "select S4_CARCOD, S4_VALOR_SALDO, S4_VALOR_DIGITADO from CAIXA_FECHAMENTO");
                      SendKey(nullptr, Qt::Key_Escape);
                  });
                  SendKey(menu, Qt::Key_F2);
                  SendKey(menu, Qt::Key_Escape);
              }),
              0);
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << "box shown: " << c.titulo << ": " << c.texto;
    EXPECT_EQ(passos, (std::vector<std::string>{"Controle de caixa", "Abertura de Caixa", "Suprimento de CAIXA",
                                                "Retirada de Caixa", "Extrato de caixa", "Fechamento do Caixa"}));
    EXPECT_EQ(movimentos, "E;ABERTURA;100;|E;SUPRIMENTO;50;|S;RETIRADA;30;|S;FECHAMENTO DE CAIXA;120;|");
    EXPECT_EQ(sessao.substr(0, 2), "F;") << sessao;
    EXPECT_NE(sessao.find(";20;"), std::string::npos) << sessao;
    EXPECT_EQ(fechamento, "1;120;120;|");
}

}  // namespace
