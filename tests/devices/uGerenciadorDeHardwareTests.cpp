// Device start-up: the driver tables by model number, the question asked
// when a printer, fiscal device or scale fails to start (its text, caption
// and buttons), Yes going on with the null driver and No ending the program
// before any later device is started.

#include "platform/uDialogs.h"
#include "platform/uSysUtils.h"

#include "persistence/uAppTerminate.h"

#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "sat/uISat.h"

#include "devices/printer/uImpressoraNula.h"
#include "devices/tef/uTEFClientSiTefDedicado.h"
#include "devices/tef/uTEFNulo.h"
#include "devices/uBalancaNula.h"
#include "devices/uGerenciadorDeHardware.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uSatMudo.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the operator: keeps each question in the order it was asked and answers at once
// with resposta, so a test can count the questions and compare their wording afterwards.
class TPerguntas : public IOperatorDialogs {
public:
    struct TPergunta {
        std::string texto, titulo;
        TMsgDlgType tipo;
        TMsgDlgButtons botoes;
    };
    std::vector<TPergunta> feitas;
    // Yes unless a test changes it. It must be set before the start-up step runs, since MessageBox
    // reads it at the moment of the question.
    TModalResult resposta = mrYes;
    // The last parameter, the default button, is left unnamed and not recorded, so no test here
    // checks it.
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn) override
    {
        feitas.push_back({text, caption, type, buttons});
        return resposta;
    }
};

// A null printer that differs only in its model name; that name is how the tests tell which
// factory supplied the global impressora.
class TImpressoraModelo : public TImpressoraNula {
public:
    explicit TImpressoraModelo(std::string m) : FModelo(std::move(m)) {}
    std::string GetModelo() override { return FModelo; }

private:
    std::string FModelo;
};

// Any fiscal driver: answers its model and nothing else.
using TSatModelo = TSatMudo;

// The drivers, the driver tables and the terminated flag live outside the fixture and outlast a
// test, so SetUp and TearDown both put the tables and the flag back.
class GerenciadorDeHardware : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplicationTerminated();
        TGerenciadorDeHardware::RestaurarTabelas();
        SetOperatorDialogs(perguntas);
        caixaPDV = std::make_shared<TCaixaPDV>();
    }
    void TearDown() override
    {
        SetOperatorDialogs(nullptr);
        TGerenciadorDeHardware::RestaurarTabelas();
        ResetApplicationTerminated();
    }

    // The device steps in the start-up's order; stops where one asks the end.
    std::vector<std::string> Inicializar()
    {
        // A name is added only after its step returns, so the list shows how far start-up got. If
        // the scale fails and the answer is No, the EAbort leaves {"impressora", "sat"}. Any other
        // exception is not caught here and fails the test.
        std::vector<std::string> feitos;
        try {
            TGerenciadorDeHardware::InicializarImpressora();
            feitos.push_back("impressora");
            TGerenciadorDeHardware::InicializarSat();
            feitos.push_back("sat");
            TGerenciadorDeHardware::InicializarBalanca();
            feitos.push_back("balanca");
            TGerenciadorDeHardware::InicializarTeclado();
            feitos.push_back("teclado");
        } catch (const EAbort&) {
        }
        return feitos;
    }

    // Built before SetUp runs and destroyed after TearDown, so it spans all the work the tests do
    // on the globals.
    TGlobaisFixture globais;
    std::shared_ptr<TPerguntas> perguntas = std::make_shared<TPerguntas>();
};

// Throws a plain Exception, the device failure that leads to a question; EAbort is what
// Inicializar takes as the end of start-up. The message reappears as the second line of the
// question.
[[noreturn]] void Falha(const std::string& msg) { throw Exception(msg); }

