// The scale component and its generic model: defaults at creation, the model
// object owned only by the component, changing the model (refused while
// active, settings carried over), the activation bracket of a weighing, the
// monitoring timer's state and event, the generic reply reading by position
// with its codes, waiting for a stable weight, and the log entries.

#include "platform/uDateUtils.h"

#include "devices/scale/ZUZuBAL.h"
#include "devices/scale/ZUZuBALClass.h"
#include "devices/scale/ZUZuBALMagna.h"
#include "devices/scale/ZUZuDevice.h"

#include "tests/devices/scale/uBalancaTestFixture.h"

namespace {

// Runs the scale component over the serial port of a scripted simulator and compares what comes
// back with what the script sent. The simulator answers a request such as P or ENQ from its script
// and keeps the bytes it received, while the fixture counts open ports and records pauses.
// Weighings go through LePeso, which opens the port itself when the component is inactive, or
// through LeSerial, called directly in place of the timer. The model can be changed only while the
// component is inactive, so tests choose it before activating.
class ZUZuBAL : public TBalancaTeste {
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the component is pointed at the simulator. Without the
        // second step it would keep COM1, which the next test shows mapping to /dev/ttyS0.
        TBalancaTeste::SetUp();
        bal.SetPorta(sim.Porta());
    }
    TZUZuBAL bal;
};

TEST_F(ZUZuBAL, StartsInactiveAsAGenericScaleOnCom1At9600_8N1)
{
    // A fresh component, because the fixture's own has already had its port changed.
    TZUZuBAL novo;
    EXPECT_EQ(novo.Modelo(), balNenhum);
    EXPECT_EQ(novo.ModeloStr(), "Generica");
    EXPECT_EQ(novo.Porta(), "COM1");
    EXPECT_FALSE(novo.Ativo());
    EXPECT_FALSE(novo.MonitorarBalanca());
    EXPECT_EQ(novo.Intervalo(), 200);
    EXPECT_FALSE(novo.TimerHabilitado());
    ASSERT_NE(novo.Device(), nullptr);
    EXPECT_EQ(novo.Device()->Name(), "ZUZuDevice");
    EXPECT_EQ(novo.Device()->TimeOut(), 1);
    EXPECT_EQ(novo.Device()->DeviceToString(), "9600,8,N,1 TimeOut=1");
    EXPECT_EQ(novo.Device()->CaminhoPorta(), "/dev/ttyS0");
    // This cast would succeed for a Magna object too, since that model is held through the same
    // base pointer; the next check is the one that rules it out.
    EXPECT_NE(dynamic_cast<TZUZuBALClass*>(novo.BAL()), nullptr);
    EXPECT_EQ(dynamic_cast<TZUZuBALMagna*>(novo.BAL()), nullptr);
    EXPECT_DOUBLE_EQ(novo.UltimoPesoLido(), 0);
}

TEST_F(ZUZuBAL, TheModelObjectBelongsToTheComponentOnly)
{
    TComponent outro;
    // Both a missing owner and an owner of another component type have to be refused.
    for (TComponent* dono : {static_cast<TComponent*>(nullptr), &outro}) {
        EXPECT_EQ(MessageOf([&] { TZUZuBALClass c(dono); }), "Essa Classe deve ser instanciada por TZUZuBAL");
        EXPECT_EQ(MessageOf([&] { TZUZuBALMagna c(dono); }), "Essa Classe deve ser instanciada por TZUZuBAL");
    }
    // The refused constructors must leave no half-built child registered with the owner.
    EXPECT_EQ(outro.ComponentCount(), 0);
}

