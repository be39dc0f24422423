// The ten SAT drivers, each loading our SAT simulator (or a variant of it
// without some functions) the way it loads its maker's library.

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"

#include "sat/uSatBematechRB1000FI.h"
#include "sat/uSatBematechRB1000FI_v2.h"
#include "sat/uSatDimep.h"
#include "sat/uSatElginLinker2.h"
#include "sat/uSatEmuladorOffLine.h"
#include "sat/uSatEpson.h"
#include "sat/uSatGertec.h"
#include "sat/uSatJS1000.h"
#include "sat/uSatPadrao.h"
#include "sat/uSatTanca.h"

#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/uTestSupport.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An empty path here or in kVariantes makes SetUp skip the test, so a build without the simulator
// reports skips and not failures.
const std::string kSimulador = TestPath("SATSIM_LIBRARY");
const std::string kVariantes = TestPath("SATSIM_VARIANTES");

// The simulator accepts this code while satsim.ini sets no CodigoAtivacao; the cache test passes
// "outro" to get a refusal.
const std::string kCodigo = "12345678";

// The simulator without the functions named ("ExtrairLogs",
// "ExtrairLogs-ConsultarStatusOperacional").
std::string Variante(const std::string& semFuncoes) { return kVariantes + "/libsatsim-sem-" + semFuncoes + ".so"; }

// Fields count from 1: in "3|06000|0000" field 1 is the session "3" and field 2 the return code
// "06000".
std::string Campo(const std::string& resposta, int n) { return Split(resposta, '|', n); }

