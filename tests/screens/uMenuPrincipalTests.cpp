// The main menu: its terminal-dependent controls, status bar and keys on a
// scripted view, then the real program on a demo installation driven by the
// operator's keys, with screenshots of the login and the menu.

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"
#include "platform/ui/uForms.h"

#include "persistence/uAppTerminate.h"

#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"
#include "sale/uTipoSat.h"

#include "sat/uIContingenciaNFCe.h"
#include "sat/uISat.h"
#include "sat/uSatNulo.h"

#include "nfce/uBLLNFCe.h"

#include "devices/printer/uImpressoraNula.h"
#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDedicado.h"
#include "devices/tef/uTEFNulo.h"

#include "screens/nfce/uMenuNFCe.h"
#include "screens/uControllerMenu.h"
#include "screens/uMenu.h"
#include "screens/uViewLogin.h"

#include "tools/demo/uInstalacaoDemo.h"

#include "tests/screens/uProgramaDemoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// Stands in for the menu window and records what the controller asks of it. Panels, controls and
// actions keep just the last value set, so a test sees the state after the latest update, while
// repaints and closings are counted and never reset. Nothing is closed for real: Fechar adds one
// to fechamentos and the controller can go on being used.
class TViewMenuRoteiro : public IViewMenu {
public:
    void SetVersao(const std::string& texto) override { versao = texto; }
    void SetPainel(int indice, const std::string& texto) override { paineis[indice] = texto; }
    void SetControleVisivel(TControleMenu controle, bool visivel) override { visiveis[controle] = visivel; }
    void SetAcaoHabilitada(TAcaoMenu acao, bool habilitada) override { habilitadas[acao] = habilitada; }
    void ProcessarMensagens() override { ++repinturas; }
    void Fechar() override { ++fechamentos; }

    std::string versao;
    std::map<int, std::string> paineis;
    // Reading a control that was never set through operator[] adds it as false.
    std::map<TControleMenu, bool> visiveis;
    std::map<TAcaoMenu, bool> habilitadas;
    int repinturas = 0;
    int fechamentos = 0;
};

// The controller on globals set by hand, as after a complete start-up.
class TControllerMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The menu entries are shared by the whole process, so they go back to their defaults
        // before each one is replaced below.
        RestaurarEntradasMenu();
        // The loop variable is captured by value, so each entry records its own action. Running an
        // action then appends it to abertas instead of opening a screen, and repeated actions stay
        // in the list.
        for (int a = 0; a < QuantidadeAcoesMenu; ++a)
            RegistrarEntradaMenu(TAcaoMenu(a), [this, a] { abertas.push_back(TAcaoMenu(a)); });
        usuarioLogado = std::make_shared<TUsuario>();
        usuarioLogado->USUNAME = "MARIA";
        parametros = std::make_shared<TParametro>();
        configuracao = std::make_shared<TConfiguracao>();
        caixaPDV = std::make_shared<TCaixaPDV>();
        // A SAT terminal by default, as in the "Sat" case below; the parameterised test overwrites
        // it for its own rows.
        caixaPDV->MODELO_SAT = 2;
        emitente = std::make_shared<TCadEmp>();
        // The null devices give the status bar fixed texts, such as "Impressora: Sem impressora",
        // with no hardware involved.
        sat = std::make_shared<TSatNulo>();
        impressora = std::make_shared<TImpressoraNula>();
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        TEF = std::make_shared<TTEFNulo>();
        Teclado = new TTeclado();
    }
    // The recording entries hold a pointer to this fixture, so they must be gone before it is
    // destroyed.
    void TearDown() override { RestaurarEntradasMenu(); }

    TGlobaisFixture globais;
    TViewMenuRoteiro view;
    // Actions run through the recording entries, in the order they were opened.
    std::vector<TAcaoMenu> abertas;
};

// The three numbers go into the terminal row; the three flags are what the menu must show for
// them.
struct TCasoTerminal {
    const char* nome;
    int modelo, tpEmis, ambiente;
    bool contingencia, homologacao, nfce;
};

