// The Toledo Prix driver through the P05 stand-in library and the scale
// simulator: the weight of the first reading that gives one, the beep, the
// three tries half a second apart, readings that are no number, the debug
// lines of a weighing, the port closed after each one, the port number from
// the terminal row and the library's loading errors.

#include "devices/scale/uBalancaToledoPrix.h"

#include "tests/devices/scale/uBalancaTestFixture.h"
#include "tests/support/uTestSupport.h"

namespace {

// The request byte the library sends for each reading; counting these in what the simulator
// received counts the tries.
const std::string kEnq(1, '\x05');

class BalancaToledoPrix : public TBalancaTeste {
protected:
    // The order matters: the base creates the terminal row and writes an empty KIVOSat.ini, which
    // UsaP05 then replaces. Debug.txt must exist before a weighing, or no debug lines are written.
    void SetUp() override
    {
        TBalancaTeste::SetUp();
        caixaPDV->H4_PORTA_BALANCA = "COM3";
        UsaP05();
        LigaDebug();
    }
};

TEST_F(BalancaToledoPrix, TheFirstReadingGivesTheWeightWithOneBeepAndClosesThePort)
{
    // The six digits between the STX and ETX bytes are grams: 001234 gives 1.234.
    sim.Roteiro("ENQ \"\\x02001234\\x03\"\n");
    TBalancaToledoPrix balanca;
    EXPECT_EQ(balanca.GetModelo(), "Toledo Prix");
    EXPECT_EQ(balanca.Biblioteca(), TestPath("P05_LIBRARY"));
    EXPECT_DOUBLE_EQ(balanca.GetPeso(), 1.234);
    EXPECT_EQ(sim.Recebidos(), kEnq);
    EXPECT_EQ(pausas.Beeps, (std::vector<TPausasGravadas::TBeep>{{3000, 500}}));
    // The half second wait belongs to failed tries only, so a first reading that succeeds has
    // none.
    EXPECT_TRUE(pausas.Pausas.empty());
    EXPECT_EQ(AbertosNaPorta(), 0);
    EXPECT_EQ(LinhasDebug(), (std::vector<std::string>{
                                 "Inicio TBalancaToledoPrix.GetPeso",
                                 "Vai abrir a porta (3) da balança",
                                 "Balança abriu a porta com sucesso",
                                 "Balança pegou o peso 001234 na tentativa 1",
                                 "Fechado a porta da balança",
                                 "Fim TBalancaToledoPrix.GetPeso",
                             }));
}

TEST_F(BalancaToledoPrix, ThreeZeroReadingsGiveZeroAfterThreePausesWithoutBeep)
{
    sim.Roteiro("ENQ \"\\x02000000\\x03\"\n");
    TBalancaToledoPrix balanca;
    EXPECT_DOUBLE_EQ(balanca.GetPeso(), 0);
    EXPECT_EQ(sim.Recebidos(), kEnq + kEnq + kEnq);
    // A zero reading counts as a failed try, and the pause follows the last try too: three tries,
    // three pauses.
    EXPECT_EQ(pausas.Pausas, (std::vector<int>{500, 500, 500}));
    EXPECT_TRUE(pausas.Beeps.empty());
    EXPECT_EQ(AbertosNaPorta(), 0);
    const std::vector<std::string> linhas = LinhasDebug();
    // Three lines up to the opened port, one for each try, the closing and the end make 8. The
    // assertion also guards the indexes below.
    ASSERT_EQ(linhas.size(), 8u);
    EXPECT_EQ(linhas[3], "Balança pegou o peso 000000 na tentativa 1");
    EXPECT_EQ(linhas[4], "Balança pegou o peso 000000 na tentativa 2");
    EXPECT_EQ(linhas[5], "Balança pegou o peso 000000 na tentativa 3");
    EXPECT_EQ(linhas[7], "Fim TBalancaToledoPrix.GetPeso");
}

TEST_F(BalancaToledoPrix, ReadingsWithoutWeightCountAsFailedTriesUntilOneGivesIt)
{
    // A reading that is not a number, a scale that did not answer and a
    // frame cut short are each a failed try, half a second apart.
    sim.Roteiro("ENQ \"\\x0200A234\\x03\"\n"
                "ENQ -\n"
                "ENQ \"\\x02001\"\n");
    TBalancaToledoPrix balanca;
    EXPECT_DOUBLE_EQ(balanca.GetPeso(), 0);
    // Three pauses show that a reading that is no number does not end the weighing: the other two
    // tries still take place.
    EXPECT_EQ(pausas.Pausas, (std::vector<int>{500, 500, 500}));
    EXPECT_TRUE(pausas.Beeps.empty());
    // Only the first try logs a reading, followed by its conversion error; the unanswered and the
    // cut short ones leave no line of their own. The port is closed all the same.
    EXPECT_EQ(LinhasDebug(), (std::vector<std::string>{
                                 "Inicio TBalancaToledoPrix.GetPeso",
                                 "Vai abrir a porta (3) da balança",
                                 "Balança abriu a porta com sucesso",
                                 "Balança pegou o peso 00A234 na tentativa 1",
                                 "Balança Toledo: \r'00A234' is not a valid integer value",
                                 "Fechado a porta da balança",
                                 "Fim TBalancaToledoPrix.GetPeso",
                             }));

    // The same driver weighs again with a new script, so the failures before must leave nothing
    // behind in it.
    sim.Limpar();
    sim.Roteiro("ENQ \"\\x02 12345\\x03\"\n"  // blanks before the digits still read
                "ENQ \"\\x02000000\\x03\"\n");
    WriteFileBytes(pasta.File("Debug.txt"), "");
    // Only the pauses are cleared. The beeps add up over the rest of the test: 1 after this
    // weighing, 2 after the next.
    pausas.Pausas.clear();
    EXPECT_DOUBLE_EQ(balanca.GetPeso(), 12.345);
    EXPECT_TRUE(pausas.Pausas.empty());
    EXPECT_EQ(pausas.Beeps.size(), 1u);

    sim.Limpar();
    // Zero first, then 750 grams: one pause between the two tries, and the second reading ends the
    // weighing at 0.75.
    sim.Roteiro("ENQ \"\\x02000000\\x03\"\n"
                "ENQ \"\\x02000750\\x03\"\n");
    EXPECT_DOUBLE_EQ(balanca.GetPeso(), 0.75);
    EXPECT_EQ(sim.Recebidos(), kEnq + kEnq);
    EXPECT_EQ(pausas.Pausas, (std::vector<int>{500}));
    EXPECT_EQ(pausas.Beeps.size(), 2u);
    EXPECT_EQ(AbertosNaPorta(), 0);
}

TEST_F(BalancaToledoPrix, APortThatDoesNotOpenRaisesWithoutClosing)
{
    // Port 9 is mapped to nothing that exists.
    UsaP05(TestPath("P05_LIBRARY"), "COM9=/dev/nao-existe-balanca\n");
    // The constructor takes this port, since it has digits; the failure shows only when the
    // weighing tries to open it.
    caixaPDV->H4_PORTA_BALANCA = "COM9";
    TBalancaToledoPrix balanca;
    EXPECT_EQ(MessageOf([&] { balanca.GetPeso(); }), "Não foi possível abrir porta de comunicação com a balança");
    // The log stops at the attempt to open: neither the closing line nor the end line is written
    // when the opening fails.
    EXPECT_EQ(LinhasDebug(), (std::vector<std::string>{
                                 "Inicio TBalancaToledoPrix.GetPeso",
                                 "Vai abrir a porta (9) da balança",
                             }));
    EXPECT_TRUE(pausas.Beeps.empty());
    // The simulator got no request, so no reading was tried.
    EXPECT_EQ(sim.Recebidos(), "");
}

TEST_F(BalancaToledoPrix, ThePortNumberIsTheDigitsOfTheTerminalsScalePort)
{
    struct TCaso {
        const char* porta;
        int numero;
        const char* erro;
    };
    // The digits are picked out of the name: "com12" gives 12 and "/dev/ttyUSB1" gives 1. An empty
    // port is 0 without an error, but a name without digits is refused, and so is 99999999999,
    // which is beyond a 32-bit int.
    const TCaso casos[] = {
        {"COM3", 3, nullptr},
        {"", 0, nullptr},
        {"com12", 12, nullptr},
        {"/dev/ttyUSB1", 1, nullptr},
        {"ABC", 0, "Erro ao configurar portar de comunicação com a balança"},
        {"COM", 0, "Erro ao configurar portar de comunicação com a balança"},
        {"COM99999999999", 0, "Erro ao configurar portar de comunicação com a balança"},
    };
    for (const TCaso& c : casos) {
        caixaPDV->H4_PORTA_BALANCA = c.porta;
        if (c.erro) {
            // The constructor itself raises, so these cases have no driver to look at.
            EXPECT_EQ(MessageOf([] { TBalancaToledoPrix b; }), c.erro) << c.porta;
            continue;
        }
        TBalancaToledoPrix balanca;
        EXPECT_EQ(balanca.Porta(), c.numero) << c.porta;
        // The settings for the library carry the port number found; speed, data bits and parity
        // are the same whatever the port.
        const TBalanca& x = balanca.Configuracao();
        EXPECT_EQ(x.PortaBal, c.numero);
        EXPECT_EQ(x.BaudRateBal, 2);
        EXPECT_EQ(x.DataBitsBal, 1);
        EXPECT_EQ(x.ParidadeBal, 0);
    }
}

TEST_F(BalancaToledoPrix, TheLibraryAndEachOfItsFunctionsMustBeThere)
{
    // Nothing configured and no P05.so in the program folder.
    pasta.WriteIni("");
    // The empty settings replace those SetUp wrote, so the driver has neither a configured path
    // nor a library in its folder.
    EXPECT_EQ(MessageOf([] { TBalancaToledoPrix b; }), "Não foi possivel localizar a dll P05.dll");
    // A path given to the constructor gets the same message when the file is not there.
    EXPECT_EQ(MessageOf([] { TBalancaToledoPrix b("/nao/existe/P05.so"); }),
              "Não foi possivel localizar a dll P05.dll");

    // The default: P05.so in the program folder.
    WriteFileBytes(pasta.File("P05.so"), ReadFileBytes(TestPath("P05_LIBRARY")));
    {
        TBalancaToledoPrix b;
        // With no setting, the path reported must be the copy just put in the program folder.
        EXPECT_EQ(b.Biblioteca(), pasta.File("P05.so"));
    }
    // A relative path in the setting is taken from the program folder.
    pasta.WriteIni("[BIBLIOTECAS_BALANCA]\nTBalancaToledoPrix=P05.so\n");
    {
        TBalancaToledoPrix b;
        EXPECT_EQ(b.Biblioteca(), pasta.File("P05.so"));
    }

    // Each variant lacks one function, and the error must name that one. All three are looked up
    // on creation, so a library lacking any of them fails before a port is opened.
    for (const char* funcao : {"AbrePorta", "FechaPorta", "PegaPeso"}) {
        const std::string variante = TestPath("P05_VARIANTES") + "/P05-sem-" + funcao + ".so";
        EXPECT_EQ(MessageOf([&] { TBalancaToledoPrix b(variante); }),
                  std::string("Erro ao carregar função ") + funcao + " da DLL P05.dll");
    }
}

}  // namespace
