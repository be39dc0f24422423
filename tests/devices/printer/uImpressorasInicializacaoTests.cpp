// The printer drivers as the device manager makes them: every model number
// gives its make's driver, each library found by its default name in the
// program folder or by the path set for the driver's class, a missing
// library or function refusing the driver with its message, and a failing
// creation reaching the operator's question.

#include "platform/uDialogs.h"
#include "platform/uFiles.h"

#include "persistence/uAppTerminate.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "devices/printer/uImpressoraBematechMP4200TH.h"
#include "devices/printer/uImpressoraDarumaDR700.h"
#include "devices/printer/uImpressoraElgin_i7.h"
#include "devices/printer/uImpressoraElgin_i7_Estatica.h"
#include "devices/printer/uImpressoraEpsonTM_T20.h"
#include "devices/printer/uImpressoraNula.h"
#include "devices/printer/uImpressora_E1.h"
#include "devices/uGerenciadorDeHardware.h"

#include "tests/devices/printer/uImpressoraSimFixture.h"

#include <filesystem>

namespace {

// Drives the creation of printers from the model number or class to a working driver, a refusal or
// the operator's question. The recorder below stands in for the dialogs, keeping each question and
// giving a fixed answer, so tests can tell a silent start from one that asked. Library tests
// create the classes directly from a table and compare the exception's text; model tests set the
// number on the terminal, call InicializarImpressora and look at the global impressora. The
// settings in KIVOSat.ini have to be written before a driver is created, because the library is
// looked up at that moment.
class TPerguntas : public IOperatorDialogs {
public:
    // Filled together, one entry in each per question.
    std::vector<std::string> Textos, Titulos;
    // Yes means going on without the printer; a test that wants the program to stop sets mrNo
    // before the creation.
    TModalResult Resposta = mrYes;
    // Also checks the form of the question, so a dialog of another type or with other buttons
    // fails the test even if its text is right.
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn) override
    {
        Textos.push_back(text);
        Titulos.push_back(caption);
        EXPECT_EQ(type, mtError);
        EXPECT_EQ(buttons, mbYesNo);
        return Resposta;
    }
};

class ImpressorasInicializacao : public TImpressoraSimTeste {
protected:
    // The base comes first because it sets up the folder and the terminal that the drivers depend
    // on.
    void SetUp() override
    {
        TImpressoraSimTeste::SetUp();
        TGerenciadorDeHardware::RestaurarTabelas();
        SetOperatorDialogs(perguntas);
    }
    // The dialogs and the terminated flag outlive the test object. Without the resets, the No
    // answered in the last test would leave the application marked as terminated for the tests
    // that follow.
    void TearDown() override
    {
        SetOperatorDialogs(nullptr);
        ResetApplicationTerminated();
        TImpressoraSimTeste::TearDown();
    }
    std::shared_ptr<TPerguntas> perguntas = std::make_shared<TPerguntas>();
};

// One driver class with the files and exact messages of its library. The class name doubles as the
// key under [BIBLIOTECAS_IMPRESSORA] in KIVOSat.ini.
struct TMake {
    const char* classe;
    const char* arquivo;  // the default file in the program folder
    // Raised both when nothing is set and the default file is absent, and when the path set leads
    // to no file.
    const char* naoLocalizada;
    const char* variante;  // the stand-in lacking one function
    const char* semFuncao;
    std::function<std::shared_ptr<IImpressora>()> criar;
};

// The two Elgin classes share library, variant and messages and differ just in their class name,
// so each needs its own key in the settings. The messages name the .dll although the files here
// are .so, and each make keeps its own wording.
const TMake kMarcasNaInicializacao[] = {
    {"TImpressoraBematechMP4200TH", "MP2032.so", "DLL MP2032.DLL não localizada", "MP2032-sem-Le_Status_Gaveta.so",
     "Erro ao carregar função Le_Status_Gaveta da DLL MP2032.DLL",
     [] { return std::make_shared<TImpressoraBematechMP4200TH>(); }},
    {"TImpressoraDarumaDR700", "DarumaFramework.so", "DLL DarumaFramework.dll não localizada",
     "DarumaFramework-sem-iConfigurarGuilhotina_DUAL_DarumaFramework.so",
     "Erro ao carregar função iConfigurarGuilhotina_DUAL_DarumaFramework da DLL DarumaFramework.dll",
     [] { return std::make_shared<TImpressoraDarumaDR700>(); }},
    {"TImpressora_E1", "E1_Impressora01.so", "DLL  <<E1_Impressora01.dll>>  não localizada",
     "E1_Impressora01-sem-ImpressaoQRCode.so", "Erro ao carregar função ImpressaoQRCode da DLL E1_Impressora01.dll",
     [] { return std::make_shared<TImpressora_E1>(); }},
    {"TImpressoraElgin_i7", "HprtPrinter.so", "DLL HprtPrinter.dll não localizada",
     "HprtPrinter-sem-PrtSetCharacterSet.so", "Erro ao carregar função PrtSetCharacterSet da DLL HprtPrinter.dll",
     [] { return std::make_shared<TImpressoraElgin_i7>(); }},
    {"TImpressoraElgin_i7_Estatica", "HprtPrinter.so", "DLL HprtPrinter.dll não localizada",
     "HprtPrinter-sem-PrtSetCharacterSet.so", "Erro ao carregar função PrtSetCharacterSet da DLL HprtPrinter.dll",
     [] { return std::make_shared<TImpressoraElgin_i7_Estatica>(); }},
    {"TImpressoraEpsonTM_T20", "InterfaceEpsonNF.so", "DLL InterfaceEpsonNF.dll não localizada",
     "InterfaceEpsonNF-sem-ImprimeBmpEspecial.so",
     "Erro ao carregar função ImprimeBmpEspecial da DLL InterfaceEpsonNF.dll",
     [] { return std::make_shared<TImpressoraEpsonTM_T20>(); }},
};

