// The scale the device manager installs from the terminal row's scale model:
// the real drivers of models 1 and 2, the null scale for any other model
// without a question, and each way a driver's creation fails reaching the
// operator's question with the driver's message, Yes going on with the null
// scale.

#include "platform/uDialogs.h"

#include "persistence/uAppTerminate.h"

#include "devices/uBalancaNula.h"
#include "devices/uGerenciadorDeHardware.h"

#include "tests/devices/scale/uBalancaTestFixture.h"
#include "tests/support/uTestSupport.h"

namespace {

// Answers Yes to each question and keeps its text and title for the test to compare. The kind of
// dialog and its buttons are checked here, so a wrong dialog fails whichever test raised it.
class TRespostaSim : public IOperatorDialogs {
public:
    std::vector<std::string> Perguntas, Titulos;
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn) override
    {
        Perguntas.push_back(text);
        Titulos.push_back(caption);
        EXPECT_EQ(type, mtError);
        EXPECT_EQ(buttons, mbYesNo);
        return mrYes;
    }
};

class BalancaInicializacao : public TBalancaTeste {
protected:
    void SetUp() override
    {
        TBalancaTeste::SetUp();
        TGerenciadorDeHardware::RestaurarTabelas();
        SetOperatorDialogs(respostas);
    }
    // Takes the dialogs away and clears the termination flag before the base cleans up, so that
    // neither reaches the next test.
    void TearDown() override
    {
        SetOperatorDialogs(nullptr);
        ResetApplicationTerminated();
        TBalancaTeste::TearDown();
    }
    // Held by the fixture as well as handed to the dialogs, so a test can read the questions
    // afterwards.
    std::shared_ptr<TRespostaSim> respostas = std::make_shared<TRespostaSim>();
};

TEST_F(BalancaInicializacao, ModelsOneAndTwoAreTheScalesAndAnyOtherNone)
{
    UsaP05();
    struct TCaso {
        int modelo;
        const char* porta;
        const char* texto;
    };
    // An empty port here means the simulator's, whose name is known only at run time.
    const TCaso casos[] = {
        {1, "COM3", "Toledo Prix"}, {2, "", "Magna"},  // the simulator's port
        {0, "", "Sem balança"},     {3, "COM3", "Sem balança"}, {-1, "", "Sem balança"},
    };
    for (const TCaso& c : casos) {
        caixaPDV->H4_V4_ID = c.modelo;
        caixaPDV->H4_PORTA_BALANCA = *c.porta ? c.porta : sim.Porta();
        TGerenciadorDeHardware::InicializarBalanca();
        // Stops the test on a null scale, since the next check dereferences it.
        ASSERT_TRUE(balanca) << c.modelo;
        EXPECT_EQ(balanca->GetModelo(), c.texto) << c.modelo;
    }
    EXPECT_TRUE(respostas->Perguntas.empty()) << "no model is an error";
    // The last case was model -1, so this is the null scale, which weighs 1.
    EXPECT_DOUBLE_EQ(balanca->GetPeso(), 1.0);

    // The installed drivers weigh.
    sim.Roteiro("P \"\\t 0.815kg\\r\"\nENQ \"\\x02000815\\x03\"\n");
    // The script answers both protocols with the same weight: "P" with 0.815kg for the Magna, ENQ
    // with 000815 grams for the Toledo, which reaches the simulator as COM3.
    caixaPDV->H4_V4_ID = 2;
    caixaPDV->H4_PORTA_BALANCA = sim.Porta();
    TGerenciadorDeHardware::InicializarBalanca();
    EXPECT_DOUBLE_EQ(balanca->GetPeso(), 0.815);
    caixaPDV->H4_V4_ID = 1;
    caixaPDV->H4_PORTA_BALANCA = "COM3";
    TGerenciadorDeHardware::InicializarBalanca();
    EXPECT_DOUBLE_EQ(balanca->GetPeso(), 0.815);
    EXPECT_EQ(AbertosNaPorta(), 0);
}

TEST_F(BalancaInicializacao, EachCreationFailureAsksAndYesLeavesNoScale)
{
    struct TCaso {
        const char* nome;
        int modelo;
        std::string biblioteca;
        const char* porta;
        const char* erro;
    };
    // A library that lacks one function, so that loading it works and looking up PegaPeso fails.
    const std::string semPegaPeso = TestPath("P05_VARIANTES") + "/P05-sem-PegaPeso.so";
    const TCaso casos[] = {
        {"library missing", 1, "", "COM3", "Não foi possivel localizar a dll P05.dll"},
        {"function missing", 1, semPegaPeso, "COM3", "Erro ao carregar função PegaPeso da DLL P05.dll"},
        {"Toledo port without digits", 1, TestPath("P05_LIBRARY"), "ABC",
         "Erro ao configurar portar de comunicação com a balança"},
        {"Magna without port", 2, "", "", "Informe a porta de comunicação com a balança"},
    };
    for (const TCaso& c : casos) {
        // Emptied for each case, so that exactly one question must come from this creation.
        respostas->Perguntas.clear();
        // An empty KIVOSat.ini names no library, and the program folder holds none, which makes
        // the "library missing" case.
        if (c.biblioteca.empty()) pasta.WriteIni("");
        else
            UsaP05(c.biblioteca);
        caixaPDV->H4_V4_ID = c.modelo;
        caixaPDV->H4_PORTA_BALANCA = c.porta;
        // Drops the scale of the case before; otherwise its null scale could pass the checks below
        // without a new one being installed.
        balanca.reset();
        TGerenciadorDeHardware::InicializarBalanca();
        ASSERT_EQ(respostas->Perguntas.size(), 1u) << c.nome;
        // The driver's own message stands between a fixed heading and the question, parted by
        // carriage returns.
        EXPECT_EQ(respostas->Perguntas[0], std::string("Erro ao inicializar a balança!\r") + c.erro +
                                               "\r\rDeseja entrar no sistema sem a balanca?")
            << c.nome;
        EXPECT_EQ(respostas->Titulos[0], "Balança com erro");
        ASSERT_TRUE(balanca) << c.nome;
        EXPECT_NE(dynamic_cast<TBalancaNula*>(balanca.get()), nullptr) << c.nome;
        EXPECT_EQ(balanca->GetModelo(), "Sem balança") << c.nome;
        // Answering Yes must let the program go on, not mark it as ended.
        EXPECT_FALSE(ApplicationTerminated());
    }
}

}  // namespace
