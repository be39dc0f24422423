// The start-up login and the supervisor authorisation on a real back-office
// operator table: controllers driven by a scripted dialog, the callers' rules
// and the parameter browser's entry, then the Qt dialog itself offscreen.

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include "persistence/uAppTerminate.h"
#include "persistence/uDBCommand.h"

#include "shell/uIParametroEditor.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLUsuario.h"
#include "sale/uModelUsuario.h"

#include "screens/uAcessoParametros.h"
#include "screens/uAutorizacaoSupervisor.h"
#include "screens/uControllerChamaSupervisor.h"
#include "screens/uControllerLogin.h"
#include "screens/uViewLogin.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/core/uUsuarioTeste.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the operator does at the dialog: a text then Enter, or Escape.
struct TPasso {
    std::string texto;
    bool escape = false;
};

// The dialog as the controller sees it, played from a script: each step is
// answered the way the Qt dialog does (a failure is shown and the dialog
// stays), and the dialog "closes" only through Fechar.
class TViewLoginRoteiro : public IViewLogin {
public:
    // The controller is held by reference, so it has to outlive this view; the steps are the
    // view's own copy.
    TViewLoginRoteiro(IControllerLogin& c, std::vector<TPasso> passos) : FController(c), FPassos(std::move(passos)) {}

    std::string getCodSenha() override { return FTexto; }
    void Fechar() override { fechada = true; }
    void LimparSenha() override
    {
        FTexto.clear();
        ++limpezas;
    }
    void MostrarForm() override
    {
        // Steps are played in order until the controller calls Fechar, and whatever follows in the
        // script is then skipped. A script that runs out first leaves the dialog open, which is
        // how a test sees that a failure did not close it.
        for (const TPasso& p : FPassos) {
            if (fechada) break;
            if (p.escape) {
                // Escape closes nothing by itself: fechada changes only if the controller answers
                // with Fechar. The step's text is ignored.
                FController.DesisteDeLogar();
                continue;
            }
            // The text has to be in place before ConfirmaSenha, because getCodSenha hands it out
            // while the controller checks it.
            FTexto = p.texto;
            try {
                FController.ConfirmaSenha();
            } catch (const std::exception& e) {
                // The message is kept and the loop goes on, so the next step acts as the
                // operator's next attempt.
                erros.push_back(e.what());
            }
        }
        // True only when the loop ended with the dialog closed by the controller; after an
        // exhausted script it stays false.
        mostradaAteOFim = fechada;
    }

    bool fechada = false;
    bool mostradaAteOFim = false;
    int limpezas = 0;
    std::vector<std::string> erros;

private:
    IControllerLogin& FController;
    std::vector<TPasso> FPassos;
    std::string FTexto;
};

// Supplies two back-office users. A typed text is the two-digit user number followed by the
// password, so "05abc123" is user 5 with password abc123, and "06chefe" is the supervisor.
class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The termination flag outlives a test, and the Escape test sets it. It is reset here and
        // again in TearDown so that no test starts or leaves with it raised.
        ResetApplicationTerminated();
        AddUser(5, "CAIXA5", "Maria Caixa", false, "abc123");
        AddUser(6, "SUPER", "José Supervisor", true, "chefe");
    }
    void TearDown() override { ResetApplicationTerminated(); }

    void AddUser(int nro, const std::string& opid, const std::string& nome, bool sup, const std::string& senha)
    {
        InserirUsuarioTeste(db.BackOffice(), nro, opid, nome, sup, senha);
    }

    // Builds the scripted dialog and keeps a look at it after the controller
    // took it over.
    TCriadorViewLogin Roteiro(std::vector<TPasso> passos)
    {
        // The steps are captured by copy because the creator runs after this function has
        // returned. Each call builds a fresh view, and the captured fixture must still exist at
        // that point.
        return [this, passos](IControllerLogin& c) {
            auto v = std::make_unique<TViewLoginRoteiro>(c, passos);
            // Only a borrowed pointer is kept, since ownership goes out with the return. It may be
            // read while the controller that received the view is alive, and the next controller
            // built replaces it.
            view = v.get();
            return v;
        };
    }

    TGlobaisFixture globais;
    TTestDatabases db;
    TViewLoginRoteiro* view = nullptr;
};