// Numbers 1 to 13 each have a driver; 0 and 14, just outside that range, give "Sem impressora"
// without counting as a failure, which is why no question may have been asked by the end.
TEST_F(ImpressorasInicializacao, EveryModelNumberGivesItsMakesDriver)
{
    struct TCaso {
        int modelo;
        const char* texto;
    };
    const TCaso casos[] = {
        {1, "Bematech MP-4200 TH"},
        {2, "Bematech MP-4000 TH"},
        {3, "Daruma DR700"},
        {4, "Windows"},
        {11, "Windows Bobina"},
        {5, "Bematech MP-100S TH"},
        {6, "Bematech MP-2000 TH"},
        {7, "Bematech MP-2500 TH"},
        {8, "DR800"},
        {9, "Elgin i7"},
        {10, "Elgin i7 DLL Estática"},
        {12, "Epson TM-T20"},
        {13, "Generica"},
        {0, "Sem impressora"},
        {14, "Sem impressora"},
    };
    for (const TCaso& c : casos) {
        caixaPDV->Impressora = c.modelo;
        TGerenciadorDeHardware::InicializarImpressora();
        ASSERT_TRUE(impressora) << c.modelo;
        EXPECT_EQ(impressora->GetModelo(), c.texto) << c.modelo;
    }
    EXPECT_TRUE(perguntas->Textos.empty());
}

