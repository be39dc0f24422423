// The contingency screen's controller with a scripted view, on embedded
// databases, the real NFC-e issuer and the tax-authority simulator: the
// supervisor, the three commands with their progress and the keyboard lock,
// the selection after each command, and the emission-type switch.

#include "platform/uSysUtils.h"

#include "sale/uModelUsuario.h"

#include "nfce/uBLLNFCe.h"

#include "devices/printing/uIDMFastReport.h"

#include "screens/nfce/uControllerNFCeContingencia.h"

#include "tests/nfce_screens/uNFCeTelasFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The view as the controller sees it: the selection and, while "shown",
// a script of clicks.
class TViewContingenciaRoteiro : public IViewNFCeContingencia {
public:
    using TRoteiro = std::function<void(IControllerNFCeContingencia&, std::vector<int>& selecionados)>;
    // The controller is held by reference, so it has to outlive the view. An empty script is
    // allowed: the screen then closes as soon as it is shown.
    TViewContingenciaRoteiro(IControllerNFCeContingencia& c, TRoteiro r) : FController(c), FRoteiro(std::move(r)) {}
    // Hands out the vector itself, not a copy. The script's selection parameter is this same
    // vector, so a script sees at once what a command takes out of it.
    std::vector<int>& GetListaSelecionados() override { return selecionados; }
    void MostrarModal() override
    {
        ++mostrada;
        // The clicks run inside the modal call, while the controller is still showing its view.
        // When the script returns, the screen counts as closed.
        if (FRoteiro) FRoteiro(FController, selecionados);
    }
    std::vector<int> selecionados;
    int mostrada = 0;

private:
    IControllerNFCeContingencia& FController;
    TRoteiro FRoteiro;
};

// Drives the controller through its constructor alone: building it asks for the login, makes the
// view through the factory and shows it, so a whole session of the screen is over when the
// constructor returns. The tests then read what was left behind: the wait messages, the keyboard
// calls, the dialog boxes and the database rows.
class NFCeContingencia : public TNFCeTelas {
protected:
    void SetUp() override
    {
        TNFCeTelas::SetUp();
        // The hook is static and captures this fixture, so it outlives a single test unless
        // TearDown clears it.
        TControllerNFCeContingencia::SetMostraEspera([this](const std::string& t) { esperas.push_back(t); });
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that no later controller calls into a fixture that
        // is gone.
        TControllerNFCeContingencia::SetMostraEspera(nullptr);
        TNFCeTelas::TearDown();
    }

    // Runs the screen authorised by codSenha with the script; "" when it
    // ran to its end, else the message it raised.
    std::string Tela(const std::string& codSenha, TViewContingenciaRoteiro::TRoteiro roteiro)
    {
        vistas = 0;
        // A script that never ran would check nothing: the screen shown is
        // part of every successful run.
        bool mostrou = false;
        // Wraps the script to note that it ran. It captures locals of this function by reference,
        // which holds because the controller and its view are created and destroyed within the
        // call below.
        TViewContingenciaRoteiro::TRoteiro vigiado = [&](IControllerNFCeContingencia& c, std::vector<int>& l) {
            mostrou = true;
            if (roteiro) roteiro(c, l);
        };
        const std::string erro = Falha([&] {
            TControllerNFCeContingencia c(
                [&](IControllerNFCeContingencia& ctl) -> std::unique_ptr<IViewNFCeContingencia> {
                    ++vistas;
                    return std::make_unique<TViewContingenciaRoteiro>(ctl, vigiado);
                },
                Login(codSenha));
            // Read while the controller still exists. When its constructor raises, this line is
            // not reached and the name from an earlier run stays.
            supervisor = c.Supervisor() ? c.Supervisor()->USUNAME : "";
        });
        // Without this check, a run that raised nothing and showed nothing would return "" just
        // like a good one. ADD_FAILURE is used because the ASSERT macros cannot be used in a
        // function that returns a value.
        if (erro.empty() && !mostrou) ADD_FAILURE() << "the screen was never shown";
        return erro;
    }
    // Called after a test has issued its notes, so that only the screen's own messages and locks
    // are compared. The dialog boxes are not cleared here; tests that count them clear them
    // separately.
    void Limpar()
    {
        esperas.clear();
        teclado.clear();
    }