TEST_F(GerenciadorDeHardware, ModelNumbersChooseTheDriversAndUnknownOnesTheNullDrivers)
{
    TGerenciadorDeHardware::RegistrarImpressora(4, [] { return std::make_shared<TImpressoraModelo>("Windows"); });
    TGerenciadorDeHardware::RegistrarImpressora(11,
                                                [] { return std::make_shared<TImpressoraModelo>("Windows Bobina"); });
    TGerenciadorDeHardware::RegistrarSat(9, [] { return std::make_shared<TSatModelo>("Padrao"); });
    TGerenciadorDeHardware::RegistrarSat(11, [] { return std::make_shared<TSatModelo>("NFC-e"); });

    struct TCaso {
        int impressora;
        const char* modeloImpressora;
        int sat;
        const char* modeloSat;
        bool nfce;
    };
    // The first two rows use the numbers registered above. The others use zero, unlisted and
    // negative numbers, which must all end in the null drivers. Only SAT model 11 is expected to
    // turn the NFC-e flag on.
    const TCaso casos[] = {
        {4, "Windows", 9, "Padrao", false},
        {11, "Windows Bobina", 11, "NFC-e", true},
        {0, "Sem impressora", 0, "Nenhum Sat Configurado", false},
        {14, "Sem impressora", 12, "Nenhum Sat Configurado", false},
        {-1, "Sem impressora", -3, "Nenhum Sat Configurado", false},
    };
    for (const TCaso& c : casos) {
        // Starts the flag at the opposite of the expected value, so the row passes only if
        // start-up writes it. Model 11 must turn false into true, and model 9 must turn true into
        // false.
        SetSatEhNFCe(!c.nfce);
        caixaPDV->Impressora = c.impressora;
        caixaPDV->MODELO_SAT = c.sat;
        caixaPDV->H4_V4_ID = 7;
        caixaPDV->H4_V9_ID = 9;
        // Four names mean that every step returned and none ended the start-up.
        EXPECT_EQ(Inicializar().size(), 4u);
        ASSERT_TRUE(impressora);
        EXPECT_EQ(impressora->GetModelo(), c.modeloImpressora) << c.impressora;
        ASSERT_TRUE(sat);
        EXPECT_EQ(sat->GetModelo(), c.modeloSat) << c.sat;
        EXPECT_EQ(SatEhNFCe(), c.nfce) << c.sat;
        auto* nula = dynamic_cast<TBalancaNula*>(balanca.get());
        ASSERT_NE(nula, nullptr);
        EXPECT_EQ(nula->GetModelo(), "Sem balança");
        EXPECT_DOUBLE_EQ(nula->GetPeso(), 1.0);
        // The card client is not one of the steps in Inicializar, so it is started separately.
        TGerenciadorDeHardware::InicializarTEF();
        EXPECT_NE(dynamic_cast<TTEFNulo*>(TEF.get()), nullptr);
    }
    EXPECT_TRUE(perguntas->feitas.empty()) << "an unknown model is no error";
    ASSERT_NE(Teclado, nullptr);
    EXPECT_EQ(Teclado->GetEstado(), teDesbloqueado);
}

TEST_F(GerenciadorDeHardware, CardClientFollowsTheTerminalRow)
{
    // Every value must give a TTEFNulo, 2 included, so the dedicated client has to pass as that
    // type too. The second cast is what separates them: it succeeds for 2 and gives null for 0, 9
    // and -1.
    for (int modelo : {2, 0, 9, -1}) {
        caixaPDV->H4_V9_ID = modelo;
        TGerenciadorDeHardware::InicializarTEF();
        ASSERT_NE(dynamic_cast<TTEFNulo*>(TEF.get()), nullptr) << modelo;
        EXPECT_EQ(dynamic_cast<TTEFClientSiTefDedicado*>(TEF.get()) != nullptr, modelo == 2) << modelo;
    }
    EXPECT_TRUE(perguntas->feitas.empty());
}

TEST_F(GerenciadorDeHardware, FiscalDeviceWithoutItsLibraryAsksAndGoesOnWithTheNullDriver)
{
    // A program folder without the device's library.
    TDMConexaoFixture pasta;
    pasta.WriteIni("");
    // Set again after pasta is built, so the question reaches perguntas whatever that fixture
    // installed.
    SetOperatorDialogs(perguntas);
    // No driver is registered for 3 in this test, so the entry from the restored table runs and
    // fails for lack of its library.
    caixaPDV->MODELO_SAT = 3;
    TGerenciadorDeHardware::InicializarSat();
    ASSERT_EQ(perguntas->feitas.size(), 1u);
    EXPECT_EQ(perguntas->feitas[0].texto, "Erro ao inicializar a SAT!\rDLL Sat.dll não localizada\r\r"
                                          "Deseja entrar no sistema sem o SAT Fiscal funcionando?");
    ASSERT_TRUE(sat);
    EXPECT_EQ(sat->GetModelo(), "Nenhum Sat Configurado");
    EXPECT_FALSE(SatEhNFCe());
}

// dispositivo does three jobs: it picks the factory that throws, matches the name Inicializar
// records and names the test. The spelling must be the same in all three.
struct TCasoFalha {
    const char* dispositivo;
    const char* texto;
    const char* titulo;
};