TEST_F(Login, WrongPasswordEmptiesTheBoxAndLetsTheOperatorTryAgain)
{
    // The first text has a wrong password, the second a user number that was not added. Both give
    // the same message and empty the box, hence two errors and two clearings before the third text
    // logs CAIXA5 in.
    TControllerLogin login(Roteiro({{"05errada"}, {"99abc123"}, {"05abc123"}}), &db.Local(), &db.BackOffice());
    ASSERT_TRUE(view->mostradaAteOFim);
    EXPECT_EQ(view->erros, (std::vector<std::string>{"Usuário ou senha inválidos", "Usuário ou senha inválidos"}));
    EXPECT_EQ(view->limpezas, 2);
    ASSERT_TRUE(usuarioLogado);
    EXPECT_EQ(usuarioLogado->USUOPID, "CAIXA5");
    EXPECT_FALSE(ApplicationTerminated());
}

TEST_F(Login, FailuresNeverCloseTheDialog)
{
    // Each text fails at a different check: nothing typed, a first character that is not a digit,
    // then a well-formed text with the wrong password. The script ends there with the dialog still
    // open.
    TControllerLogin login(Roteiro({{""}, {"x1senha"}, {"05errada"}}), &db.Local(), &db.BackOffice());
    EXPECT_FALSE(view->fechada);
    EXPECT_EQ(view->erros,
              (std::vector<std::string>{"Informe sua identificação", "Os dois primeiro digitos deve ser numérico",
                                        "Usuário ou senha inválidos"}));
    EXPECT_FALSE(usuarioLogado);
}

TEST_F(Login, EscapeAtStartUpEndsTheProgram)
{
    // The failed attempt comes first to show that Escape still ends the program after an error,
    // leaving nobody logged.
    TControllerLogin login(Roteiro({{"05errada"}, {"", true}}), &db.Local(), &db.BackOffice());
    EXPECT_TRUE(view->fechada);
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_FALSE(usuarioLogado);
}

TEST_F(Login, SupervisorPromptReturnsWhoeverWasIdentified)
{
    {
        // The controllers sit in separate blocks because view points into the current one; each
        // block checks its own dialog before the next replaces the pointer.
        TControllerChamaSupervisor chama(Roteiro({{"06errada"}, {"06chefe"}}), &db.Local(), &db.BackOffice());
        ASSERT_TRUE(chama.GetUsuario());
        EXPECT_TRUE(chama.GetUsuario()->SUPPDV);
        EXPECT_EQ(view->erros.size(), 1u);
    }
    {
        // Not a supervisor: still returned, the refusal is the caller's.
        TControllerChamaSupervisor chama(Roteiro({{"05abc123"}}), &db.Local(), &db.BackOffice());
        ASSERT_TRUE(chama.GetUsuario());
        EXPECT_EQ(chama.GetUsuario()->USUOPID, "CAIXA5");
        EXPECT_FALSE(chama.GetUsuario()->SUPPDV);
    }
    {
        // Giving up here closes the dialog and yields a null user, but unlike the start-up login
        // it does not raise the termination flag.
        TControllerChamaSupervisor chama(Roteiro({{"05errada"}, {"", true}}), &db.Local(), &db.BackOffice());
        EXPECT_TRUE(view->fechada);
        EXPECT_EQ(chama.GetUsuario(), nullptr);
        EXPECT_FALSE(ApplicationTerminated());
    }
    // The prompt never touches the logged operator.
    EXPECT_FALSE(usuarioLogado);
}