TEST_F(ZUZuBAL, ChangingTheModelCarriesTheSettingsOverAndIsRefusedWhileActive)
{
    std::vector<std::string> log;
    bal.SetArqLOG(pasta.File("balanca.log"));
    bal.SetOnGravarLog([&](const std::string& l, bool&) { log.push_back(l); });
    bal.SetPosIni(2);
    bal.SetPosFim(5);
    // Kept only to compare addresses. After the change the component owns just the device and the
    // new model, so this pointer must not be dereferenced.
    TZUZuBALClass* antigo = bal.BAL();
    bal.SetModelo(balMagna);
    EXPECT_NE(bal.BAL(), antigo);
    EXPECT_EQ(bal.ModeloStr(), "Magna");
    EXPECT_NE(dynamic_cast<TZUZuBALMagna*>(bal.BAL()), nullptr);
    EXPECT_EQ(bal.ArqLOG(), pasta.File("balanca.log"));
    EXPECT_EQ(bal.PosIni(), 2);
    EXPECT_EQ(bal.PosFim(), 5);
    ASSERT_TRUE(bal.OnGravarLog());
    EXPECT_EQ(bal.ComponentCount(), 2) << "the device and one model object";

    bal.Ativar();
    EXPECT_TRUE(bal.Ativo());
    EXPECT_EQ(AbertosNaPorta(), 1);
    TZUZuBALClass* magna = bal.BAL();
    // Asking for the current model has to return before the active check, otherwise this call
    // would raise the error expected two lines below.
    bal.SetModelo(balMagna);
    EXPECT_EQ(bal.BAL(), magna) << "the same model changes nothing, also while active";
    EXPECT_EQ(MessageOf([&] { bal.SetModelo(balNenhum); }), "Não é possível mudar o Modelo com ZUZuBAL Ativo");
    EXPECT_EQ(bal.ModeloStr(), "Magna");
    bal.Desativar();
    EXPECT_EQ(AbertosNaPorta(), 0);
    bal.SetModelo(balNenhum);
    EXPECT_EQ(bal.ModeloStr(), "Generica");
    EXPECT_FALSE(log.empty()) << "the log event went over to the new model object";
}

TEST_F(ZUZuBAL, AWeighingPutsTheComponentBackAsItWas)
{
    bal.SetModelo(balMagna);
    sim.Roteiro("P \"\\t 1.000kg\\r\"\n");
    std::vector<std::pair<std::string, double>> lidos;
    bal.SetOnLePeso([&](const std::string& r, double p) { lidos.emplace_back(r, p); });

    // The component is inactive here, so LePeso opens the port, asks, reads and closes it again.
    EXPECT_DOUBLE_EQ(bal.LePeso(3000), 1.0);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_EQ(AbertosNaPorta(), 0);
    ASSERT_EQ(lidos.size(), 1u);
    // The event receives the reply untouched, tab and carriage return included, next to the weight
    // read from it.
    EXPECT_EQ(lidos[0].first, "\t 1.000kg\r");
    EXPECT_DOUBLE_EQ(lidos[0].second, 1.0);

    // Active and monitoring before: both again after, the port still open.
    bal.Ativar();
    bal.SetMonitorarBalanca(true);
    EXPECT_TRUE(bal.TimerHabilitado());
    // The single script line answers this second request as well.
    EXPECT_DOUBLE_EQ(bal.LePeso(3000), 1.0);
    EXPECT_TRUE(bal.Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());
    EXPECT_TRUE(bal.TimerHabilitado());
    EXPECT_EQ(AbertosNaPorta(), 1);
    bal.Desativar();
    EXPECT_FALSE(bal.TimerHabilitado());
    EXPECT_EQ(AbertosNaPorta(), 0);

    // A price is nothing the Magna model can send; the port is closed again.
    EXPECT_EQ(MessageOf([&] { bal.EnviarPrecoKg(1000, Currency(12.9)); }),
              "Modelo Magna não possui essa funcionalidade");
    EXPECT_FALSE(bal.Ativo());
    EXPECT_EQ(AbertosNaPorta(), 0);

    // A port that does not open: the error reaches the caller, nothing stays active.
    bal.SetPorta("/dev/nao-existe-balanca");
    // Only the fact that an error comes out is checked, not its text.
    EXPECT_NE(MessageOf([&] { bal.LePeso(3000); }), "<no exception>");
    EXPECT_FALSE(bal.Ativo());
    // The component and its model object each report an active state, and both have to be down
    // after the failed opening.
    EXPECT_FALSE(bal.BAL()->Ativo());
}