// Binary mode keeps the bytes as given, which matters for values already converted to
// Windows-1252, and truncation makes each call replace the whole file. The stream closes on
// return, so the content is on disk before the simulator or a driver reads it.
void Gravar(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// A file that cannot be opened reads as "", just like an empty one.
std::string Ler(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One item paid in cash: the input a layout writes, in UTF-8.
std::string EntradaVenda()
{
    // Two units at 3.50 make 7.00, paid with 10.00. The accent in the product name is there on
    // purpose: the sale test looks for it in the returned coupon to see that the bytes were not
    // converted on the way.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<CFe><infCFe versaoDadosEnt=\"0.06\">"
           "<ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
           "<numeroCaixa>001</numeroCaixa></ide>"
           "<emit><CNPJ>11222333000181</CNPJ><IE>111111111111</IE><indRatISSQN>S</indRatISSQN></emit>"
           "<dest/>"
           "<det nItem=\"1\"><prod><cProd>001</cProd><xProd>Café torrado</xProd><NCM>09012100</NCM>"
           "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>3.50</vUnCom><indRegra>A</indRegra>"
           "</prod><imposto><ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>"
           "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS>"
           "</imposto></det>"
           "<total/><pgto><MP><cMP>01</cMP><vMP>10.00</vMP></MP></pgto>"
           "</infCFe></CFe>";
}

// The key goes in whole, as field 9 of the sale reply gives it: 47 characters with the "CFe"
// prefix, not the 44 digits alone.
std::string EntradaCancelamento(const std::string& chave)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"" + chave +
           "\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
           "<numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/><infAdicCanc/></infCFe></CFeCanc>";
}

using TCriaDriver = std::function<std::unique_ptr<TSatPadrao>(const std::string&)>;

// Turns a driver class into a factory, so that one table can hold different classes. T must derive
// from TSatPadrao and take the library path in its constructor. The library is loaded when the
// factory is called, so binding errors are raised from that call.
template <class T>
TCriaDriver Cria()
{
    return [](const std::string& biblioteca) { return std::make_unique<T>(biblioteca); };
}

// Every driver with what tells it from the others, as the makes' libraries
// and their error texts stand.
struct TCasoDriver {
    // Serves as the test name suffix and as the key that Driver() looks up. It must be unique and
    // hold only letters, digits and underscores, or gtest rejects the suite.
    const char* nome;
    TCriaDriver cria;
    const char* modelo;
    // Compared as text, so "00.06" and "0.06" are different values and cannot be evened out.
    const char* layout;
    bool consultaEmAnsi;  // ConsultarSAT reply converted from UTF-8
    // Goes with the last entry of ausente: a row with false here has nullptr there, since a
    // function that is not bound cannot be found missing.
    bool atualiza;        // AtualizarSoftwareSAT reaches the library
    // The same text is expected for a path that does not exist and for a file that is not a
    // library.
    const char* naoLocalizada;
    // Text raised for a library without each function, in the order
    // ConsultarSAT, EnviarDadosVenda, CancelarUltimaVenda,
    // ConsultarNumeroSessao, TesteFimAFim, ExtrairLogs,
    // ConsultarStatusOperacional, AtualizarSoftwareSAT; nullptr: not bound.
    std::vector<const char*> ausente;
};

// The wording changes from one entry to the next ("Erro" or "Error", with or without the DLL name)
// and is compared in full, so making the texts uniform here would break the binding tests. Pass
// nullptr for a driver that does not bind AtualizarSoftwareSAT.
std::vector<const char*> TextosTanca(const char* atualizar)
{
    return {"Erro ao carregar função ConsultarSAT da DLL SAT.DLL",
            "Erro ao carregar função EnviarDadosVenda da DLL SAT.DLL",
            "Erro ao carregar a função CancelarUltimaVenda",
            "Erro ao carregar a função ConsultarNumeroSessao",
            "Error ao carregar a função TesteFimAFim",
            "Error ao carregar a função ExtrairLogs",
            "Error ao carregar a função ConsultarStatusOperacional",
            atualizar};
}

std::vector<const char*> TextosNomeando(const char* dll, bool atualizar)
{
    // Kept alive for the whole run: the cases hold plain pointers.
    static std::vector<std::unique_ptr<std::string>> guardados;
    std::vector<const char*> out;
    // The order must stay that of TCasoDriver::ausente, because the binding test reads the result
    // by index.
    for (const char* f : {"ConsultarSAT", "EnviarDadosVenda", "CancelarUltimaVenda", "ConsultarNumeroSessao",
                          "TesteFimAFim", "ExtrairLogs", "ConsultarStatusOperacional", "AtualizarSoftwareSAT"}) {
        // The slot is kept with nullptr instead of being left out, so the vector still has eight
        // entries and index 7 can be read.
        if (std::string(f) == "AtualizarSoftwareSAT" && !atualizar) {
            out.push_back(nullptr);
            continue;
        }
        // Growing the vector moves the unique_ptrs and not the strings they own, so the c_str()
        // pointers handed out earlier stay valid. Holding the strings directly would lose that.
        // The list only grows: one call of Drivers() adds 31 strings, seven for BematechRB1000FI
        // and eight for each of the other three rows that use this function.
        guardados.push_back(
            std::make_unique<std::string>(std::string("Erro ao carregar função ") + f + " da DLL " + dll));
        out.push_back(guardados.back()->c_str());
    }
    return out;
}

// Builds the table of cases. No library is loaded here, since a row carries a factory and not a
// driver, so the cases can be listed even where the simulator is absent and SetUp then does the
// skipping.
std::vector<TCasoDriver> Drivers()
{
    std::vector<const char*> gertec = TextosTanca(nullptr);
    std::vector<const char*> epson = gertec;
    // Epson raises Gertec's texts except for these first two, which name GERSAT.dll where Gertec's
    // name SAT.DLL.
    epson[0] = "Erro ao carregar função ConsultarSAT da DLL GERSAT.dll";
    epson[1] = "Erro ao carregar função EnviarDadosVenda da DLL GERSAT.dll";
    // The two flags in each row are consultaEmAnsi and atualiza, in that order. JS1000 is the one
    // row with consultaEmAnsi false: its ConsultarSAT reply stays in UTF-8.
    return {
        {"BematechRB1000FI", Cria<TSatBematechRB1000FI>(), "Bematech RB-1000 FI", "00.06", true, false,
         "DLL BemaSAT32.dll não localizada", TextosNomeando("BemaSAT32.dll", false)},
        {"EmuladorOffLine", Cria<TSatEmuladorOffLine>(), "Emulador Off-Line", "00.06", true, true,
         "DLL Sat.dll não localizada", TextosTanca("Erro ao carregar a função AtualizarSoftwareSAT")},
        {"Tanca", Cria<TSatTanca>(), "Tanca SDK 1000", "0.06", true, true, "DLL Sat.dll não localizada",
         TextosTanca("Error ao carregar a função AtualizarSoftwareSAT")},
        {"Dimep", Cria<TSatDimep>(), "Dimep D-SAT", "0.06", true, true, "DLL dllsat.dll não localizada",
         TextosTanca("Error ao carregar a função AtualizarSoftwareSAT")},
        {"Gertec", Cria<TSatGertec>(), "Gertec SAT", "0.06", true, false, "DLL GERSAT.dll não localizada", gertec},
        {"JS1000", Cria<TSatJS1000>(), "Jetway JS-1000", "0.06", false, true, "DLL SAT.dll não localizada",
         TextosNomeando("SAT.DLL", true)},
        {"ElginLinker2", Cria<TSatElginLinker2>(), "Elgin Linker 2", "0.06", true, true,
         "DLL dllsat.dll não localizada", TextosTanca("Error ao carregar a função AtualizarSoftwareSAT")},
        {"BematechRB1000FI_v2", Cria<TSatBematechRB1000FI_v2>(), "Bematech RB-1000 FI v2", "00.06", true, true,
         "DLL BemaSAT.dll não localizada", TextosNomeando("BemaSAT.dll", true)},
        {"Padrao", Cria<TSatPadrao>(), "Sat Padrão", "00.06", true, true, "DLL dllsat.dll não localizada",
         TextosNomeando("dllsat.dll", true)},
        {"Epson", Cria<TSatEpson>(), "Epson SAT", "0.06", true, false, "DLL GERSAT.dll não localizada", epson},
    };
}

// Finds a row by its exact name for the suites whose own tables list only some drivers. The
// reference points into a static vector and stays valid for the whole run.
const TCasoDriver& Driver(const std::string& nome)
{
    static const std::vector<TCasoDriver> todos = Drivers();
    for (const TCasoDriver& d : todos)
        if (nome == d.nome) return d;
    // A misspelt name in a case table stops the test here instead of running it on another driver.
    throw std::runtime_error("no driver " + nome);
}

// Gives readable names such as Drivers/SatDriverOperacoesTest.IssuesQueriesAndCancelsASale/Tanca
// in place of a bare index.
std::string NomeDoCaso(const ::testing::TestParamInfo<TCasoDriver>& info) { return info.param.nome; }

// A state folder of the simulator per test; the signing key is made once.
class SatDriverTest : public ::testing::Test {
protected:
    // The static folder outlives each test's FTemp, so key files written during one test are found
    // by the later ones of the same process.
    static TTempFolder& Chaves()
    {
        static TTempFolder chaves;
        return chaves;
    }

    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp at once and the test body does not run, but gtest still calls
        // TearDown, which therefore has to work with nothing set up.
        if (kSimulador.empty() || kVariantes.empty()) GTEST_SKIP() << "simulator library not built";
        // The drivers look in the program folder for their library when they get no path, and for
        // KIVOSat.ini. Pointing it at the temporary folder keeps what is installed on the machine
        // out of the tests.
        SetProgramFolder(FTemp.Path());
        Configurar("");
    }

    // The environment variable, the clock and the program folder and name belong to the whole
    // process, so whatever stays set here would reach the next test.
    void TearDown() override
    {
        unsetenv("SATSIM_CONFIG");
        SetPlatformClock(std::nullopt);
        SetProgramFolder("");
        SetProgramName("");
    }

    // Writes the whole file again, so the settings of an earlier call are gone: Configurar("")
    // returns to the defaults. The extra lines come last and so fall in the [SAT] section. It may
    // be called while a driver is loaded, as the cache tests do to change the device's behaviour
    // between two calls.
    void Configurar(const std::string& extra)
    {
        Gravar(FTemp.File("satsim.ini"), "[SAT]\nPastaEstado=" + FTemp.Path() +
                                             "\nChavePrivada=" + Chaves().File("chave.pem") +
                                             "\nCertificado=" + Chaves().File("certificado.pem") + "\n" + extra);
        setenv("SATSIM_CONFIG", FTemp.File("satsim.ini").c_str(), 1);
    }

    TTempFolder FTemp;
    TGlobaisFixture FGlobais;
};