class TModoTerminalTest : public TControllerMenuTest, public ::testing::WithParamInterface<TCasoTerminal> {};

TEST_P(TModoTerminalTest, ControlsFollowTheTerminalRow)
{
    const auto& c = GetParam();
    caixaPDV->MODELO_SAT = c.modelo;
    caixaPDV->SetH4_NFCE_TPEMIS(c.tpEmis);
    caixaPDV->H4_NFCE_AMBIENTE = c.ambiente;
    // Built after the row is filled, but the row only takes effect at UpdateCaixaPDV. Until then
    // the homologation label is visible even for the cases that end with it hidden.
    TControllerMenu menu(view);
    EXPECT_TRUE(view.visiveis[cmLblHomologacao]) << "visible until the terminal is known";
    menu.UpdateCaixaPDV();
    EXPECT_EQ(view.visiveis[cmLblContingencia], c.contingencia);
    EXPECT_EQ(view.visiveis[cmLblHomologacao], c.homologacao);
    EXPECT_EQ(view.visiveis[cmBtnNFCes], c.nfce);
    // The configuration and status buttons belong to SAT terminals, so they are always the
    // opposite of the NFC-e button: each terminal shows one set or the other.
    EXPECT_EQ(view.visiveis[cmBtnConfigure], !c.nfce);
    EXPECT_EQ(view.visiveis[cmBtnConsultaStatus], !c.nfce);
    EXPECT_EQ(menu.AcaoHabilitada(acNFCes), c.nfce);
    EXPECT_EQ(menu.AcaoHabilitada(acTestarSat), !c.nfce);
    EXPECT_TRUE(menu.AcaoHabilitada(acConsultaStatusOperacional)) << "only its button hides";

    // F10 and F12 open only what the terminal has.
    menu.booPodeFechar = true;
    menu.FormKeyDown(tmF10);
    menu.FormKeyDown(tmF12);
    // Both keys are sent in each case but one action is expected. With model 2, F10 opens nothing
    // and F12 runs acTestarSat; with model 11, F10 runs acNFCes and F12 opens nothing.
    EXPECT_EQ(abertas, std::vector<TAcaoMenu>{c.nfce ? acNFCes : acTestarSat});
}