TEST_F(ZUZuBAL, TheMonitoringTimerRunsOnlyWhenAskedActiveAndWithAnInterval)
{
    bal.SetModelo(balMagna);
    bal.SetMonitorarBalanca(true);
    EXPECT_FALSE(bal.TimerHabilitado()) << "not active";
    bal.Ativar();
    EXPECT_TRUE(bal.TimerHabilitado());
    // A zero interval stops the timer but leaves the monitoring request in place, so restoring 200
    // is enough to start it again.
    bal.SetIntervalo(0);
    EXPECT_FALSE(bal.TimerHabilitado());
    bal.SetIntervalo(200);
    EXPECT_TRUE(bal.TimerHabilitado());

    // The timer's event reads what the scale sent on its own.
    std::vector<double> lidos;
    bal.SetOnLePeso([&](const std::string&, double p) { lidos.push_back(p); });
    bal.LeSerial();
    EXPECT_TRUE(lidos.empty()) << "nothing waiting, nothing read";
    sim.Enviar("\t 3.210kg\r");
    // The simulator's bytes arrive in their own time. The loop waits up to about 2 seconds (2000
    // turns of 1 ms) for the 10 bytes of the message: tab, space, five for 3.210, two for kg and
    // the carriage return. Reading earlier could find only part of it.
    for (int i = 0; i < 2000 && bal.Device()->BytesParaLer() < 10; ++i) usleep(1000);
    bal.LeSerial();
    EXPECT_EQ(lidos, (std::vector<double>{3.21}));
    EXPECT_TRUE(bal.TimerHabilitado());
    bal.SetMonitorarBalanca(false);
    EXPECT_FALSE(bal.TimerHabilitado());
}

TEST_F(ZUZuBAL, TheGenericModelReadsTheWeightAtItsPositions)
{
    struct TCaso {
        const char* resposta;
        // In these cases fim works as a number of characters, not as an end position: 2 and 5 on
        // STX 01234 take the five digits after the STX and give 1.234, where positions 2 to 5
        // would leave out the 4. A start of 0 reads from the first character.
        int ini, fim;
        double peso;
    };
    // Digits without a separator count as thousandths, so 01234 gives 1.234 and 012 gives 0.012,
    // while a point or comma is taken as written. The letters I, N and S give the codes -1, -2 and
    // -10; other text, blanks, a zero length and an empty reply give 0. The STX stands in a
    // literal of its own because a hex escape would swallow the digits after it.
    const TCaso casos[] = {
        {"\x02"
         "01234\x03",
         2, 5, 1.234},
        {"\x02"
         " 1.5 \x03",
         2, 5, 1.5},
        {"\x02"
         "0,75\x03",
         2, 4, 0.75},
        {"\x02"
         "IIIII\x03",
         2, 5, -1},
        {"\x02"
         "NNNNN\x03",
         2, 5, -2},
        {"\x02"
         "SSSSS\x03",
         2, 5, -10},
        {"\x02"
         "xxxxx\x03",
         2, 5, 0},
        {"\x02"
         "     \x03",
         2, 5, 0},
        {"\x02"
         "01234\x03",
         0, 0, 0},
        {"", 2, 5, 0},
        {"01234", 0, 3, 0.012},
    };
    for (const TCaso& c : casos) {
        bal.SetPosIni(c.ini);
        bal.SetPosFim(c.fim);
        EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(c.resposta), c.peso) << c.resposta << " " << c.ini;
    }
}