// ------------------------------------------------------------ a sale per driver

class SatDriverOperacoesTest : public SatDriverTest, public ::testing::WithParamInterface<TCasoDriver> {};

// The steps depend on each other: the session query needs the sale of session 3, the log must
// already hold that sale, and the cancellation needs its key. Each call takes its own session
// number, which the reply repeats in field 1.
TEST_P(SatDriverOperacoesTest, IssuesQueriesAndCancelsASale)
{
    const TCasoDriver& d = GetParam();
    std::unique_ptr<TSatPadrao> sat = d.cria(kSimulador);
    EXPECT_EQ(sat->GetModelo(), d.modelo);
    EXPECT_EQ(sat->GetVersaoLayoutEntrada(), d.layout);

    std::string consulta = sat->ConsultarSAT(1);
    EXPECT_EQ(Campo(consulta, 2), "08000") << consulta;
    // The text has 16 characters: 18 bytes in UTF-8, since ç and ã take two each, and 16 in
    // Windows-1252. Comparing the bytes therefore tells whether the driver converted the reply.
    EXPECT_EQ(Campo(consulta, 3), d.consultaEmAnsi ? Utf8ToAnsi("SAT em operação.") : "SAT em operação.");

    std::string status = sat->ConsultarStatusOperacional(2, kCodigo);
    EXPECT_EQ(Campo(status, 1), "2");
    EXPECT_EQ(Campo(status, 2), "10000") << status;

    std::string venda = sat->EnviarDadosVenda(kCodigo, 3, EntradaVenda());
    // ASSERT and not EXPECT, because what follows takes the key and the coupon out of this reply.
    ASSERT_EQ(Campo(venda, 2), "06000") << venda;
    EXPECT_EQ(Campo(venda, 1), "3");
    std::string chave = Campo(venda, 9);
    // The prefix "CFe" and 44 digits make 47.
    ASSERT_EQ(chave.size(), 47u);
    std::string cfe = DecodeBase64(Campo(venda, 7));
    EXPECT_NE(cfe.find("Id=\"" + chave + "\""), std::string::npos);
    // The sale reply goes back as the library's bytes: the item's name is
    // still UTF-8.
    EXPECT_NE(cfe.find("Café torrado"), std::string::npos);

    // Session 4 asks for what session 3 answered, and the stored sale reply comes back whole, so
    // its field 1 is still "3".
    std::string sessao = sat->ConsultarNumeroSessao(4, kCodigo, 3);
    EXPECT_EQ(sessao, venda);

    // The trial runs between the sale and its cancellation, and the cancellation below still
    // succeeds with the sale's key: the trial does not take the place of the last sale.
    std::string teste = sat->TesteFimAFim(5, kCodigo, EntradaVenda());
    EXPECT_EQ(Campo(teste, 2), "09000") << teste;
    EXPECT_FALSE(DecodeBase64(Campo(teste, 6)).empty());

    std::string logs = sat->ExtrairLogs(6, kCodigo);
    EXPECT_EQ(Campo(logs, 2), "15000") << logs;
    EXPECT_NE(DecodeBase64(Campo(logs, 6)).find("EnviarDadosVenda"), std::string::npos);

    // The key is given twice, as an argument and inside the XML, and the returned document must
    // name it as the cancelled coupon.
    std::string cancelamento = sat->CancelarUltimaVenda(7, kCodigo, chave, EntradaCancelamento(chave));
    EXPECT_EQ(Campo(cancelamento, 2), "07000") << cancelamento;
    EXPECT_EQ(Campo(cancelamento, 1), "7");
    EXPECT_NE(DecodeBase64(Campo(cancelamento, 7)).find("chCanc=\"" + chave + "\""), std::string::npos);

    // The caller gives no session number here: the driver draws one, and field 1 of the reply
    // shows it, between 0 and 999998 inclusive.
    std::string atualizacao = sat->AtualizarSoftwareSAT(kCodigo);
    if (d.atualiza) {
        EXPECT_EQ(Campo(atualizacao, 2), "14000") << atualizacao;
        int sessaoSorteada = std::stoi(Campo(atualizacao, 1));
        EXPECT_GE(sessaoSorteada, 0);
        EXPECT_LE(sessaoSorteada, 999998);
    } else {
        // A driver that does not bind the function answers with an empty string and raises
        // nothing.
        EXPECT_EQ(atualizacao, "");
        // Nothing reached the device.
        EXPECT_EQ(DecodeBase64(Campo(sat->ExtrairLogs(8, kCodigo), 6)).find("AtualizarSoftwareSAT"), std::string::npos);
    }
}