// Models 2 and 9 count as SAT and 11 as NFC-e. "NFCeContingencia" has emission type 9 and
// environment 2, so all three flags are true; "NFCeNormal" has 1 and 1, which leaves only nfce.
// "SatHomologacao" shows that the homologation label depends on the environment and not on the
// model.
INSTANTIATE_TEST_SUITE_P(Casos, TModoTerminalTest,
                         ::testing::Values(TCasoTerminal{"Sat", 2, 1, 1, false, false, false},
                                           TCasoTerminal{"SatHomologacao", 9, 1, 2, false, true, false},
                                           TCasoTerminal{"NFCeContingencia", 11, 9, 2, true, true, true},
                                           TCasoTerminal{"NFCeNormal", 11, 1, 1, false, false, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TControllerMenuTest, StatusBarShowsTerminalCashPrinterAndFiscalDevice)
{
    TControllerMenu menu(view);
    for (const auto& [nr, texto] :
         std::vector<std::pair<int, std::string>>{{7, "Caixa Nr. 07"}, {123, "Caixa Nr. 123"}}) {
        // The same menu takes both rows, so the second update must replace the first texts. The
        // number is padded to two digits but not cut: 7 gives "07" and 123 stays "123".
        configuracao->NRCaixa = nr;
        // The open state changes along with the number: 7 is closed and 123 is open.
        configuracao->CaixaAberto = nr == 123;
        menu.UpdateConfig();
        EXPECT_EQ(view.paineis[1], texto);
        EXPECT_EQ(view.paineis[2], nr == 123 ? "Situação: Aberto" : "Situação: Fechado");
    }
    EXPECT_EQ(view.paineis[0], "Usuário: MARIA");
    EXPECT_EQ(view.paineis[3], "Impressora: Sem impressora");
    EXPECT_EQ(view.paineis[4], "SAT-Fiscal: Nenhum Sat Configurado");

    auto* proxy = impressoraProxy.get();
    // Registering is enough to update the printer panel: the "On-line" suffix is expected with no
    // other call in between. The single repaint also shows that the two UpdateConfig calls above
    // asked for none.
    proxy->RegisterObserver(&menu);
    EXPECT_EQ(view.paineis[3], "Impressora: Sem impressora - On-line");
    EXPECT_EQ(view.repinturas, 1);
    // The proxy is held by a global and outlives the local menu, so the menu is taken off its list
    // before it is destroyed.
    proxy->RemoveObserver(&menu);
}

TEST_F(TControllerMenuTest, KeysOpenTheirScreensAndNothingWhileTheSaleRuns)
{
    TControllerMenu menu(view);
    // Set by hand because no start-up runs in these tests.
    menu.booPodeFechar = true;
    for (TTeclaMenu t : {tmF2, tmF4, tmCtrlA, tmLetraM, tmCtrlP, tmF11}) menu.FormKeyDown(t);
    // FormKeyPress takes the character by reference and sets it to zero once it has handled it, so
    // it needs a variable that can be checked afterwards.
    char enter = '\r';
    menu.FormKeyPress(enter);
    EXPECT_EQ(enter, 0);
    // F2, F4, Ctrl+A, M and Ctrl+P give the first five entries and Enter the sixth. Ctrl+A and M
    // both lead to the price query, F4 and Enter both to the sale, and F11 adds nothing.
    EXPECT_EQ(abertas, (std::vector<TAcaoMenu>{acTodasOperacoesCX, acTelaVenda, acConsultaPreco, acConsultaPreco,
                                               acParametrosSistema, acTelaVenda}))
        << "F11 stays off without a card program";

    // While the sale screen runs the menu neither closes nor takes keys.
    bool podiaFechar = true;
    // This entry replaces the recording one and adds nothing to abertas. It runs inside Executar,
    // so the calls in it reach the controller while the sale is still open.
    RegistrarEntradaMenu(acTelaVenda, [&] {
        podiaFechar = menu.FormCloseQuery();
        char esc = '\x1b';
        menu.FormKeyPress(esc);
        EXPECT_TRUE(menu.FormKeyDown(tmF2)) << "taken and ignored";
        // Leaving by an exception checks that the menu is unlocked on the failure path too, not
        // only when the sale screen returns normally.
        throw Exception("Caixa fechado");
    });
    EXPECT_THROW(menu.Executar(acTelaVenda), Exception);
    EXPECT_FALSE(podiaFechar);
    EXPECT_EQ(view.fechamentos, 0);
    // Still the six actions from before, so F2 pressed during the sale opened nothing.
    EXPECT_EQ(abertas.size(), 6u);
    EXPECT_TRUE(menu.FormCloseQuery()) << "closing is allowed again after the sale screen failed";

    // The same key that was ignored during the sale now asks the view to close, exactly once.
    char esc = '\x1b';
    menu.FormKeyPress(esc);
    EXPECT_EQ(view.fechamentos, 1);
}

TEST_F(TControllerMenuTest, ScreensWhoseGlobalsAreMissingDoNotOpen)
{
    // Without the issuer the sale must not open, while the price query does not depend on it and
    // still runs.
    emitente.reset();
    TControllerMenu menu(view);
    menu.Executar(acTelaVenda);
    menu.Executar(acConsultaPreco);
    EXPECT_EQ(abertas, std::vector<TAcaoMenu>{acConsultaPreco});
    // Returns a description of the missing global, or an empty text when the action has all it
    // needs.
    EXPECT_EQ(TControllerMenu::GlobalAusente(acTelaVenda), "a empresa emitente");
    EXPECT_EQ(TControllerMenu::GlobalAusente(acConsultaPreco), "");
}

// ---- the real program on the demo installation

class TMenuPrincipalTest : public TProgramaDemoTest {};

TEST_F(TMenuPrincipalTest, OperatorKeysOnTheRunningProgram)
{
    std::vector<std::string> abertas;
    // The name is captured by value because the parameter is gone when the entry runs; abertas is
    // captured by reference and lives until the end of the test, after Rodar has returned.
    auto registrar = [&](TAcaoMenu a, const char* nome) {
        RegistrarEntradaMenu(a, [&abertas, nome] { abertas.push_back(nome); });
    };
    registrar(acTodasOperacoesCX, "caixa");
    registrar(acNFCes, "nfce");
    registrar(acTEF, "tef");
    registrar(acTestarSat, "sat");
    registrar(acConsultaPreco, "preco");
    registrar(acConsultaStatusOperacional, "status");
    bool menuFechavelNaVenda = true;
    RegistrarEntradaMenu(acTelaVenda, [&] {
        abertas.push_back("venda");
        // Escape and closing the window while the sale runs leave the menu.
        menuFechavelNaVenda = fMenu->Controller().FormCloseQuery();
        fMenu->close();
        // Only the first sale, opened by F4, fails. The second, opened by Return, finds two names
        // in the list and returns normally, so one error box is expected in the end.
        if (abertas.size() == 1) throw Exception("Caixa fechado");
    });

    bool visivelDepoisDaVenda = false;
    bool homologacao = false, nfceOculto = false, tefOculto = false;
    // The script runs on the program's own menu, and Rodar returns the exit code after Escape ends
    // it. What the checks need is copied into locals, because the menu is not available after
    // that.
    const int codigo = Rodar([&](TfMenu* menu) {
        // Wider than the offscreen screen, so the whole status bar shows.
        menu->setWindowState(Qt::WindowNoState);
        menu->resize(1280, 720);
        ProcessEvents();
        SaveScreenshot(menu, "menu-principal");
        homologacao = menu->lblHomologacao->isVisible();
        nfceOculto = !menu->btnNFCes->isVisible() && menu->btnConfigure->isVisible();
        tefOculto = !menu->btnTEF->isVisible();
        SendKey(menu, Qt::Key_F4);
        // Read after a sale that tried to close the window and then failed: the menu must have
        // survived both.
        visivelDepoisDaVenda = menu->isVisible();
        SendKey(menu, Qt::Key_Return);
        SendKey(menu, Qt::Key_F2);
        SendKey(menu, Qt::Key_F12);
        // F10 and F11 are pressed although this terminal shows neither the NFC-e nor the card
        // button, so "nfce" and "tef" must be absent from the list.
        SendKey(menu, Qt::Key_F10);
        SendKey(menu, Qt::Key_F11);
        SendKey(menu, Qt::Key_A, Qt::ControlModifier);
        SendKey(menu, Qt::Key_M);
        // The letter in either case; the status screen by its key.
        SendKey(menu, Qt::Key_M, Qt::ShiftModifier, "M");
        SendKey(menu, Qt::Key_F5);
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    ASSERT_TRUE(menuAberto);
    // F4 and Return give the two sales, then F2, F12, Ctrl+A, the two forms of M, and F5.
    EXPECT_EQ(abertas,
              (std::vector<std::string>{"venda", "venda", "caixa", "sat", "preco", "preco", "preco", "status"}));
    EXPECT_FALSE(menuFechavelNaVenda);
    EXPECT_TRUE(visivelDepoisDaVenda);
    EXPECT_TRUE(homologacao) << "the demo terminal is in homologation";
    EXPECT_TRUE(nfceOculto);
    EXPECT_TRUE(tefOculto);
    // The sale's refusal reached the application-wide box.
    ASSERT_EQ(caixas->Caixas.size(), 1u);
    EXPECT_EQ(caixas->Caixas[0].texto, "Caixa fechado");
    EXPECT_EQ(caixas->Caixas[0].titulo, "..:ERRO:..");
}

TEST_F(TMenuPrincipalTest, LoginScreenshotAndAWrongPasswordStaysOnTheLogin)
{
    textoLogin = "019999";
    // First a wrong password, then the right one on the same dialog.
    QuandoTela([this](QWidget* modal) {
        auto* view = qobject_cast<TfViewLogin*>(modal);
        ASSERT_NE(view, nullptr);
        // Set here because this script handles the login dialog itself.
        loginAberto = true;
        ShowAndActivate(view);
        SaveScreenshot(view, "login");
        TypeText(view->edtCodSenha, "019999");
        SendKey(view->edtCodSenha, Qt::Key_Return);
        EXPECT_TRUE(view->isVisible());
        // The refused password must be cleared, or the next one would be typed after it and read
        // as "019999011234".
        EXPECT_TRUE(view->edtCodSenha->text().isEmpty());
        TypeText(view->edtCodSenha, "011234");
        SendKey(view->edtCodSenha, Qt::Key_Return);
    });
    // No menu script is passed, since everything this test does happens on the login dialog.
    EXPECT_EQ(Rodar(nullptr, false), 0);
    EXPECT_TRUE(loginAberto);
    EXPECT_TRUE(menuAberto);
    ASSERT_FALSE(caixas->Caixas.empty());
    EXPECT_EQ(caixas->Caixas[0].titulo, "ERRO");
    EXPECT_EQ(caixas->Caixas[0].texto, "Usuário ou senha inválidos");
}

TEST_F(TMenuPrincipalTest, ParameterBrowserNeedsASupervisor)
{
    // Ctrl+P asks for a supervisor: the operator's own login is refused.
    const int codigo = Rodar([&](TfMenu* menu) {
        // The answer to the login is prepared before Ctrl+P is sent, because the key opens a modal
        // dialog that something must close before the next key can follow.
        QuandoTela([](QWidget* modal) {
            auto* view = qobject_cast<TfViewLogin*>(modal);
            ASSERT_NE(view, nullptr);
            TypeText(view->edtCodSenha, "011234");
            SendKey(view->edtCodSenha, Qt::Key_Return);
        });
        SendKey(menu, Qt::Key_P, Qt::ControlModifier);
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    ASSERT_FALSE(caixas->Caixas.empty());
    // The refusal is the last box of the run; the check above keeps back() from being called on an
    // empty list.
    EXPECT_EQ(caixas->Caixas.back().texto, "Operações, somente para usuários supervisor");
}

TEST_F(TMenuPrincipalTest, F11AsksTheAuthorisationAndTheDedicatedClientSendsNothing)
{
    TTempFolder tef;
    // Changed before the program starts, so that the menu comes up with a card program configured.
    // Requests and responses share one folder, so a file written for either would be found in the
    // listing at the end.
    Sql("ZIRADODU.FDB", "UPDATE CAIXAPDV SET H4_V9_ID = 2, H4_TEF_PASTA_REQ = '" + tef.Path() +
                            "', H4_TEF_PASTA_RESP = '" + tef.Path() + "'");
    bool botaoVisivel = false, dedicado = false, autorizacao = false;
    const int codigo = Rodar([&](TfMenu* menu) {
        botaoVisivel = menu->btnTEF->isVisible();
        // The cast gives null for another card client and also when TEF is empty, so both cases
        // leave the flag false.
        dedicado = dynamic_cast<TTEFClientSiTefDedicado*>(TEF.get()) != nullptr;
        QuandoTela([&](QWidget* modal) {
            auto* view = qobject_cast<TfViewLogin*>(modal);
            ASSERT_NE(view, nullptr);
            autorizacao = true;
            TypeText(view->edtCodSenha, LoginSupervisorDemo);
            SendKey(view->edtCodSenha, Qt::Key_Return);
        });
        SendKey(menu, Qt::Key_F11);
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(botaoVisivel);
    EXPECT_TRUE(dedicado);
    EXPECT_TRUE(autorizacao) << "the card functions ask for the authorisation first";
    EXPECT_TRUE(ListFolder(tef.Path()).empty()) << "the dedicated client writes no request";
    // No message box is expected in this run; one that did appear fails the test and shows its own
    // text.
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << c.titulo << ": " << c.texto;
}

TEST_F(TMenuPrincipalTest, DoneNoticeFlashesBeforeFirstLevelScreensOnly)
{
    // A screen that opens a second screen over itself, both closing at once.
    RegistrarEntradaMenu(acConsultaPreco, [] {
        TForm primeira;
        // The timer is set before ShowModal because that call blocks; it fires inside the first
        // form's event loop after 150 ms. The second form opens there, closes itself after another
        // 150 ms, and only then does the first one close. Each timer has its form as context, so
        // it cannot fire after the form is destroyed.
        QTimer::singleShot(150, &primeira, [&primeira] {
            TForm segunda(&primeira);
            QTimer::singleShot(150, &segunda, [&segunda] { segunda.SetModalResult(mrOk); });
            segunda.ShowModal();
            primeira.SetModalResult(mrOk);
        });
        primeira.ShowModal();
    });
    // A message box is modal as well, so it shows that the notice depends on the kind of window
    // and not just on something modal opening.
    RegistrarEntradaMenu(acTodasOperacoesCX, [] { ShowMessageBox("aviso do menu", "ATENÇÃO", mtWarning, mbOK, mbOK); });
    // Starting at -1 keeps a script that never ran from passing for a real count.
    int antes = -1, depoisDaTela = -1, depoisDoAviso = -1;
    const int codigo = Rodar([&](TfMenu* menu) {
        antes = menu->AvisosModais();
        SendKey(menu, Qt::Key_M);
        // Each count is read after the key has returned, when the screens it opened are closed
        // again. The expected run is 1 after the login, 2 after the price query with its nested
        // form, and still 2 after the message box.
        depoisDaTela = menu->AvisosModais();
        SendKey(menu, Qt::Key_F2);
        depoisDoAviso = menu->AvisosModais();
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(antes, 1) << "the login is the first modal screen";
    EXPECT_EQ(depoisDaTela, 2) << "one notice for the first level, none for the second";
    EXPECT_EQ(depoisDoAviso, 2) << "a message box does not flash";
}

TEST_F(TMenuPrincipalTest, FiscalDeviceStatusScreenOpensFromItsButtonOnTheSimulator)
{
    bool aberta = false;
    // Stays at -1 if the grid is not found, so a missing grid fails the comparison below instead
    // of reading as an empty one.
    int linhas = -1;
    const int codigo = Rodar([&](TfMenu* menu) {
        QuandoTela([&](QWidget* tela) {
            aberta = true;
            tela->resize(900, 600);
            if (auto* consultar = tela->findChild<QPushButton*>("BitBtn2")) consultar->click();
            // Lets pending events run, so the grid is up to date before its rows are counted and
            // the screenshot is taken.
            ProcessEvents(50);
            if (auto* grade = tela->findChild<QTableWidget*>("DBGrid1")) linhas = grade->rowCount();
            SaveScreenshot(tela, "status-operacional-sat");
            if (auto* fechar = tela->findChild<QPushButton*>("BitBtn1")) fechar->click();
            // Fallback for when the button is missing or does not close the screen. The qualified
            // call goes straight to QDialog and skips any override, so the modal loop ends and the
            // test does not hang.
            if (tela->isVisible()) static_cast<QDialog*>(tela)->QDialog::done(0);
        });
        // The script above must already be in place, because it is what closes the screen this
        // click opens.
        menu->btnConsultaStatus->click();
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(aberta);
    EXPECT_EQ(linhas, 28) << "the simulator answers the 28 status fields";
    for (const auto& c : caixas->Caixas) ADD_FAILURE() << c.titulo << ": " << c.texto;
}

// F10 with the program's own menu entries: on an NFC-e terminal it opens
// the NFC-e menu, whose window closes back to the main menu (it has no key
// of its own to close it); on a SAT terminal the key does nothing. Either
// way the program then ends with no access to a connection already freed.
struct TCasoF10 {
    const char* nome;
    int modelo;
    bool nfce;
};

class TMenuF10Test : public TProgramaDemoTest, public ::testing::WithParamInterface<TCasoF10> {
protected:
    // What is left of the NFC-e start-up is released first, while the things the base fixture
    // tears down still exist.
    void TearDown() override
    {
        LiberarNFCe();
        TProgramaDemoTest::TearDown();
    }
    // Whatever a run that went wrong left of the NFC-e start-up.
    static void LiberarNFCe()
    {
        SetContingenciaNFCe(nullptr);
        TBLLNFCe::LiberarInstancia();
        MarcarSatNFCe(nullptr);
    }
};

TEST_P(TMenuF10Test, F10OpensTheNFCeMenuOnAnNFCeTerminalOnly)
{
    const auto& c = GetParam();
    Sql("ZIRADODU.FDB", "UPDATE CAIXAPDV SET MODELO_SAT = " + IntToStr(c.modelo));
    // The first two flags start as the opposite of what the case expects, so the test fails if the
    // menu script never runs.
    bool botaoVisivel = !c.nfce, habilitada = !c.nfce, abriu = false, entreAsJanelas = false, fechou = false;
    bool livre = false, menuVisivel = false;
    std::string titulo;
    std::vector<std::string> botoes;
    const int codigo = Rodar([&](TfMenu* menu) {
        botaoVisivel = menu->btnNFCes->isVisible();
        habilitada = menu->Controller().AcaoHabilitada(acNFCes);
        // Runs only on the NFC-e terminal; on the SAT one no modal window opens to trigger it.
        QuandoTela([&](QWidget* modal) {
            abriu = true;
            titulo = modal->windowTitle().toStdString();
            auto* nfce = qobject_cast<TfMenuNFCe*>(modal);
            ASSERT_NE(nfce, nullptr) << titulo;
            // The NFC-e menu must be found among the top-level widgets, which shows that it is not
            // embedded in the main menu.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w == nfce && w->isVisible()) entreAsJanelas = true;
            for (QPushButton* b : {nfce->btnContingencia, nfce->btnInutilizar, nfce->PngBitBtn1})
                botoes.push_back(b->text().toStdString());
            nfce->close();
            fechou = !nfce->isVisible();
        });
        SendKey(menu, Qt::Key_F10);
        ProcessEvents(50);
        // On the SAT terminal the script was never used. It is dropped here so that it cannot act
        // on a window opened later.
        CancelModalScripts();
        livre = true;
        // Looks for the object and not for its visibility: a menu that was only hidden would still
        // be listed and set livre to false. Pending events ran above, so a deletion put off to the
        // event loop has had its chance.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfMenuNFCe*>(w)) livre = false;
        menuVisivel = menu->isVisible();
        // The program's own end releases what the NFC-e start-up made.
        SendKey(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(codigo, 0);
    ASSERT_TRUE(menuAberto);
    EXPECT_EQ(botaoVisivel, c.nfce);
    EXPECT_EQ(habilitada, c.nfce);
    EXPECT_EQ(abriu, c.nfce);
    // These values are filled by the NFC-e script, so they mean something only when it ran.
    if (c.nfce) {
        EXPECT_EQ(titulo, "NFCe");
        EXPECT_TRUE(entreAsJanelas) << "a window of its own";
        EXPECT_EQ(botoes, (std::vector<std::string>{"Contingência (F2)", "Inutilizar Números (F3)",
                                                    "NFe Pendentes Sefaz (F4)"}));
        EXPECT_TRUE(fechou);
    }
    EXPECT_TRUE(livre) << "the NFC-e menu lives for one F10 visit";
    EXPECT_TRUE(menuVisivel);
    for (const auto& cx : caixas->Caixas) ADD_FAILURE() << cx.titulo << ": " << cx.texto;
}

INSTANTIATE_TEST_SUITE_P(Terminais, TMenuF10Test,
                         ::testing::Values(TCasoF10{"Sat", 2, false}, TCasoF10{"NFCe", 11, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
