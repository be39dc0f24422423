/*
 * Runs the real program body inside a test and drives it from the event loop. SetUp points the
 * program at a private copy of a demo installation, and Rodar starts it with timers that watch for
 * the menu and for a hang. A modal screen holds up the code that opened it, so each script is
 * armed before the key that brings its screen up. Folders, operator dialogs, hardware tables, menu
 * entries and the terminated flag belong to the whole process, which is why TearDown resets them
 * for the next test.
 */
#include "tests/screens/uProgramaDemoFixture.h"

#include "platform/db/uSqlConnection.h"
#include "platform/uFiles.h"
#include "platform/ui/uApplicationErrors.h"

#include "persistence/uAppTerminate.h"

#include "shell/ui/uDialogosOperador.h"

#include "devices/uGerenciadorDeHardware.h"

#include "screens/uControllerMenu.h"
#include "screens/uMenu.h"
#include "screens/uPrograma.h"
#include "screens/uViewLogin.h"

#include "tools/demo/uInstalacaoDemo.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

TModalResult TCaixasRoteiro::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                                        TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    Caixas.push_back({text, caption, type, buttons});
    // Answers are used up in order. With {mrNo, mrYes} under a caption, its first box gets mrNo,
    // the second mrYes and the third its default button. A caption never scripted gets an empty
    // list here and goes straight to the default.
    auto& fila = Respostas[caption];
    if (!fila.empty()) {
        const TModalResult r = fila.front();
        fila.erase(fila.begin());
        return r;
    }
    switch (defaultButton) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbCancel: return mrCancel;
    default: return mrOk;
    }
}

std::vector<std::string> TCaixasRoteiro::Titulos() const
{
    std::vector<std::string> t;
    for (const auto& c : Caixas) t.push_back(c.titulo);
    return t;
}

void QuandoTela(std::function<void(QWidget*)> script, int timeoutMs)
{
    WhenModal(
        [script, timeoutMs](QWidget* modal) {
            // The notice uses up the armed script, so it is armed again with the full timeoutMs;
            // the total wait can therefore be longer than that.
            if (modal->windowTitle() == QString::fromUtf8(TfMenu::TituloAvisoModal)) {
                QuandoTela(script, timeoutMs);
                return;
            }
            script(modal);
        },
        timeoutMs);
}

void DigitarSenhaSupervisor(QWidget* modal)
{
    auto* login = qobject_cast<TfViewLogin*>(modal);
    // A failed ASSERT_NE leaves this function only: nothing is typed and the calling script
    // carries on.
    ASSERT_NE(login, nullptr) << modal->windowTitle().toStdString();
    TypeText(login->edtCodSenha, "029999");
    SendKey(login->edtCodSenha, Qt::Key_Return);
}

void ComoSupervisor(std::function<void(QWidget*)> depois)
{
    QuandoTela([depois](QWidget* modal) {
        // Armed before the password is typed, because the Return may open the next screen and not
        // come back until it closes.
        QuandoTela(depois);
        DigitarSenhaSupervisor(modal);
    });
}

void ColocarEmEspera(QWidget* comando, const std::string& observacao)
{
    WhenModal([observacao](QWidget* login) {
        // The note's script is armed while the password prompt is still open, and F11 is sent only
        // once the outer script is waiting.
        WhenModal([observacao](QWidget* m) {
            auto* obs = qobject_cast<QInputDialog*>(m);
            ASSERT_NE(obs, nullptr) << m->windowTitle().toStdString();
            obs->setTextValue(QString::fromStdString(observacao));
            obs->accept();
        });
        DigitarSenhaSupervisor(login);
    });
    SendKey(comando, Qt::Key_F11);
}

namespace {
// Building the databases costs far more than copying them: one demo
// installation per test process, copied into each test's own folder.
const std::string& ModeloDemo()
{
    // Static, so the folder outlives the first call and later tests can copy from it. If building
    // the model throws, the next call tries again.
    static TTempFolder pasta;
    static const std::string modelo = [] {
        TOpcoesDemo opcoes = OpcoesDemoPadrao(pasta.Path() + "modelo");
        opcoes.GravacaoForcada = false;
        CriarInstalacaoDemo(opcoes);
        return opcoes.Pasta;
    }();
    return modelo;
}
}  // namespace