// Text arguments reach the library in Windows-1252, byte strings as they
// are: an activation code with an accent, set in the device in 1252, is
// accepted by the status query (text) and refused by the sale (bytes).
TEST_P(SatDriverOperacoesTest, ConvertsTextArgumentsToTheAnsiCodePage)
{
    // The device is given the code in six bytes, one per character, while the literal in this
    // source takes seven in UTF-8.
    Configurar("CodigoAtivacao=" + Utf8ToAnsi("código") + "\n");
    std::unique_ptr<TSatPadrao> sat = GetParam().cria(kSimulador);
    EXPECT_EQ(Campo(sat->ConsultarStatusOperacional(1, "código"), 2), "10000");
    EXPECT_EQ(Campo(sat->ExtrairLogs(2, "código"), 2), "15000");
    // The sale hands over the seven UTF-8 bytes unchanged, which do not match the device's six,
    // hence 06001. The next call converts the code first and is accepted.
    EXPECT_EQ(Campo(sat->EnviarDadosVenda("código", 3, EntradaVenda()), 2), "06001");
    EXPECT_EQ(Campo(sat->EnviarDadosVenda(Utf8ToAnsi("código"), 4, EntradaVenda()), 2), "06000");
}

// A library that answers nothing or a cut line: the driver hands the reply
// on as it came, for the proxy to judge.
TEST_P(SatDriverOperacoesTest, PassesEmptyAndShortRepliesOn)
{
    // RespostaVazia and PoucosCampos name the functions to disturb, separated by commas. The cut
    // sale reply has three fields, so a driver that counted on the later ones would fail here.
    Configurar("RespostaVazia=ConsultarSAT,ConsultarStatusOperacional\nPoucosCampos=EnviarDadosVenda\n");
    std::unique_ptr<TSatPadrao> sat = GetParam().cria(kSimulador);
    EXPECT_EQ(sat->ConsultarSAT(1), "");
    EXPECT_EQ(sat->ConsultarStatusOperacional(2, kCodigo), "");
    EXPECT_EQ(sat->EnviarDadosVenda(kCodigo, 3, EntradaVenda()), "3|06000|0000");
}