    // Counts the views the factory was asked for, which tells a refusal before the screen exists
    // from one after it.
    int vistas = 0;
    std::string supervisor;
};

// Builds the controller directly instead of through Tela, because a silent abort has to be told
// apart from an error with a message.
TEST_F(NFCeContingencia, OnlyASupervisorOpensTheScreen)
{
    struct {
        const char* codSenha;
        const char* erro;
        int vistas;
    } casos[] = {
        {"", "", 0},  // given up: silent abort
        {kOperador, "Operação somente para usuários supervisor", 0},
        {kSupervisor, "", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codSenha);
        bool abortou = false;
        std::string erro;
        try {
            vistas = 0;
            TControllerNFCeContingencia ctl(
                [&](IControllerNFCeContingencia& x) -> std::unique_ptr<IViewNFCeContingencia> {
                    ++vistas;
                    return std::make_unique<TViewContingenciaRoteiro>(x, nullptr);
                },
                Login(c.codSenha));
            // Reached only when the constructor returns, which the table expects for the
            // supervisor alone.
            EXPECT_EQ(ctl.Supervisor()->USUNAME, "JOAO SUPERVISOR");
        } catch (const EAbort&) {
            // This handler stands before the general one, so an abort leaves the message empty, as
            // the first row expects.
            abortou = true;
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(abortou, std::string(c.codSenha).empty());
        EXPECT_EQ(erro, c.erro);
        // Zero for both refused logins: the factory is not called until the authorisation has
        // passed.
        EXPECT_EQ(vistas, c.vistas);
    }
}

TEST_F(NFCeContingencia, WithNothingSelectedTheCommandsOnlyLockAndRelease)
{
    const int v = EmitidaEmContingencia();
    // The sale's state and the send log joined in one string, so that a single comparison at the
    // end shows that neither changed.
    const std::string antes = Estado(v) + Envios();
    Limpar();
    EXPECT_EQ(Tela(kSupervisor,
                   [](IControllerNFCeContingencia& c, std::vector<int>&) {
                       c.Enviar();
                       c.RefazerXML();
                       c.NovoXML();
                   }),
              "");
    EXPECT_EQ(esperas, std::vector<std::string>{});
    // One lock and one release per command, in strict pairs, even though there is nothing to
    // process.
    EXPECT_EQ(teclado, (std::vector<std::string>{"bloqueia", "libera", "bloqueia", "libera", "bloqueia", "libera"}));
    EXPECT_EQ(Estado(v) + Envios(), antes);
}

TEST_F(NFCeContingencia, SendTransmitsTheSelectionOnceAndKeepsAFailureListed)
{
    REQUIRE_OFFICIAL_DATA();
    const int a = EmitidaEmContingencia();
    const int b = EmitidaEmContingencia();
    // The second note's stored XML is spoilt: its send fails and is logged.
    TTestDatabases::Exec(*Local(), "DELETE FROM VEND_ARQUIVOS WHERE NVENDA = " + IntToStr(b));
    Limpar();
    std::vector<int> depois;
    EXPECT_EQ(Tela(kSupervisor,
                   [&](IControllerNFCeContingencia& c, std::vector<int>& sel) {
                       // The sale that will fail comes first, so the test also shows that the loop
                       // goes on to the next one after a failure.
                       sel = {b, a};
                       c.Enviar();
                       depois = sel;
                       // The sale sent has left the selection: a second click
                       // tries only the failed one again.
                       c.Enviar();
                   }),
              "");
    EXPECT_EQ(supervisor, "JOAO SUPERVISOR");
    // The first click counts b as 1/2 and a as 2/2. Only b is left for the second click, whose
    // total therefore drops to 1.
    EXPECT_EQ(esperas,
              (std::vector<std::string>{"Enviando 1/2 vendas...", "Enviando 2/2 vendas...", "Enviando 1/1 vendas..."}));
    EXPECT_EQ(teclado, (std::vector<std::string>{"bloqueia", "libera", "bloqueia", "libera"}));
    EXPECT_EQ(depois, std::vector<int>{b});
    // The second field follows the note number, 1 for a and 2 for b, and the third is the emission
    // type, still 9 because sending does not reissue the note. The last one turns to S once the
    // note is sent.
    EXPECT_EQ(Estado(a), "40;1;9;S;|");
    EXPECT_EQ(Estado(b), "40;2;9;N;|") << "still listed";
    const std::string envios = Envios();
    // Two errors because b was tried on both clicks; the single success of a below shows that it
    // was not sent again.
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM VEND_NFCE WHERE STATUS = 'ERRO' AND NVENDA = " + IntToStr(b)), "2;|")
        << envios;
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM VEND_NFCE WHERE STATUS = 'SUCESSO' AND NVENDA = " + IntToStr(a)), "1;|")
        << envios;
}

// The PDF copy that cannot be made.
class TRelatorioSemPdf : public IDMFastReport {
public:
    void ImprimirExtratoSat(const TCFe&) override {}
    void ImprimirExtratoSat_8cm(const TCFe&) override {}
    void ImprimirCancelamento(const TCFeCanc&) override {}
    void ImprimirDanfeNFCe(const std::string&) override {}
    void ImprimirEtiqueta(const TVenda&) override {}
    void ImprimirFechamentoCaixa(TUsuario&, const TModelList<TCaixaFechamento>&) override {}
    void ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>&) override {}
    // The only method that fails. The others do nothing, so the error seen by the test can come
    // only from making the PDF.
    std::string GerarPDF(const TCFe&, const std::string&) override { throw Exception("modelo do DANFE ausente"); }
    std::string GerarPDFCancelamento(const TCFeCanc&) override { return {}; }
};