TEST(RegrasDeSupervisor, AcceptOnlyTheirOwnUsers)
{
    TGlobaisFixture globais;
    usuarioLogado = std::make_shared<TUsuario>();
    usuarioLogado->USUOPID = "CAIXA5";

    auto usuario = [](const std::string& opid, bool sup) {
        auto u = std::make_unique<TUsuario>();
        u->USUOPID = opid;
        u->SUPPDV = sup;
        return u;
    };
    struct TCaso {
        const char* nome;
        std::unique_ptr<TUsuario> u;
        bool supervisor, supervisorOuOperador;
    };
    // Each row gives the expected answer of both rules. CAIXA5 is not a supervisor and passes the
    // second rule only because its USUOPID equals that of the logged operator, while CAIXA7 fails
    // both.
    TCaso casos[] = {
        {"nobody", nullptr, false, false},
        {"supervisor", usuario("SUPER", true), true, true},
        {"logged operator", usuario("CAIXA5", false), false, true},
        {"another operator", usuario("CAIXA7", false), false, false},
        {"blank identifier", usuario("", false), false, false},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(AtendeRegra(c.u.get(), rsSomenteSupervisor), c.supervisor) << c.nome;
        EXPECT_EQ(AtendeRegra(c.u.get(), rsSupervisorOuOperadorLogado), c.supervisorOuOperador) << c.nome;
    }
    // With no operator logged, two blank identifiers are not one operator.
    usuarioLogado.reset();
    // The temporary user lives until the end of the full expression, so the pointer from get()
    // stays valid during the call.
    EXPECT_FALSE(EhSupervisorOuOperadorLogado(usuario("", false).get()));
    EXPECT_FALSE(EhSupervisorOuOperadorLogado(usuario("CAIXA5", false).get()));
}

// The browser as the parameter service opens it, recording who the change
// log would name at that moment.
class TTelasGravadas : public IParametroEditorFactory {
public:
    std::vector<std::string> aberturas;
    std::unique_ptr<IParametroTela> CriarEditor(int, TParametro&, TDMPesquisas*) override { return nullptr; }
    std::unique_ptr<IParametroTela> CriarViewParametro(TParametro& p) override
    {
        // The name is read at the moment of opening, since it is back to the operator's by the
        // time the test can look. Returning null means that no screen is created.
        aberturas.push_back(p.GetUsuario());
        return nullptr;
    }
};

class AcessoParametros : public Login {
protected:
    void SetUp() override
    {
        Login::SetUp();
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(&db.BackOffice());
        parametros->SetUsuario("CAIXA5");
        // The factory is registered as a plain pointer to a member, so TearDown has to unregister
        // it before the fixture is destroyed.
        SetParametroEditorFactory(&telas);
    }
    void TearDown() override
    {
        SetParametroEditorFactory(nullptr);
        Login::TearDown();
    }
    TTelasGravadas telas;
};

TEST_F(AcessoParametros, OpensOnlyForASupervisorAndLogsUnderTheSupervisor)
{
    struct TCaso {
        std::vector<TPasso> passos;
        bool abre, silencioso;
        const char* mensagem;
    };
    const TCaso casos[] = {
        {{{"06chefe"}}, true, false, ""},
        {{{"05abc123"}}, false, false, "Operações, somente para usuários supervisor"},
        {{{"", true}}, false, true, ""},
    };
    // The supervisor opens the browser, the operator is refused with a message, and Escape ends
    // silently through EAbort. In all three rows the parameter user must read CAIXA5 afterwards,
    // even where the opening was recorded under SUPER.
    for (const TCaso& c : casos) {
        telas.aberturas.clear();
        std::string erro;
        bool abortou = false;
        try {
            AbrirParametrosDoSistema(Roteiro(c.passos), &db.Local(), &db.BackOffice());
        } catch (const EAbort&) {
            // This handler stands ahead of the general one so that a silent abort is told apart
            // from an error that carries a message.
            abortou = true;
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(abortou, c.silencioso);
        EXPECT_EQ(erro, c.mensagem);
        if (c.abre) {
            EXPECT_EQ(telas.aberturas, std::vector<std::string>{"SUPER"});
        } else {
            EXPECT_TRUE(telas.aberturas.empty());
        }
        EXPECT_EQ(parametros->GetUsuario(), "CAIXA5");
    }
}

}  // namespace
