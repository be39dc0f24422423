// The NFC-e menu, the contingency view, the pending-notes screen and the
// voiding dialog as Qt windows, offscreen, on the NFC-e issuer's test
// terminal and the tax-authority simulator; each leaves a picture in the
// artifacts folder.

#include "platform/db/uClientDataSet.h"
#include "platform/uCheckDigit.h"
#include "platform/uSysUtils.h"
#include "platform/uVariant.h"
#include "platform/ui/uApplicationErrors.h"
#include "platform/ui/uDBGrid.h"

#include "shell/uTeclado.h"

#include "nfce/uBLLNFCe.h"

#include "screens/nfce/uMenuNFCe.h"
#include "screens/nfce/uNFCePendenteSefaz.h"
#include "screens/nfce/uViewNFCeContingencia.h"
#include "screens/nfce/uViewNFCeInutilizarNumero.h"

#include "tests/nfce_screens/uNFCeTelasFixture.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"
#include "tests/support/ui/uVigiaJanelas.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

std::string Texto(const QAbstractButton* b) { return b->text().toStdString(); }

// Adds the Qt side to the fixture: the application must exist before a widget is built, and modal
// scripts still waiting are dropped before the fixture comes down.
class NFCeTelasQt : public TNFCeTelas {
protected:
    void SetUp() override
    {
        QtApp();
        TNFCeTelas::SetUp();
    }
    void TearDown() override
    {
        CancelModalScripts();
        TNFCeTelas::TearDown();
    }
    // The "caption|text" that the scripted dialogs record when an exception reaches the
    // application's error handler.
    std::string Erro(const std::string& texto) { return std::string(ApplicationErrorCaption) + "|" + texto; }
};

// ------------------------------------------------------------------ menu

TEST_F(NFCeTelasQt, TheMenuVoidsNumbersForASupervisorOnly)
{
    // Two logins that must not open the dialog: "" gives up and is met with silence, the plain
    // operator gets an error box.
    for (const char* codSenha : {"", kOperador}) {
        SCOPED_TRACE(codSenha);
        dialogos->caixas.clear();
        // Built anew in each pass, because the login creator is fixed when the menu is
        // constructed.
        TfMenuNFCe menu(nullptr, Login(codSenha));
        // The labels and the picture do not depend on the login, so one pass is enough for them.
        if (!*codSenha) {
            EXPECT_EQ(menu.windowTitle().toStdString(), "NFCe");
            EXPECT_EQ(Texto(menu.btnContingencia), "Contingência (F2)");
            EXPECT_EQ(Texto(menu.btnInutilizar), "Inutilizar Números (F3)");
            EXPECT_EQ(Texto(menu.PngBitBtn1), "NFe Pendentes Sefaz (F4)");
            EXPECT_EQ(Texto(menu.btnFechar), "Fechar (Esc)");
            ShowAndActivate(&menu);
            SaveScreenshot(&menu, "NFCeMenu");
        }
        bool abriu = false;
        // Armed before the click, which would block in a modal loop if the dialog did open.
        // Closing the window then lets the test fail instead of hanging.
        WhenModal([&](QWidget* w) {
            abriu = true;
            w->close();
        });
        menu.btnInutilizar->click();
        EXPECT_FALSE(abriu);
        EXPECT_TRUE(menu.btnInutilizar->isEnabled());
        if (*codSenha)
            EXPECT_EQ(dialogos->caixas, std::vector<std::string>{Erro("Operação somente para usuários supervisor")});
        else
            EXPECT_EQ(dialogos->caixas, std::vector<std::string>{});
        // Nothing opened, so the script is still waiting; left there, it would add up with the one
        // armed in the next pass.
        CancelModalScripts();
    }
}