INSTANTIATE_TEST_SUITE_P(Drivers, SatDriverOperacoesTest, ::testing::ValuesIn(Drivers()), NomeDoCaso);

// ------------------------------------------------------------ binding the library

class SatDriverLigacaoTest : public SatDriverTest, public ::testing::WithParamInterface<TCasoDriver> {};

// Each driver must name its own library when the file cannot be loaded, and the function when the
// library loads but lacks one that it binds.
TEST_P(SatDriverLigacaoTest, NamesTheMissingLibraryOrFunction)
{
    const TCasoDriver& d = GetParam();
    EXPECT_EQ(MessageOf([&] { d.cria(FTemp.File("nao-existe.so")); }), d.naoLocalizada);
    // Not a library at all.
    Gravar(FTemp.File("texto.so"), "não sou uma biblioteca");
    EXPECT_EQ(MessageOf([&] { d.cria(FTemp.File("texto.so")); }), d.naoLocalizada);

    // Same order as TCasoDriver::ausente, since one index walks both; each name also picks the
    // variant of the simulator to load.
    const char* funcoes[] = {"ConsultarSAT", "EnviarDadosVenda", "CancelarUltimaVenda",        "ConsultarNumeroSessao",
                             "TesteFimAFim", "ExtrairLogs",      "ConsultarStatusOperacional", "AtualizarSoftwareSAT"};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(funcoes[i]);
        std::string obtido = OutcomeOf([&] { d.cria(Variante(funcoes[i])); });
        // Where the text is nullptr the driver never looks the function up, so a library without
        // it loads and OutcomeOf returns "<no exception>".
        EXPECT_EQ(obtido, d.ausente[i] ? d.ausente[i] : "<no exception>");
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SatDriverLigacaoTest, ::testing::ValuesIn(Drivers()), NomeDoCaso);

