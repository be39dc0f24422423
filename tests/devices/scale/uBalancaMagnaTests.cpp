// The Magna driver through the scale simulator: every form of reply the
// scale (or a broken line) may give and the weight or code each one yields,
// the request and the pause before the reading, the port closed again after
// each weighing, the port name mapped through KIVOSat.ini, and the errors of
// a port that cannot be opened or of an empty port.

#include "devices/scale/ZUZuBAL.h"
#include "devices/scale/uBalancaMagna.h"

#include "tests/devices/scale/uBalancaTestFixture.h"

namespace {

class BalancaMagna : public TBalancaTeste {
protected:
    void SetUp() override
    {
        // The base creates the terminal row, so it must run before the port is set.
        TBalancaTeste::SetUp();
        caixaPDV->H4_PORTA_BALANCA = sim.Porta();
    }
};

// One weighing: the label shown on failure, the scripted reply and the weight or code expected.
struct TCasoResposta {
    const char* nome;
    const char* roteiro;  // the reply to "P", in the simulator's script form
    double peso;
};

TEST_F(BalancaMagna, EachReplyGivesItsWeightOrCode)
{
    // Three kinds of result are told apart: a weight in kg, -2 when the reply has an N, and 0 when
    // something came but no weight can be read. Without a separator the digits are grams: 1234
    // gives 1.234. Past 10 characters only six count, the leading blank among them: " 00123" gives
    // 0.123 and " 12345" gives 12.345. With exactly 10 the whole number is read, so 123456789
    // gives 123456.789.
    const TCasoResposta casos[] = {
        {"TAB, blank, decimal kg, CR", "\"\\t 1.234kg\\r\"", 1.234},
        {"grams without separator", "\"\\t 1234kg\\r\"", 1.234},
        {"comma as separator", "\"\\t 1,234kg\\r\"", 1.234},
        {"no TAB: read from the start", "\" 2.500kg\\r\"", 2.5},
        {"no k: up to the end of the piece", "\"\\t 0.350\\r\"", 0.35},
        {"noise before the TAB", "\"xx\\t 1.500kg\\r\"", 1.5},
        {"two answers: the last one", "\"\\t 1.111kg\\r\\t 2.222kg\\r\"", 2.222},
        {"N and no number: negative weight", "\"\\t N-0.12kg\\r\"", -2},
        {"N alone", "\"\\t NNNNN\\r\"", -2},
        {"letters other than N", "\"\\t IIIII\\r\"", 0},
        {"blank only", "\"\\t \\r\"", 0},
        {"nothing between blank and k", "\"\\t kg\\r\"", 0},
        {"k before the blank", "\"\\tk 1.234\\r\"", 0},
        {"no carriage return", "\"\\t 1.234kg\"", 0},
        {"carriage return still on its way", "\"\\t 1.2\" 5000 \"34kg\\r\"", 0},
        {"over 10 characters: six read as grams", "\"\\t 001234567890kg\\r\"", 0.123},
        {"over 10 characters without k", "\"\\t 12345678901\\r\"", 12.345},
        {"exactly 10 characters", "\"\\t 123456789kg\\r\"", 123456.789},
        {"slow but in time", "300 \"\\t 0.750kg\\r\"", 0.75},
    };
    // One driver serves all the cases, so each also shows that the port opens again after the
    // weighing before it.
    TBalancaMagna balanca;
    EXPECT_EQ(balanca.GetModelo(), "Magna");
    for (const TCasoResposta& c : casos) {
        // The simulator and the recorded pauses are cleared for each case, so the single "P" and
        // the single pause of 200 belong to this weighing alone.
        sim.Limpar();
        sim.Roteiro(std::string("P ") + c.roteiro + "\n");
        pausas.Pausas.clear();
        EXPECT_DOUBLE_EQ(balanca.GetPeso(), c.peso) << c.nome;
        EXPECT_EQ(sim.Recebidos(), "P") << c.nome;
        EXPECT_EQ(pausas.Pausas, (std::vector<int>{200})) << c.nome;
        EXPECT_EQ(AbertosNaPorta(), 0) << c.nome << ": the port is closed again";
        EXPECT_FALSE(balanca.Componente().Ativo()) << c.nome;
    }
    // Checked once for all the cases: this driver does not beep, whatever the reply.
    EXPECT_TRUE(pausas.Beeps.empty());
}

TEST_F(BalancaMagna, NoReplyWithinThreeSecondsGivesMinusNineAndClosesThePort)
{
    // The dash scripts no reply at all. That gives -9, unlike a reply that is cut short, which
    // gives 0.
    sim.Roteiro("P -\n");
    TBalancaMagna balanca;
    EXPECT_DOUBLE_EQ(balanca.GetPeso(), -9);
    EXPECT_EQ(sim.Recebidos(), "P");
    EXPECT_EQ(AbertosNaPorta(), 0);
    EXPECT_EQ(balanca.Componente().UltimaResposta(), "");
}

TEST_F(BalancaMagna, AComPortIsMappedThroughTheProgramSettings)
{
    // The row holds only the name COM7; the weighing succeeds only if the driver finds the
    // simulator's device under that name in the settings.
    pasta.WriteIni("[PORTAS_SERIAIS]\nCOM7=" + sim.Porta() + "\n");
    caixaPDV->H4_PORTA_BALANCA = "COM7";
    sim.Roteiro("P \"\\t 0.500kg\\r\"\n");
    TBalancaMagna balanca;
    EXPECT_DOUBLE_EQ(balanca.GetPeso(), 0.5);
    EXPECT_EQ(AbertosNaPorta(), 0);
}

TEST_F(BalancaMagna, PortErrorsAreRaisedWrappedAndAnEmptyPortIsRefused)
{
    caixaPDV->H4_PORTA_BALANCA = "/dev/nao-existe-balanca";
    TBalancaMagna balanca;
    // The error comes from the weighing, not from the constructor, and joins a general text and
    // the cause with a carriage return.
    EXPECT_EQ(MessageOf([&] { balanca.GetPeso(); }),
              "Erro ao capturar peso da balança, verifique a conexao com o equipamento\r"
              "Não foi possível abrir a porta serial /dev/nao-existe-balanca: No such file or directory");
    EXPECT_FALSE(balanca.Componente().Ativo());

    // The section is there but has no entry for COM0, so the name leads to no device.
    pasta.WriteIni("[PORTAS_SERIAIS]\n");
    caixaPDV->H4_PORTA_BALANCA = "COM0";
    TBalancaMagna semDispositivo;
    EXPECT_EQ(MessageOf([&] { semDispositivo.GetPeso(); }),
              "Erro ao capturar peso da balança, verifique a conexao com o equipamento\r"
              "Porta COM0 sem dispositivo configurado");

    // An empty port is refused by the constructor itself, with its message unwrapped, before any
    // weighing.
    caixaPDV->H4_PORTA_BALANCA = "";
    EXPECT_EQ(MessageOf([] { TBalancaMagna b; }), "Informe a porta de comunicação com a balança");
}

}  // namespace