// Each screen the menu leads to opens over it with its button disabled, lists
// the sales it is about, and Escape brings the operator back to the menu with
// the button enabled again and the screen gone.
TEST_F(NFCeTelasQt, TheMenuOpensItsScreensAndEscapeComesBack)
{
    // One sale for each screen, so that a list that also took in the other kind would show two
    // rows and fail.
    const int emContingencia = EmitidaEmContingencia();
    const int pendente = Pendente(false);
    const std::string antes[] = {Estado(emContingencia), Estado(pendente)};
    // Taken as a base before a view exists; what counts is that each case returns to it, not the
    // number itself.
    const int observadores = caixaPDV->ObserverCount();
    struct {
        const char* nome;
        const char* codSenha;
        // A pointer to member, because the table is written before the menus exist and each case
        // builds its own.
        QPushButton* TfMenuNFCe::*botao;
        const char* titulo;  // "" when nothing may open
        int venda;
        std::vector<std::string> caixas;
    } casos[] = {
        {"Contingência, supervisor",
         kSupervisor,
         &TfMenuNFCe::btnContingencia,
         "NFCe's em Contingência não transmitidas",
         emContingencia,
         {}},
        {"Contingência, operador",
         kOperador,
         &TfMenuNFCe::btnContingencia,
         "",
         0,
         {Erro("Operação somente para usuários supervisor")}},
        {"Contingência, desistência", "", &TfMenuNFCe::btnContingencia, "", 0, {}},
        {"Pendentes, sem supervisor", "", &TfMenuNFCe::PngBitBtn1, "NFCe", pendente, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos->caixas.clear();
        TfMenuNFCe menu(nullptr, Login(c.codSenha));
        ShowAndActivate(&menu);
        QPushButton* botao = menu.*c.botao;
        bool abriu = false, desabilitado = false, doMenu = false;
        std::string titulo;
        std::vector<int> vendas;
        // Runs inside the click below, while the screen's modal loop holds it. It gathers what can
        // be seen only then, and the checks come after the click has returned.
        WhenModal([&](QWidget* tela) {
            abriu = true;
            titulo = tela->windowTitle().toStdString();
            // Read here because the button is enabled again by the time the click returns.
            desabilitado = !botao->isEnabled();
            ProcessEvents();
            // The window's type decides which list is read; a window of another type would leave
            // vendas empty and fail the comparison below.
            if (auto* v = dynamic_cast<TfViewNFCeContingencia*>(tela)) {
                for (v->cdsVendas().First(); !v->cdsVendas().Eof(); v->cdsVendas().Next())
                    vendas.push_back(v->cdsVendas().FieldByName("NVENDA").AsInteger());
            } else if (auto* p = dynamic_cast<TfNFCePendenteSefaz*>(tela)) {
                // Recorded for the pending screen, whose parent must be the menu.
                doMenu = p->parentWidget() == &menu;
                for (p->cdsPendentes().First(); !p->cdsPendentes().Eof(); p->cdsPendentes().Next())
                    vendas.push_back(p->cdsPendentes().FieldByName("NVENDA").AsInteger());
            }
            // Ends the modal loop; without it the click below would not return.
            SendKey(tela, Qt::Key_Escape);
        });
        botao->click();
        // Lets events posted while closing run before the checks that the screen is gone.
        ProcessEvents();
        // An empty title in the table means that the login must stop the screen from opening.
        EXPECT_EQ(abriu, *c.titulo != 0);
        if (*c.titulo) {
            EXPECT_EQ(titulo, c.titulo);
            EXPECT_TRUE(desabilitado) << "the button is disabled while its screen runs";
            // Exactly one sale is expected: the contingency view must leave out the pending one,
            // and the other way round.
            EXPECT_EQ(vendas, std::vector<int>{c.venda});
        }
        if (c.botao == &TfMenuNFCe::PngBitBtn1) {
            EXPECT_TRUE(doMenu) << "the pending screen belongs to the menu";
        }
        EXPECT_TRUE(botao->isEnabled());
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(dialogos->caixas, c.caixas);
        EXPECT_EQ(caixaPDV->ObserverCount(), observadores)
            << "the closed contingency view no longer follows the terminal";
        EXPECT_TRUE(menu.findChildren<TfNFCePendenteSefaz*>().isEmpty()) << "the pending screen is freed on closing";
        // The contingency view is searched for among all top-level windows, not just among the
        // menu's children.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_EQ(dynamic_cast<TfViewNFCeContingencia*>(w), nullptr) << "the contingency view is freed on closing";
        EXPECT_EQ(Teclado->GetEstado(), teDesbloqueado);
        // In the cases where nothing opened the script was not used, and it must not fire on the
        // next case.
        CancelModalScripts();
    }
    // Both sales were listed and the screens closed, so status, number and emission columns must
    // read as they did before.
    EXPECT_EQ(Estado(emContingencia), antes[0]) << "looking is not acting";
    EXPECT_EQ(Estado(pendente), antes[1]);
}

// The NFC-e menu on the checkout monitor by keys alone: F2, F4 and F3 open
// its screens over it, each inside the screen, Escape brings the operator
// back, and Escape leaves the menu. The voiding dialog is filled by keys:
// a letter in a number box is refused aloud, Enter walks the boxes and
// stops on OK, and a further Enter voids the number at the authority.
TEST_F(NFCeTelasQt, PercursoTecladoEveryScreenOfTheMenuByKeys)
{
    REQUIRE_OFFICIAL_DATA();
    EmitidaEmContingencia();
    Pendente(false);
    TVigiaJanelas vigia;
    std::vector<std::string> telas;
    // Filled in by the nested scripts and checked once the menu has closed, when no modal loop is
    // running.
    bool fechou = false;
    std::string inicial, final_, justificativa, foco;
    int recusadas = -1;
    bool okAntesDoUltimoEnter = false;
    {
        TfMenuNFCe menu(nullptr, Login(kSupervisor));
        // Lets the screen settle, has the watcher check it, saves a picture named after the screen
        // size and notes the title. The order of the titles is compared at the end.
        auto ver = [&](QWidget* t, const char* nome) {
            ProcessEvents(20);
            vigia.Conferir(t);
            SaveScreenshot(t, std::string(nome) + "-" + TamanhoDaTela());
            telas.push_back(t->windowTitle().toStdString());
        };
        // The scripts are nested as the windows are: this one runs inside menu.ShowModal() below,
        // and each inner one is armed just before the key that opens its screen.
        WhenModal([&](QWidget* m) {
            ver(m, "percurso-nfce-menu");
            for (int tecla : {Qt::Key_F2, Qt::Key_F4}) {
                WhenModal([&](QWidget* t) {
                    ver(t, "percurso-nfce-tela");
                    // No widget is named for the key, so the path is walked without the test
                    // picking the control that receives it.
                    SendKey(nullptr, Qt::Key_Escape);
                });
                SendKey(nullptr, tecla);
                ProcessEvents(20);
            }
            WhenModal([&](QWidget* t) {
                auto* d = qobject_cast<TfViewNFCe_InutilizarNumero*>(t);
                ASSERT_NE(d, nullptr) << t->windowTitle().toStdString();
                ver(t, "percurso-nfce-tela");
                // The "x" must be refused: the box keeps "5" and the count of refused keys goes to
                // 1.
                TypeText(nullptr, "5x");
                SendKey(nullptr, Qt::Key_Return);
                TypeText(nullptr, "5");
                SendKey(nullptr, Qt::Key_Return);
                TypeText(nullptr, "NUMERACAO PULADA POR FALHA");
                // From the justification, Enter must move to OK without pressing it.
                SendKey(nullptr, Qt::Key_Return);
                inicial = d->edtInicial->text().toStdString();
                final_ = d->edtFinal->text().toStdString();
                justificativa = d->edtJustificativa->text().toStdString();
                recusadas = d->TeclasRecusadas();
                // Read before the last Enter: if the previous one had already confirmed, the
                // dialog would be gone and this would be false.
                okAntesDoUltimoEnter = d->isVisible() && d->btnOK->hasFocus();
                SaveScreenshot(t, "percurso-nfce-inutilizar-" + TamanhoDaTela());
                SendKey(nullptr, Qt::Key_Return);
                ProcessEvents(20);
                // If the voiding failed the dialog is still open; closing it lets the outer loops
                // end, so that the checks below report the failure.
                if (d->isVisible()) SendKey(nullptr, Qt::Key_Escape);
            });
            SendKey(nullptr, Qt::Key_F3);
            ProcessEvents(20);
            SendKey(nullptr, Qt::Key_Escape);
            // The menu is a local of the enclosing block and still exists here, so it can be asked
            // after Escape has hidden it.
            fechou = !m->isVisible();
        });
        // Blocks until the script above has gone through the screens and sent the final Escape.
        menu.ShowModal();
    }
    EXPECT_TRUE(fechou) << "Escape leaves the menu";
    // Menu, F2, F4 and F3 in that order; "NFCe" appears twice because the pending screen has the
    // same title as the menu.
    EXPECT_EQ(telas, (std::vector<std::string>{"NFCe", "NFCe's em Contingência não transmitidas", "NFCe",
                                               "Inutilizar Número de NFCe"}));
    EXPECT_EQ(vigia.Fora, std::vector<std::string>{});
    EXPECT_EQ(vigia.Ingleses, std::vector<std::string>{});
    EXPECT_EQ(inicial, "5");
    EXPECT_EQ(final_, "5");
    EXPECT_EQ(justificativa, "NUMERACAO PULADA POR FALHA");
    EXPECT_EQ(recusadas, 1) << "the letter in the number box was refused aloud";
    EXPECT_TRUE(okAntesDoUltimoEnter) << "the walk ends on OK, which voids only on an Enter of its own";
    EXPECT_EQ(dialogos->caixas, std::vector<std::string>{"Sucesso!|Números inutilizados com sucesso!"});
    // The range from 5 to 5 includes both ends, so one number is recorded.
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM NFCE_INUTILIZACAO", TTestDatabases::dbBackOffice), "1;|");
}

// ------------------------------------------------------- contingency view

class TControllerGravado : public IControllerNFCeContingencia {
public:
    // Stands in for the real controller: the commands leave their names in order, and no sale or
    // terminal is touched.
    void Enviar() override { chamadas.push_back("Enviar"); }
    void RefazerXML() override { chamadas.push_back("RefazerXML"); }
    // The one command that fails, to show how the view deals with an exception; it leaves no name
    // in chamadas.
    void NovoXML() override { throw Exception("falhou"); }
    void LigarContingencia() override { chamadas.push_back("Ligar"); }
    void DesligarContingencia() override { chamadas.push_back("Desligar"); }
    std::vector<std::string> chamadas;
};

TEST_F(NFCeTelasQt, TheContingencyViewSelectsSalesAndFollowsTheTerminal)
{
    // The order matters below: selecting everything lists a before b.
    const int a = EmitidaEmContingencia();
    const int b = EmitidaEmContingencia();
    TControllerGravado controller;
    const int observadores = caixaPDV->ObserverCount();
    {
        TfViewNFCeContingencia view(controller);
        EXPECT_EQ(caixaPDV->ObserverCount(), observadores + 1);
        EXPECT_EQ(view.windowTitle().toStdString(), "NFCe's em Contingência não transmitidas");
        ASSERT_EQ(view.cdsVendas().RecordCount(), 2);
        // Two sales are listed but one item shows, since the items belong to the current sale.
        EXPECT_EQ(view.cdsItens().RecordCount(), 1) << "the first sale's items";
        EXPECT_TRUE(view.rbNormal->isChecked());

        // One by one: the box checks with the last, unchecks with one less.
        view.cdsVendas().Locate("NVENDA", Variant(b));
        // Acts on the current row, which is why each call follows a Locate.
        view.AlternarSelecao();
        EXPECT_FALSE(view.cbxTodos->isChecked());
        view.cdsVendas().Locate("NVENDA", Variant(a));
        view.AlternarSelecao();
        EXPECT_TRUE(view.cbxTodos->isChecked());
        // The order is that of selection, b then a. Had checking the box from code also run its
        // "select all", the list would read a, b as it does further down.
        EXPECT_EQ(view.GetListaSelecionados(), (std::vector<int>{b, a})) << "the box's change did not act";
        // The cursor is still on a, so the same call now takes it out again.
        view.AlternarSelecao();
        EXPECT_FALSE(view.cbxTodos->isChecked());
        EXPECT_EQ(view.GetListaSelecionados(), std::vector<int>{b});
        // The box: all, then none.
        view.cbxTodos->setChecked(true);
        // Selecting by the box follows the list's order, whatever was picked by hand before.
        EXPECT_EQ(view.GetListaSelecionados(), (std::vector<int>{a, b}));
        view.cbxTodos->setChecked(false);
        EXPECT_EQ(view.GetListaSelecionados(), std::vector<int>{});
        view.cdsVendas().Locate("NVENDA", Variant(a));
        view.AlternarSelecao();
        // The mark is also kept in the row itself, which is where a grid can show it.
        EXPECT_EQ(view.cdsVendas().FieldByName("SELECIONADO").AsString(), "S");

        // Commands: a failure reaches the handler with the button enabled.
        view.btnEnviarSefaz->click();
        // Leads to NovoXML, which throws; the button must be usable again even though the command
        // did not finish.
        view.btnRefazerXMLNovoNumero->click();
        EXPECT_TRUE(view.btnRefazerXMLNovoNumero->isEnabled());
        EXPECT_EQ(dialogos->caixas, std::vector<std::string>{Erro("falhou")});

        // The terminal row's change shows without a click; a click switches.
        caixaPDV->SetH4_NFCE_TPEMIS(9);
        // Changed on the terminal row directly, so the radio button can have followed only through
        // the observer.
        EXPECT_TRUE(view.rbContingencia->isChecked());
        view.rbNormal->click();
        // There is no "Ligar": the radio button that moved by itself sent no command, and the one
        // clicked did. "Enviar" is left from the earlier click, and the failed command is absent.
        EXPECT_EQ(controller.chamadas, (std::vector<std::string>{"Enviar", "Desligar"}));
        // The recording controller does not change the terminal, so normal emission is put back by
        // hand before the picture.
        caixaPDV->SetH4_NFCE_TPEMIS(1);

        ShowAndActivate(&view);
        SaveScreenshot(&view, "NFCeContingencia");
    }
    EXPECT_EQ(caixaPDV->ObserverCount(), observadores) << "a freed view no longer follows the terminal";
}

// -------------------------------------------------------- pending notes

TEST_F(NFCeTelasQt, PendingNotesAreConsultedAndVoided)
{
    REQUIRE_OFFICIAL_DATA();
    const int autorizada = Pendente(true);
    const int recusada = Pendente(false);
    // The status is the first column, so the first three characters are enough; both sales must be
    // pending, whether or not the authority has the note.
    ASSERT_EQ(Estado(autorizada).substr(0, 3), "35;");
    ASSERT_EQ(Estado(recusada).substr(0, 3), "35;");
    TfNFCePendenteSefaz tela(nullptr, Login(kSupervisor));
    ASSERT_EQ(tela.cdsPendentes().RecordCount(), 2);
    // The window has not been shown yet, so isVisible would be false for every button; isVisibleTo
    // tells whether this one would appear with its window.
    EXPECT_FALSE(tela.btnBaixarXML->isVisibleTo(&tela));
    ShowAndActivate(&tela);
    SaveScreenshot(&tela, "NFCePendenteSefaz");

    // A rejected send kept its key: the authority never got that note (217)
    // and nothing changes.
    ASSERT_TRUE(tela.cdsPendentes().Locate("NVENDA", Variant(recusada)));
    const std::string chave = tela.cdsPendentes().FieldByName("CHAVE_ACESSO").AsString();
    // An access key has 44 digits; its presence shows that the sale was signed and its key kept
    // although the send failed.
    ASSERT_EQ(chave.size(), 44u);
    // Drops the lock changes recorded so far, so that what follows comes from the consultation.
    teclado.clear();
    tela.btnConsultar->click();
    EXPECT_EQ(dialogos->caixas,
              std::vector<std::string>{"ATENÇÃO|A Chave '" + chave + "' está com a situação 217 na sefaz"});
    EXPECT_EQ(tela.cdsPendentes().RecordCount(), 2);
    EXPECT_TRUE(tela.btnConsultar->isEnabled());
    // The consultation leaves the keyboard alone (it shows only the wait window).
    EXPECT_EQ(teclado, std::vector<std::string>{});

    // A row without a key (written before keys were kept at signing): the
    // consultation fails and reaches the handler, the button enabled again
    // and the keyboard released.
    TTestDatabases::Exec(*Local(), "UPDATE VEND SET CHAVE_ACESSO = NULL WHERE NVENDA = " + IntToStr(recusada));
    // The list was loaded before the update and would still hold the old key; after reloading, the
    // row has to be found again.
    tela.AtualizarLista();
    ASSERT_TRUE(tela.cdsPendentes().Locate("NVENDA", Variant(recusada)));
    dialogos->caixas.clear();
    tela.btnConsultar->click();
    // Named as the consultation service takes it: "NFe" + the key.
    EXPECT_EQ(dialogos->caixas, std::vector<std::string>{Erro("Chave \"NFe\" inválida.")});
    EXPECT_TRUE(tela.btnConsultar->isEnabled());
    EXPECT_EQ(Teclado->GetEstado(), teDesbloqueado);

    // Voiding an authorised number: the refusal reaches the handler and
    // nothing is recorded.
    dialogos->caixas.clear();
    ASSERT_TRUE(tela.cdsPendentes().Locate("NVENDA", Variant(autorizada)));
    const std::string numero = tela.cdsPendentes().FieldByName("NRCUPFISCAL").AsString();
    // Yes to the question, then the proposed justification accepted as it stands.
    dialogos->respostas = {mrYes};
    dialogos->textos = {{true, ""}};
    tela.btnInutilizar->click();
    // The question, the justification prompt and the error: prompts are recorded in the same list
    // as boxes.
    ASSERT_EQ(dialogos->caixas.size(), 3u);
    EXPECT_EQ(dialogos->caixas[0], "ATENÇÃO|Tem certeza que deseja inutilizar o número " + numero + " ?");
    EXPECT_EQ(dialogos->caixas[1], "ATENÇÃO|Informe a Justificativa:");
    EXPECT_EQ(dialogos->propostas, std::vector<std::string>{"ERRO DE EMISSÃO"});
    // Searched for inside the message, so the words around it may vary; the check after it
    // requires the box to start with the error caption.
    EXPECT_NE(dialogos->caixas[2].find("Um número da faixa já foi utilizado"), std::string::npos)
        << dialogos->caixas[2];
    EXPECT_EQ(dialogos->caixas[2].rfind(ApplicationErrorCaption, 0), 0u);
    EXPECT_EQ(Inutilizados(), "");
    EXPECT_TRUE(tela.btnInutilizar->isEnabled());

    // The authorised note consulted: 100, recorded, it leaves the list.
    dialogos->caixas.clear();
    // The current row is still the authorised note, as the refused voiding left the list as it
    // was.
    tela.btnConsultar->click();
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_NE(dialogos->caixas[0].find("está com a situação 100 na sefaz"), std::string::npos);
    EXPECT_EQ(tela.cdsPendentes().RecordCount(), 1);
    // Recording the authorisation takes the sale out of status 35, in step with its leaving the
    // list.
    EXPECT_NE(Estado(autorizada).substr(0, 3), "35;");

    // The other note: the authorisation given up, then not a supervisor:
    // nothing is asked further and nothing voided; Cancel at the
    // justification; then voided, and it leaves the list.
    ASSERT_TRUE(tela.cdsPendentes().Locate("NVENDA", Variant(recusada)));
    for (const char* codSenha : {"", kOperador}) {
        SCOPED_TRACE(*codSenha ? "operador" : "desistiu");
        // A second screen with its own login, since the first one was built with the supervisor's;
        // both read the same pending sale.
        TfNFCePendenteSefaz outra(nullptr, Login(codSenha));
        ASSERT_EQ(outra.cdsPendentes().RecordCount(), 1);
        dialogos->caixas.clear();
        dialogos->propostas.clear();
        // Were the check skipped, these would void the number.
        dialogos->respostas = {mrYes};
        dialogos->textos = {{true, "NAO DEVERIA SER PERGUNTADO"}};
        outra.btnInutilizar->click();
        if (*codSenha)
            EXPECT_EQ(dialogos->caixas, std::vector<std::string>{Erro("Operação somente para usuários supervisor")});
        else
            EXPECT_EQ(dialogos->caixas, std::vector<std::string>{}) << "giving up is silent";
        // An empty list of proposals proves that the prompt was not reached, whatever the script
        // would have answered.
        EXPECT_EQ(dialogos->propostas, std::vector<std::string>{}) << "no justification asked";
        EXPECT_EQ(Inutilizados(), "");
        EXPECT_EQ(outra.cdsPendentes().RecordCount(), 1);
        EXPECT_EQ(Estado(recusada).substr(0, 3), "35;");
        EXPECT_TRUE(outra.btnInutilizar->isEnabled());
    }
    dialogos->propostas.clear();
    dialogos->caixas.clear();
    // Assigning replaces the answers that the loop above left unused; appended to them, these
    // would come too late.
    dialogos->respostas = {mrYes};
    dialogos->textos = {{false, ""}};
    tela.btnInutilizar->click();
    // The question and the prompt, with no error after them: cancelling the justification is a
    // quiet way out.
    EXPECT_EQ(dialogos->caixas.size(), 2u);
    EXPECT_EQ(Inutilizados(), "");
    EXPECT_EQ(tela.cdsPendentes().RecordCount(), 1);

    dialogos->respostas = {mrYes};
    dialogos->textos = {{true, "NOTA NUNCA AUTORIZADA"}};
    // Read before the voiding, because the row is gone from the list afterwards.
    const std::string numeroRecusada = tela.cdsPendentes().FieldByName("NRCUPFISCAL").AsString();
    tela.btnInutilizar->click();
    // One row with series, number and the typed justification; the authorised number refused
    // earlier left no trace.
    EXPECT_EQ(Inutilizados(), "1;" + numeroRecusada + ";NOTA NUNCA AUTORIZADA;|");
    EXPECT_EQ(tela.cdsPendentes().RecordCount(), 0);
    // The voided sale goes from status 35 to 55.
    EXPECT_EQ(Estado(recusada).substr(0, 3), "55;");

    // An empty list: both buttons do nothing.
    dialogos->caixas.clear();
    // With no current row there is nothing to consult or void, and neither button may raise an
    // error or ask for confirmation.
    tela.btnConsultar->click();
    tela.btnInutilizar->click();
    EXPECT_EQ(dialogos->caixas, std::vector<std::string>{});
}

// --------------------------------------------------------- voiding dialog

TEST_F(NFCeTelasQt, TheVoidingDialogChecksAsksAndVoids)
{
    REQUIRE_OFFICIAL_DATA();
    Emissor();
    const std::string pergunta11 =
        "ATENÇÃO|Você irá inutilizar 11 números da faixa de 1 até 11\r\rTem certeza que deseja inutilzar essa "
        "quantidade de números?";
    // The cases run in order on one database, so inutilizados is a running total: 0 through the
    // first five, 10 after 1 to 10, 21 after 11 to 21, and still 21 at the end. Both ends count,
    // so 1 to 10 is ten numbers and goes through unasked, while 1 to 11 is eleven and needs a Yes.
    // In aberto, true means that the dialog stays open for correction; answering No closes it.
    struct {
        const char* nome;
        const char* inicial;
        const char* final_;
        const char* justificativa;
        std::vector<TModalResult> respostas;
        std::vector<std::string> caixas;
        int inutilizados;
        bool aberto;
    } casos[] = {
        {"tudo vazio", "", "", "", {}, {"ERRO|Informe o número inicial!"}, 0, true},
        {"sem final", "1", "", "", {}, {"ERRO|Informe o número Final!"}, 0, true},
        {"sem justificativa", "1", "2", "", {}, {"ERRO|Informe a justificativa"}, 0, true},
        {"onze, Não", "1", "11", "NUMERACAO PULADA POR FALHA", {mrNo}, {pergunta11}, 0, false},
        {"justificativa curta", "1", "1", "CURTA", {}, {"ERRO|"}, 0, true},
        {"dez sem pergunta",
         "1",
         "10",
         "NUMERACAO PULADA POR FALHA",
         {},
         {"Sucesso!|Números inutilizados com sucesso!"},
         10,
         false},
        {"onze, Sim",
         "11",
         "21",
         "NUMERACAO PULADA POR FALHA",
         {mrYes},
         {"ATENÇÃO|Você irá inutilizar 11 números da faixa de 11 até 21\r\rTem certeza que deseja inutilzar essa "
          "quantidade de números?",
          "Sucesso!|Números inutilizados com sucesso!"},
         21,
         false},
        {"final abaixo do inicial", "40", "30", "NUMERACAO PULADA POR FALHA", {}, {}, 21, false},
    };
    bool foto = false;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos->caixas.clear();
        // Replaces the whole script, so an answer not used by one case cannot reach the next.
        dialogos->respostas.assign(c.respostas.begin(), c.respostas.end());
        TfViewNFCe_InutilizarNumero dialogo;
        EXPECT_EQ(dialogo.windowTitle().toStdString(), "Inutilizar Número de NFCe");
        dialogo.edtInicial->setText(c.inicial);
        dialogo.edtFinal->setText(c.final_);
        dialogo.edtJustificativa->setText(c.justificativa);
        // The first case has empty boxes, so the picture is taken with sample values and the
        // case's own texts are put back before OK.
        if (!foto) {
            dialogo.edtInicial->setText("1");
            dialogo.edtFinal->setText("10");
            dialogo.edtJustificativa->setText("NUMERACAO PULADA POR FALHA");
            ShowAndActivate(&dialogo);
            SaveScreenshot(&dialogo, "NFCeInutilizarNumero");
            dialogo.edtInicial->setText(c.inicial);
            dialogo.edtFinal->setText(c.final_);
            dialogo.edtJustificativa->setText(c.justificativa);
            foto = true;
        }
        // The handler is called directly and the dialog is not run modally, so its ModalResult can
        // be read afterwards.
        dialogo.btnOKClick();
        // Told apart by name, because its row in the table lists no boxes; the exact box is
        // checked here instead.
        if (std::string(c.nome) == "final abaixo do inicial") {
            // Sent unchanged: the authority takes it, nothing is recorded.
            EXPECT_EQ(dialogos->caixas, std::vector<std::string>{"Sucesso!|Números inutilizados com sucesso!"});
        } else {
            ASSERT_EQ(dialogos->caixas.size(), c.caixas.size());
            // Compared only up to the length of the expected text: "ERRO|" accepts any error
            // wording, while a full text must match from its beginning.
            for (size_t i = 0; i < c.caixas.size(); ++i)
                EXPECT_EQ(dialogos->caixas[i].substr(0, c.caixas[i].size()), c.caixas[i]);
        }
        // Counts every row voided so far, not just those of this case.
        const std::string l = Linhas("SELECT COUNT(*) FROM NFCE_INUTILIZACAO", TTestDatabases::dbBackOffice);
        EXPECT_EQ(l, IntToStr(c.inutilizados) + ";|");
        // mrNone means that nothing has closed the dialog, which must hold exactly for the cases
        // that end in an input error.
        EXPECT_EQ(dialogo.ModalResult() == mrNone, c.aberto);
        EXPECT_TRUE(dialogo.btnOK->isEnabled());
    }
}

}  // namespace