// With two functions missing, the first one in the driver's binding order
// is the one named.
struct TCasoOrdem {
    const char* driver;
    // Has to match the file name of a variant, with the names joined by "-" in the same order:
    // libsatsim-sem-ConsultarSAT-EnviarDadosVenda.so.
    const char* semFuncoes;
    const char* mensagem;
};

class SatDriverOrdemTest : public SatDriverTest, public ::testing::WithParamInterface<TCasoOrdem> {};

TEST_P(SatDriverOrdemTest, ReportsTheFirstMissingFunctionOfItsOrder)
{
    const TCasoOrdem& c = GetParam();
    EXPECT_EQ(MessageOf([&] { Driver(c.driver).cria(Variante(c.semFuncoes)); }), c.mensagem);
}

// JS1000 differs from the others listed: it binds EnviarDadosVenda before ConsultarSAT and
// ConsultarStatusOperacional before ExtrairLogs. The same variant therefore gives another message
// for it than for Tanca or Dimep.
INSTANTIATE_TEST_SUITE_P(
    Casos, SatDriverOrdemTest,
    ::testing::Values(
        TCasoOrdem{"Tanca", "ExtrairLogs-ConsultarStatusOperacional", "Error ao carregar a função ExtrairLogs"},
        TCasoOrdem{"Epson", "ExtrairLogs-ConsultarStatusOperacional", "Error ao carregar a função ExtrairLogs"},
        TCasoOrdem{"Padrao", "ExtrairLogs-ConsultarStatusOperacional",
                   "Erro ao carregar função ExtrairLogs da DLL dllsat.dll"},
        TCasoOrdem{"JS1000", "ExtrairLogs-ConsultarStatusOperacional",
                   "Erro ao carregar função ConsultarStatusOperacional da DLL SAT.DLL"},
        TCasoOrdem{"Dimep", "ConsultarSAT-EnviarDadosVenda", "Erro ao carregar função ConsultarSAT da DLL SAT.DLL"},
        TCasoOrdem{"BematechRB1000FI", "ConsultarSAT-EnviarDadosVenda",
                   "Erro ao carregar função ConsultarSAT da DLL BemaSAT32.dll"},
        TCasoOrdem{"JS1000", "ConsultarSAT-EnviarDadosVenda",
                   "Erro ao carregar função EnviarDadosVenda da DLL SAT.DLL"}));

// Where a driver looks for its library when it is given no path.
TEST_F(SatDriverTest, FindsItsLibraryInTheProgramFolderOrWhereTheIniSays)
{
    // Nothing installed: the program still starts; the driver fails alone.
    EXPECT_EQ(MessageOf([] { TSatTanca sat; }), "DLL Sat.dll não localizada");

    // Tanca looks for sat.so in the program folder. Dimep looks for another name, so this link
    // does not help it and it still fails below.
    std::filesystem::create_symlink(kSimulador, FTemp.File("sat.so"));
    EXPECT_EQ(TSatTanca().Biblioteca(), FTemp.File("sat.so"));
    EXPECT_EQ(MessageOf([] { TSatDimep sat; }), "DLL dllsat.dll não localizada");

    ForceDirectories(FTemp.File("libs"));
    std::filesystem::create_symlink(kSimulador, FTemp.File("libs/dimep.so"));
    // The keys are the driver class names. A relative path is taken from the program folder, as
    // the Dimep check shows, and an absolute one is used as it stands.
    Gravar(FTemp.File("KIVOSat.ini"), "[BIBLIOTECAS_SAT]\nTSatDimep=libs/dimep.so\nTSatJS1000=" + kSimulador + "\n");
    EXPECT_EQ(TSatDimep().Biblioteca(), FTemp.File("libs/dimep.so"));
    EXPECT_EQ(TSatJS1000().Biblioteca(), kSimulador);
    // Another class's setting is not this driver's.
    EXPECT_EQ(MessageOf([] { TSatElginLinker2 sat; }), "DLL dllsat.dll não localizada");
}