class FalhaAoIniciar : public GerenciadorDeHardware, public ::testing::WithParamInterface<TCasoFalha> {
protected:
    void SetUp() override
    {
        // Has to come first: it restores the tables, which would undo the registrations below, and
        // creates the caixaPDV filled in next.
        GerenciadorDeHardware::SetUp();
        const std::string d = GetParam().dispositivo;
        caixaPDV->Impressora = 1;
        caixaPDV->MODELO_SAT = 3;
        caixaPDV->H4_V4_ID = 1;
        // Each factory holds its own copy of d and throws only when its device is the one under
        // test, so exactly one of the three fails per case.
        TGerenciadorDeHardware::RegistrarImpressora(1, [d]() -> std::shared_ptr<IImpressora> {
            if (d == "impressora") Falha("Porta COM9 não encontrada");
            return std::make_shared<TImpressoraModelo>("MP-4200 TH");
        });
        TGerenciadorDeHardware::RegistrarSat(3, [d]() -> std::shared_ptr<ISat> {
            if (d == "sat") Falha("Não foi possivel localizar a dll SAT.dll");
            return std::make_shared<TSatModelo>("Tanca");
        });
        TGerenciadorDeHardware::RegistrarBalanca(1, [d]() -> std::shared_ptr<IBalanca> {
            if (d == "balanca") Falha("Não foi possivel localizar a dll P05.dll");
            return std::make_shared<TBalancaNula>();
        });
    }
};

TEST_P(FalhaAoIniciar, YesGoesOnWithTheNullDriver)
{
    perguntas->resposta = mrYes;
    EXPECT_EQ(Inicializar(), (std::vector<std::string>{"impressora", "sat", "balanca", "teclado"}));
    // One question shows that the other devices started silently; the assertion also guards the
    // feitas[0] reads below.
    ASSERT_EQ(perguntas->feitas.size(), 1u);
    EXPECT_EQ(perguntas->feitas[0].texto, GetParam().texto);
    EXPECT_EQ(perguntas->feitas[0].titulo, GetParam().titulo);
    EXPECT_EQ(perguntas->feitas[0].tipo, mtError);
    EXPECT_EQ(perguntas->feitas[0].botoes, mbYesNo);
    EXPECT_FALSE(ApplicationTerminated());

    const std::string d = GetParam().dispositivo;
    // Only the failing device falls back. In the "sat" case the printer is still "MP-4200 TH"
    // while the SAT reports "Nenhum Sat Configurado".
    EXPECT_EQ(impressora->GetModelo(), d == "impressora" ? "Sem impressora" : "MP-4200 TH");
    EXPECT_EQ(sat->GetModelo(), d == "sat" ? "Nenhum Sat Configurado" : "Tanca");
    EXPECT_NE(dynamic_cast<TBalancaNula*>(balanca.get()), nullptr);
}

TEST_P(FalhaAoIniciar, NoEndsTheProgramBeforeTheNextDevice)
{
    perguntas->resposta = mrNo;
    // Clears the global so that a printer left from earlier cannot be mistaken for one started
    // here.
    impressora.reset();
    const std::vector<std::string> feitos = Inicializar();
    EXPECT_TRUE(ApplicationTerminated());
    ASSERT_EQ(perguntas->feitas.size(), 1u);
    EXPECT_EQ(perguntas->feitas[0].texto, GetParam().texto);

    const std::string d = GetParam().dispositivo;
    // Expected are the names before the failing device: "sat" gives {"impressora"} and
    // "impressora" gives an empty list. "teclado" is left out because No always stops start-up
    // before it.
    const std::vector<std::string> ordem = {"impressora", "sat", "balanca"};
    std::vector<std::string> esperados;
    for (const std::string& o : ordem) {
        if (o == d) break;
        esperados.push_back(o);
    }
    EXPECT_EQ(feitos, esperados);
    EXPECT_EQ(Teclado, nullptr) << "no start-up step runs after No";
    if (d == "impressora") {
        EXPECT_FALSE(impressora);
        EXPECT_FALSE(sat);
        EXPECT_FALSE(balanca);
    }
}

// The last argument names each test after its dispositivo. GoogleTest accepts only ASCII letters,
// digits and underscores there, so "balanca" goes without the cedilla.
INSTANTIATE_TEST_SUITE_P(
    Dispositivos, FalhaAoIniciar,
    ::testing::Values(TCasoFalha{"impressora",
                                 "Erro ao inicializar a impressora!\rPorta COM9 não encontrada\r\r"
                                 "Deseja entrar no sistema sem a impressora?",
                                 "Impressora com erro"},
                      TCasoFalha{"sat",
                                 "Erro ao inicializar a SAT!\rNão foi possivel localizar a dll SAT.dll\r\r"
                                 "Deseja entrar no sistema sem o SAT Fiscal funcionando?",
                                 "SAT com erro"},
                      TCasoFalha{"balanca",
                                 "Erro ao inicializar a balança!\rNão foi possivel localizar a dll P05.dll\r\r"
                                 "Deseja entrar no sistema sem a balanca?",
                                 "Balança com erro"}),
    [](const auto& info) { return std::string(info.param.dispositivo); });

}  // namespace