TEST_F(NFCeContingencia, AnAuthorisedNoteWhoseFilesCannotBeStoredIsToldOnceTheKeyboardIsFree)
{
    REQUIRE_OFFICIAL_DATA();
    const int a = EmitidaEmContingencia();
    // Replaced only after the note was issued in contingency, so that issuing still makes its PDF
    // and just the send meets the failure.
    DMFastReport = std::make_shared<TRelatorioSemPdf>();
    Limpar();
    dialogos->caixas.clear();
    // An empty result means that the storage failure did not leave the command as an exception; it
    // is told in a dialog box instead.
    EXPECT_EQ(Tela(kSupervisor,
                   [&](IControllerNFCeContingencia& c, std::vector<int>& sel) {
                       sel = {a};
                       c.Enviar();
                   }),
              "");
    EXPECT_EQ(Estado(a), "40;1;9;S;|") << "sent all the same";
    EXPECT_EQ(teclado, (std::vector<std::string>{"bloqueia", "libera"}));
    // An ASSERT, because the lines below index the first box and must not run on an empty list.
    ASSERT_EQ(dialogos->caixas.size(), 1u);
    EXPECT_EQ(dialogos->caixas[0].rfind("ERRO|A NFC-e foi autorizada, mas não foi possível gravar os seus arquivos", 0),
              0u)
        << dialogos->caixas[0];
    EXPECT_NE(dialogos->caixas[0].find("Venda " + IntToStr(a) + ": Erro ao gravar arquivo pdf"), std::string::npos)
        << dialogos->caixas[0];
    EXPECT_NE(dialogos->caixas[0].find("modelo do DANFE ausente"), std::string::npos) << dialogos->caixas[0];
    // The unauthorised note's PDF is gone; the authorised note's is owed.
    EXPECT_EQ(Linhas("SELECT TIPCOD FROM VEND_ARQUIVOS WHERE NVENDA = " + IntToStr(a) + " ORDER BY TIPCOD"), "1;|");
    EXPECT_EQ(Linhas("SELECT ETAPA FROM VEND_CONCLUSAO WHERE NVENDA = " + IntToStr(a)), "ARQUIVOS;|");
}