// The emulator finds our simulator next to the program and issues out of
// the box.
TEST_F(SatDriverTest, EmulatorUsesTheSimulatorByDefault)
{
    // The link bears the name that the emulator looks for when it is built without a path.
    std::filesystem::create_symlink(kSimulador, FTemp.File("libsatsim.so"));
    TSatEmuladorOffLine sat;
    EXPECT_EQ(Campo(sat.EnviarDadosVenda(kCodigo, 1, EntradaVenda()), 2), "06000");
}

// ------------------------------------------------------------ the emulator and the company

TEST_F(SatDriverTest, EmulatorReplacesTheCompanyOnlyWhenItLoads)
{
    // The emulator's constructor writes its test CNPJ and IE into this global company, so a failed
    // load must leave both fields as they were.
    emitente = std::make_shared<TCadEmp>();
    emitente->EMPCGC = "07526557000100";
    emitente->EMPIE = "492047320118";

    EXPECT_EQ(MessageOf([&] { TSatEmuladorOffLine sat(FTemp.File("nao-existe.so")); }), "DLL Sat.dll não localizada");
    // This library opens and fails only while its functions are being bound, so the company must
    // not be changed before the binding is complete.
    EXPECT_EQ(MessageOf([&] { TSatEmuladorOffLine sat(Variante("ExtrairLogs")); }),
              "Error ao carregar a função ExtrairLogs");
    EXPECT_EQ(emitente->EMPCGC, "07526557000100");
    EXPECT_EQ(emitente->EMPIE, "492047320118");

    TSatEmuladorOffLine sat(kSimulador);
    EXPECT_EQ(emitente->EMPCGC, TSatEmuladorOffLine::CNPJ_TESTE);
    EXPECT_EQ(emitente->EMPIE, TSatEmuladorOffLine::IE_TESTE);
    EXPECT_EQ(std::string(TSatEmuladorOffLine::CNPJ_TESTE).size(), 14u);
    EXPECT_EQ(std::string(TSatEmuladorOffLine::IE_TESTE).size(), 12u);
}

// ------------------------------------------------------------ Gertec and Epson release their library

struct TCasoLiberacao {
    const char* driver;
    // Searched for inside the log, so whatever the line carries before "]" is left open.
    const char* log;
};

class SatDriverLiberacaoTest : public SatDriverTest, public ::testing::WithParamInterface<TCasoLiberacao> {};