void TProgramaDemoTest::SetUp()
{
    TQtTest::SetUp();
    FGlobais = std::make_unique<TGlobaisFixture>();
    FPasta = FTemp.Path() + "demo";
    PrepararInstalacao(FPasta);
    // The simulator keeps its state in the test's own folder.
    setenv("SATSIM_CONFIG", (FPasta + "/satsim.ini").c_str(), 1);
    SetProgramFolder(FPasta);
    // The program's own files (its report templates) beside it, as the
    // installed or built program finds them.
    SetExecutableFolder(TestPath("KIVO_PASTA_PROGRAMA"));
    ResetApplicationTerminated();
    InstalaDialogosOperador();
    // Set after the program's own dialogs are installed, so that the recorder is the one left in
    // force.
    SetOperatorDialogs(caixas);
    TGerenciadorDeHardware::RestaurarTabelas();
    RestaurarEntradasMenu();
    RegistrarServicosDoPrograma();
}

void TProgramaDemoTest::PrepararInstalacao(const std::string& pasta)
{
    // Without an overwrite option the copy throws on a file that already exists, so the folder
    // must be new. The ini is written afterwards, for this copy's own folder.
    std::filesystem::copy(ModeloDemo(), pasta, std::filesystem::copy_options::recursive);
    EscreverIniDemo(pasta);
}

void TProgramaDemoTest::TearDown()
{
    TGerenciadorDeHardware::RestaurarTabelas();
    RestaurarEntradasMenu();
    SetOperatorDialogs(nullptr);
    SetOperatorProgress(nullptr);
    ClearApplicationErrorCleanups();
    ResetApplicationTerminated();
    FGlobais.reset();
    // Cleared after the globals are destroyed, so their destruction still sees this test's
    // folders.
    SetProgramFolder("");
    SetExecutableFolder("");
    unsetenv("SATSIM_CONFIG");
    TQtTest::TearDown();
}

void TProgramaDemoTest::Sql(const std::string& banco, const std::string& sql)
{
    TSQLConnectionSettings s;
    s.Database = FPasta + "/" + banco;
    s.UserName = "SYSDBA";
    s.Password = "masterkey";
    // A connection of its own, so a script can change a database while the program is running.
    TSQLConnection c(s);
    c.Open();
    c.Execute(sql);
    c.Close();
}

int TProgramaDemoTest::Rodar(std::function<void(TfMenu*)> naMenu, bool login)
{
    if (login) {
        const std::string texto = textoLogin;
        QuandoTela([this, texto](QWidget* modal) {
            auto* view = qobject_cast<TfViewLogin*>(modal);
            if (!view) {
                ADD_FAILURE() << "expected the login, got " << modal->windowTitle().toStdString();
                return;
            }
            loginAberto = true;
            TypeText(view->edtCodSenha, QString::fromStdString(texto));
            SendKey(view->edtCodSenha, Qt::Key_Return);
        });
    }
    // The menu is the main window, not a modal one: wait for it to show.
    auto vigia = std::make_unique<QTimer>();
    vigia->setInterval(10);
    QObject::connect(vigia.get(), &QTimer::timeout, vigia.get(), [this, naMenu, t = vigia.get()] {
        if (!fMenu || !fMenu->isVisible()) return;
        // Stopped before the script runs: the script may enter nested event loops, where this
        // timer would fire again.
        t->stop();
        menuAberto = true;
        // The script may end the program itself, so fMenu is read again afterwards.
        if (naMenu) naMenu(fMenu);
        // A script that stopped half-way (a failed assertion) still ends the run.
        if (fMenu && fMenu->isVisible()) {
            fMenu->Controller().booPodeFechar = true;
            SendKey(fMenu, Qt::Key_Escape);
        }
    });
    vigia->start();
    // A run that hangs (a script that went wrong) is failed and wound down
    // instead of holding the whole test program.
    auto guarda = std::make_unique<QTimer>();
    guarda->setInterval(500);
    auto inicio = std::make_shared<int>(0);
    QObject::connect(guarda.get(), &QTimer::timeout, guarda.get(), [inicio] {
        // Sixty ticks of 500 ms make the 30 s. The failure is added once, at tick 60, and each
        // tick from then on closes one window: with two screens over the menu, ticks 60 and 61
        // close them and tick 62 the menu.
        if (++*inicio < 60) return;
        if (*inicio == 60) ADD_FAILURE() << "the program did not end within 30 s";
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // The qualified call skips any override of done, so a screen cannot refuse to close.
            modal->QDialog::done(0);
        } else if (fMenu) {
            fMenu->Controller().booPodeFechar = true;
            fMenu->QDialog::done(0);
        }
    });
    guarda->start();
    const int codigo = ExecutarPrograma();
    // Both timers go before the remaining events are processed, so neither can act on a program
    // that has ended.
    guarda.reset();
    vigia.reset();
    ProcessEvents();
    return codigo;
}