TEST_F(NFCeContingencia, ARebuildThatFailsEndsTheLoopAndReleasesTheKeyboard)
{
    REQUIRE_OFFICIAL_DATA();
    const int a = EmitidaEmContingencia();
    const int b = EmitidaEmContingencia();
    Limpar();
    std::string erro;
    EXPECT_EQ(Tela(kSupervisor,
                   [&](IControllerNFCeContingencia& c, std::vector<int>& sel) {
                       // The number in the middle belongs to no sale, so there is one sale before
                       // the failure and one after it.
                       sel = {a, 999999, b};
                       try {
                           // Caught inside the script, so the error is seen where the click raised
                           // it and the screen itself still ends normally.
                           c.RefazerXML();
                       } catch (const std::exception& e) {
                           erro = e.what();
                       }
                   }),
              "");
    EXPECT_NE(erro, "");
    // Each sale is rebuilt and then sent: a gives both messages, the second sale stops at its
    // rebuild, and no message with 3/3 appears. Unlike a failed send, a failed rebuild ends the
    // command.
    EXPECT_EQ(esperas, (std::vector<std::string>{"Refazendo o XML 1/3 vendas...", "Enviando 1/3 vendas...",
                                                 "Refazendo o XML 2/3 vendas..."}));
    // The release comes even though the command ended with an exception; without it the keyboard
    // would stay locked.
    EXPECT_EQ(teclado, (std::vector<std::string>{"bloqueia", "libera"}));
    EXPECT_EQ(Estado(a), "40;1;9;S;|");
    EXPECT_EQ(Estado(b), "40;2;9;N;|") << "never reached";
}

TEST_F(NFCeContingencia, NewXmlOnATerminalInContingencyAsksToSwitchFirst)
{
    REQUIRE_OFFICIAL_DATA();
    const int v = EmitidaEmContingencia();
    Bll().LigarContingencia();
    const std::string pergunta =
        "ATENÇÃO|Para utilizar esta função é necessário desativar o modo de Contingência, Quer desativar agora ?";

    // No: nothing at all.
    const std::string antes = Estado(v) + Envios();
    Limpar();
    dialogos->respostas = {mrNo};
    EXPECT_EQ(Tela(kSupervisor,
                   [&](IControllerNFCeContingencia& c, std::vector<int>& sel) {
                       sel = {v};
                       c.NovoXML();
                   }),
              "");
    EXPECT_EQ(dialogos->caixas, std::vector<std::string>{pergunta});
    EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 9);
    EXPECT_EQ(esperas, std::vector<std::string>{});
    // Not even a lock: the question is asked before the keyboard is touched, so a refusal has
    // nothing to undo.
    EXPECT_EQ(teclado, std::vector<std::string>{});
    EXPECT_EQ(Estado(v) + Envios(), antes);

    // Yes: the terminal back in normal emission, the sale issued again
    // once: a second click finds it gone from the selection.
    Limpar();
    dialogos->caixas.clear();
    // One answer is enough for two clicks, because the first click puts the terminal back in
    // normal emission and the second has nothing to ask.
    dialogos->respostas = {mrYes};
    std::vector<int> depois;
    EXPECT_EQ(Tela(kSupervisor,
                   [&](IControllerNFCeContingencia& c, std::vector<int>& sel) {
                       sel = {v};
                       c.NovoXML();
                       depois = sel;
                       c.NovoXML();
                   }),
              "");
    EXPECT_EQ(dialogos->caixas, std::vector<std::string>{pergunta});
    EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 1);
    EXPECT_EQ(TipoEmissaoRetaguarda().substr(0, 2), "1;");
    // The new number and the send share one message here, where the plain rebuild shows two for
    // each sale.
    EXPECT_EQ(esperas, std::vector<std::string>{"Refazendo XML Com novo Número e Enviando 1/1 vendas..."});
    EXPECT_EQ(depois, std::vector<int>{});
    EXPECT_EQ(Estado(v), "40;2;1;S;|") << "a new number in normal emission, issued once";
}

TEST_F(NFCeContingencia, TheSwitchSetsTheEmissionTypeOfTheTerminal)
{
    EXPECT_EQ(Tela(kSupervisor,
                   [&](IControllerNFCeContingencia& c, std::vector<int>&) {
                       c.LigarContingencia();
                       EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 9);
                       EXPECT_EQ(TipoEmissaoRetaguarda(), "9;S;|");
                       // Switching on twice leaves the type at 9: the command sets the value and
                       // does not toggle it.
                       c.LigarContingencia();
                       EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 9);
                       c.DesligarContingencia();
                       EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), 1);
                       // Both places are checked after each change, the terminal's object in
                       // memory and the back office record. Here only the record's first field is
                       // compared.
                       EXPECT_EQ(TipoEmissaoRetaguarda().substr(0, 2), "1;");
                   }),
              "");
}

}  // namespace