TEST_P(SatDriverLiberacaoTest, LogsAndReleasesTheLibraryWhenDestroyed)
{
    // A copy of its own, so that no other driver of the run holds it.
    std::string copia = FTemp.File("GERSAT.so");
    // A link would not do: dlopen recognises a file that is already loaded by its identity, not by
    // its path, and would return the shared simulator.
    std::filesystem::copy_file(kSimulador, copia);
    SetProgramName("KIVOSat");
    Gravar(FTemp.File("KIVOSat.Log"), "");
    {
        // The empty path makes the driver look in the program folder, where it finds the copy
        // under the name GERSAT.so.
        std::unique_ptr<TSatPadrao> sat = Driver(GetParam().driver).cria("");
        EXPECT_EQ(Campo(sat->ConsultarSAT(1), 2), "08000");
        // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in memory.
        // That handle adds a reference, so it must be closed, or the library would still be loaded
        // at the last check.
        void* carregada = dlopen(copia.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(carregada, nullptr);
        if (carregada) dlclose(carregada);
        EXPECT_EQ(Ler(FTemp.File("KIVOSat.Log")), "");
    }
    EXPECT_NE(Ler(FTemp.File("KIVOSat.Log")).find(GetParam().log), std::string::npos);
    EXPECT_EQ(dlopen(copia.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Casos, SatDriverLiberacaoTest,
                         ::testing::Values(TCasoLiberacao{"Gertec", "]: TSatGertec.Destroy"},
                                           TCasoLiberacao{"Epson", "]: TSatEpson.Destroy"}));

// ------------------------------------------------------------ the status cache

struct TCasoCache {
    const char* driver;
    // True when the driver keeps a successful status for reuse; Tanca is the counterexample that
    // asks the device every time.
    bool guarda;
};

class SatDriverCacheTest : public SatDriverTest, public ::testing::WithParamInterface<TCasoCache> {
protected:
    // A TDateTime counts days, so FInicio - 1 is the same hour of the day before and EncodeTime
    // gives fractions of a day to add.
    const TDateTime FInicio = EncodeDateTime(2026, 3, 10, 9, 0, 0, 0);
};

// Field 1 tells which call the reply came from.
TEST_P(SatDriverCacheTest, ReusesASuccessfulStatusWithinTheHour)
{
    std::unique_ptr<TSatPadrao> sat = Driver(GetParam().driver).cria(kSimulador);
    SetPlatformClock(FInicio);
    EXPECT_EQ(Campo(sat->ConsultarStatusOperacional(11, kCodigo), 1), "11");
    // At 09:59 the reply of 09:00 is 59 minutes old and still served.
    SetPlatformClock(FInicio + EncodeTime(0, 59, 0, 0));
    // Neither the session nor the activation code of a later call matter.
    std::string dentro = sat->ConsultarStatusOperacional(12, "outro");
    EXPECT_EQ(Campo(dentro, 1), GetParam().guarda ? "11" : "12");
    // The code "outro" is wrong, so a call that reaches the device gives 10001; 10000 shows that
    // the kept reply was returned without asking.
    EXPECT_EQ(Campo(dentro, 2), GetParam().guarda ? "10000" : "10001");
    // At 10:01 the first reply is 61 minutes old, so the device is asked again and its new reply
    // takes the place of the old one.
    SetPlatformClock(FInicio + EncodeTime(1, 1, 0, 0));
    EXPECT_EQ(Campo(sat->ConsultarStatusOperacional(13, kCodigo), 1), "13");
    // A clock set back does not keep an old reply alive.
    SetPlatformClock(FInicio - 1);
    // The clock now stands 25 hours and one minute before the last reply. A check for "less than
    // an hour old" alone would accept that negative age.
    EXPECT_EQ(Campo(sat->ConsultarStatusOperacional(14, kCodigo), 1), "14");
}

TEST_P(SatDriverCacheTest, NeverKeepsAFailedOrEmptyStatus)
{
    std::unique_ptr<TSatPadrao> sat = Driver(GetParam().driver).cria(kSimulador);
    // The clock stands still for the whole test, so a new question to the device cannot be put
    // down to an expired reply.
    SetPlatformClock(FInicio);
    Configurar("ConsultarStatusOperacional=10098\n");
    EXPECT_EQ(Campo(sat->ConsultarStatusOperacional(21, kCodigo), 2), "10098");
    Configurar("RespostaVazia=ConsultarStatusOperacional\n");
    EXPECT_EQ(sat->ConsultarStatusOperacional(22, kCodigo), "");
    // The device is back: asked again at once.
    Configurar("");
    std::string volta = sat->ConsultarStatusOperacional(23, kCodigo);
    EXPECT_EQ(Campo(volta, 1), "23");
    EXPECT_EQ(Campo(volta, 2), "10000");
}

INSTANTIATE_TEST_SUITE_P(Drivers, SatDriverCacheTest,
                         ::testing::Values(TCasoCache{"Dimep", true}, TCasoCache{"ElginLinker2", true},
                                           TCasoCache{"Tanca", false}),
                         [](const auto& info) { return std::string(info.param.driver); });

}  // namespace