// Takes each class through four creations: nothing to find, the default name, a path set for the
// class, and a path set to a file that does not exist. The first and last must give the same
// message.
TEST_F(ImpressorasInicializacao, EachLibraryIsFoundByItsDefaultNameOrByThePathSetForTheClass)
{
    for (const TMake& m : kMarcasNaInicializacao) {
        SCOPED_TRACE(m.classe);
        // Nothing set and nothing in the program folder.
        pasta.WriteIni("");
        EsperaErro([&] { m.criar(); }, m.naoLocalizada);
        // The default name in the program folder.
        std::filesystem::copy_file(Standin(m.arquivo), pasta.File(m.arquivo),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_NO_THROW(m.criar());
        // With the default copy gone, the next creation can only succeed through the path set. The
        // second Elgin class also needs it gone, as its first step expects the same HprtPrinter.so
        // to be absent.
        DeleteFile(pasta.File(m.arquivo));
        // A path relative to the program folder, set for the class (one
        // file per class: a library bound for the whole process must not be
        // written over).
        ForceDirectories(pasta.File("libs"));
        // For TImpressora_E1 this gives libs/TImpressora_E1.so and the setting
        // TImpressora_E1=libs/TImpressora_E1.so.
        const std::string outra = std::string("libs/") + m.classe + ".so";
        std::filesystem::copy_file(Standin(m.arquivo), pasta.File(outra));
        pasta.WriteIni(std::string("[BIBLIOTECAS_IMPRESSORA]\n") + m.classe + "=" + outra + "\n");
        EXPECT_NO_THROW(m.criar());
        pasta.WriteIni(std::string("[BIBLIOTECAS_IMPRESSORA]\n") + m.classe + "=libs/nenhuma.so\n");
        EsperaErro([&] { m.criar(); }, m.naoLocalizada);
    }
}

// The functions are looked up while the driver is created, so a gap shows at once and not at the
// first print: E1 without ImpressaoQRCode is refused although no QR code was asked for.
TEST_F(ImpressorasInicializacao, ALibraryLackingAFunctionRefusesItsDriver)
{
    for (const TMake& m : kMarcasNaInicializacao) {
        SCOPED_TRACE(m.classe);
        Bibliotecas({{m.classe, Variante(m.variante)}});
        EsperaErro([&] { m.criar(); }, m.semFuncao);
    }
}

// Empty texts and codes, as a layout may hand in: nothing crashes; a make
// whose library refuses the empty code says so in its own words.
TEST_F(ImpressorasInicializacao, EmptyTextsAndCodesNeverCrash)
{
    // The messages are listed in the order of the operations; an empty list means that none of
    // them raised anything.
    struct TCaso {
        int modelo;
        const char* porta;
        std::vector<std::string> mensagens;
    };
    // Both Elgin rows refuse just the barcode, since an empty code has neither 22 nor 44
    // positions, and let the empty QR code pass. The Epson row refuses both codes.
    const TCaso casos[] = {
        {1, "COM1", {}},
        {7, "COM1", {}},
        {3, "USB", {}},
        {9, "USB", {"Esta impressora imprime somente código de barras com 22 ou 44 posições"}},
        {10, "USB", {"Esta impressora imprime somente código de barras com 22 ou 44 posições"}},
        {12, "COM1", {"Erro ao imprimir código de barras", "Erro ao imprimir o qrCode"}},
        {13, "USB", {}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.modelo);
        caixaPDV->Impressora = c.modelo;
        caixaPDV->SetPORTACOM(c.porta);
        TGerenciadorDeHardware::InicializarImpressora();
        std::vector<std::string> mensagens;
        // Keeps the message and lets the next operation run, so one refusal does not hide the
        // outcome of those after it.
        auto tentar = [&](const std::function<void()>& op) {
            try {
                op();
            } catch (const std::exception& e) {
                mensagens.push_back(e.what());
            }
        };
        // Left outside tentar on purpose of the check: a printer that does not start ends the test
        // instead of adding to the messages.
        impressora->Preparar();
        tentar([] { impressora->ImprimirLn("", tfNormal, false, false, false); });
        tentar([] { impressora->Imprimir("", tfComprimida, true, true, true); });
        tentar([] { impressora->ImprimirTexto(TStringList()); });
        tentar([] { impressora->ImprimirCodigoBarras("", tc128C); });
        tentar([] { impressora->ImprimirQRCode(""); });
        // Run for the Elgin models too, which have no cutter; there it must pass without a
        // message.
        tentar([] { impressora->CortaPapel(); });
        impressora->Liberar();
        EXPECT_EQ(mensagens, c.mensagens);
        const TImpressoEscPos impresso = Impressao(c.porta);
        EXPECT_TRUE(impresso.Erros.empty()) << impresso.Resumo();
        // Lets go of this row's driver before the next one is created.
        impressora.reset();
    }
    EXPECT_TRUE(perguntas->Textos.empty());
}

// Yes leaves the "Sem impressora" driver in impressora, not a null pointer, so callers can go on
// using it. No raises EAbort and marks the application as terminated.
TEST_F(ImpressorasInicializacao, AFailingCreationAsksAndYesGoesOnWithoutThePrinter)
{
    // No library at all: the program starts, and either Elgin i7 twin
    // fails with the library's message.
    pasta.WriteIni("");
    // Models 9 and 10 must name HprtPrinter.dll and model 1 MP2032.DLL, which shows that the
    // library's own message is carried inside the question.
    for (int modelo : {9, 10, 1}) {
        perguntas->Textos.clear();
        caixaPDV->Impressora = modelo;
        TGerenciadorDeHardware::InicializarImpressora();
        ASSERT_EQ(perguntas->Textos.size(), 1u) << modelo;
        EXPECT_EQ(perguntas->Titulos[0], "Impressora com erro");
        EXPECT_EQ(perguntas->Textos[0],
                  std::string("Erro ao inicializar a impressora!\r") +
                      (modelo == 1 ? "DLL MP2032.DLL não localizada" : "DLL HprtPrinter.dll não localizada") +
                      "\r\rDeseja entrar no sistema sem a impressora?");
        ASSERT_TRUE(impressora);
        EXPECT_EQ(impressora->GetModelo(), "Sem impressora");
    }
    // A printer whose port does not open at start-up, answered No.
    Bibliotecas();
    // For the Epson driver 0 from IniciaPorta means that the port did not open, so here the
    // library loads and the failure comes later, from the port.
    Responder("IniciaPorta", 0);
    perguntas->Resposta = mrNo;
    caixaPDV->Impressora = 12;
    EXPECT_THROW(TGerenciadorDeHardware::InicializarImpressora(), EAbort);
    // One question is left from the last round of the loop, for model 1, and this one makes two;
    // the new text is therefore at index 1.
    ASSERT_EQ(perguntas->Textos.size(), 2u);
    EXPECT_NE(perguntas->Textos[1].find("Erro ao iniciar a porta da impressora COM1"), std::string::npos);
    EXPECT_TRUE(ApplicationTerminated());
}

}  // namespace