TEST_F(ZUZuBAL, TheGenericModelAsksAgainWhileTheWeightIsUnstable)
{
    bal.SetPosIni(2);
    bal.SetPosFim(5);
    // The doubled backslashes leave the escapes for the simulator to decode. The two unstable
    // replies are used up in order, then 02500 gives 2.5.
    sim.Roteiro("ENQ \"\\x02IIIII\\x03\"\n"
                "ENQ \"\\x02IIIII\\x03\"\n"
                "ENQ \"\\x0202500\\x03\"\n");
    EXPECT_DOUBLE_EQ(bal.LePeso(3000), 2.5);
    EXPECT_EQ(sim.Recebidos(), "\x05\x05\x05");
    // One pause of 200 for each request, the successful one included.
    EXPECT_EQ(pausas.Pausas, (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(AbertosNaPorta(), 0);

    // Unstable until the time-out: the last answer, -1. The pauses move the
    // clock on; each read waits at least a second for a reply.
    sim.Limpar();
    sim.Roteiro("ENQ \"\\x02IIIII\\x03\"\n");
    pausas.Pausas.clear();
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), -1);
    // Five pauses of 200 use up the time-out of 1000, and the one script line has answered all
    // five requests.
    EXPECT_EQ(pausas.Pausas, (std::vector<int>{200, 200, 200, 200, 200}));
    EXPECT_EQ(sim.Recebidos(), std::string(5, '\x05'));
}

TEST_F(ZUZuBAL, LogEntriesGoToTheEventOrElseToTheFileWithControlCharactersShown)
{
    // A fixed clock makes the time stamps in the log predictable to the millisecond.
    SetPlatformClock(EncodeDateTime(2026, 3, 4, 10, 20, 30, 456));
    bal.SetModelo(balMagna);
    sim.Roteiro("P \"\\t 1.234kg\\r\"\n");
    std::vector<std::string> eventos;
    bool tratar = true;
    bal.SetOnGravarLog([&](const std::string& l, bool& tratado) {
        eventos.push_back(l);
        // The flag tells the component whether the event took the entry; when it is set, nothing
        // goes to the file.
        tratado = tratar;
    });
    bal.SetArqLOG(pasta.File("balanca.log"));
    EXPECT_DOUBLE_EQ(bal.LePeso(3000), 1.234);
    const std::string tracos(80, '-');
    // One weighing gives four entries in this order: activation, request sent, reply received and
    // result. Tab and carriage return appear as #9 and #13, and the weight is written with a
    // decimal comma.
    EXPECT_EQ(eventos, (std::vector<std::string>{
                           "\r\n" + tracos + "\r\nATIVAR - 04/03/26 10:20:30:456 - Modelo: Magna - Porta: " +
                               sim.Porta() + "         Device: 9600,8,N,1 TimeOut=1\r\n" + tracos + "\r\n",
                           " - 10:20:30:456 TX -> P",
                           " - 10:20:30:456 RX <- #9 1.234kg#13",
                           "              UltimoPesoLido: 1,234 - Resposta: #9 1.234kg#13",
                       }));
    EXPECT_FALSE(FileExists(pasta.File("balanca.log"))) << "the event took every entry";

    // Not taken by the event: the file gets them with its own time prefix.
    tratar = false;
    sim.Limpar();
    sim.Roteiro("P -\n");
    // With no event set, the entries go to the file.
    bal.SetOnGravarLog(nullptr);
    // The script leaves this request unanswered, and LePeso reports that as -9.
    EXPECT_DOUBLE_EQ(bal.LePeso(50), -9);
    const std::string texto = ReadFileBytes(pasta.File("balanca.log"));
    // The entry already starts with its own dash and time, so behind the file's prefix the time
    // appears twice.
    EXPECT_NE(texto.find("-- 04/03 10:20:30:456 -  - 10:20:30:456 TX -> P\r\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("-- 04/03 10:20:30:456 -               UltimoPesoLido: -9 - Resposta: \r\n"),
              std::string::npos)
        << texto;
    EXPECT_EQ(texto.find("RX <-"), std::string::npos) << "nothing was received";
    // Gives the real clock back, so that later tests in the same process do not run on the fixed
    // time.
    SetPlatformClock(std::nullopt);
}

}  // namespace
