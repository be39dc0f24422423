// A shop's installation made from nothing by the technician's set-up, on a
// back office served by the test's Firebird server. Bad input (a file, a
// folder that holds an installation or anything else, a folder this user
// cannot write in, a back office that does not answer) is refused with its
// message and nothing is made. Made, the installation is set up with the
// fiscal device and printer chosen, its check says it is ready, and the
// program starts on it, logs the operator in and sells.

#include "platform/uFiles.h"
#include "platform/uIniFiles.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/crash/uServidorFirebird.h"
#include "tests/crash/uTerminalNoServidor.h"
#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The set-up's arguments for a new installation of terminal pCaixa.
std::vector<std::string> Criar(const TRetaguardaNoServidor& retaguarda, const std::string& pasta, int pCaixa)
{
    std::vector<std::string> a = retaguarda.Argumentos(pasta, pCaixa);
    a[0] = "--criar";
    return a;
}

// What the folder's parent holds, names only.
std::string Conteudo(const std::string& pasta)
{
    std::string s;
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    for (const std::string& n : nomes) s += n + ";";
    return s;
}

TEST(CriacaoDaInstalacao, BadInputIsRefusedAndNothingIsMade)
{
    std::string motivo;
    if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    std::signal(SIGPIPE, SIG_IGN);
    TRetaguardaNoServidor retaguarda;
    TTempFolder temp;
    const std::string base = temp.Path();
    WriteFileBytes(base + "arquivo", "não é uma pasta");
    ForceDirectories(base + "instalada");
    WriteFileBytes(base + "instalada/KIVOSat.ini", "[LOCALDB]\n");
    ForceDirectories(base + "ocupada");
    WriteFileBytes(base + "ocupada/notas.txt", "x");
    ForceDirectories(base + "fechada");
    const int fechada = [] {
        TServidorFirebird s;
        return s.Porta();
    }();

    struct TCaso {
        const char* nome;
        std::string pasta;
        std::string esperado;
        std::vector<std::string> outros;  // arguments changed: name, value
    };
    std::vector<TCaso> casos = {
        {"a file", base + "arquivo", base + "arquivo é um arquivo, não uma pasta", {}},
        {"an installation", base + "instalada", "Já existe uma instalação do KIVOSat em " + base + "instalada", {}},
        {"a folder not empty", base + "ocupada", "A pasta " + base + "ocupada já existe e não está vazia", {}},
        {"a back office that does not answer",
         base + "nova",
         "Não foi possível conectar à retaguarda (127.0.0.1/" + std::to_string(fechada) + ":",
         {"--porta", std::to_string(fechada)}},
        {"a password file that is not there",
         base + "nova",
         "Não foi possível ler a senha do arquivo",
         {"--senha-arquivo", base + "sem-senha"}},
    };
    // Permissions do not stop the superuser.
    if (geteuid() != 0) {
        chmod((base + "fechada").c_str(), 0555);
        casos.push_back({"a folder this user cannot write in",
                         base + "fechada/nova",
                         "Sem permissão para gravar em " + base + "fechada",
                         {}});
    }
    const std::string antes = Conteudo(base);
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::vector<std::string> argumentos = Criar(retaguarda, caso.pasta, 5);
        for (size_t i = 0; i + 1 < caso.outros.size(); i += 2)
            for (size_t j = 0; j + 1 < argumentos.size(); ++j)
                if (argumentos[j] == caso.outros[i]) argumentos[j + 1] = caso.outros[i + 1];
        const TProcessResult r = retaguarda.Configurar(argumentos);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(caso.esperado), std::string::npos) << r.output;
        EXPECT_EQ(Conteudo(base), antes);
        EXPECT_EQ(Conteudo(base + "fechada"), "");
    }
    chmod((base + "fechada").c_str(), 0755);
    TBanco ret(retaguarda.Conexao());
    EXPECT_EQ(ret.Numero("select count(*) from CAIXAPDV where NRCAIXA = 5"), 0);
}

TEST(CriacaoDaInstalacao, AMadeInstallationIsSetUpAndTheProgramSellsOnIt)
{
    std::string motivo;
    if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    std::signal(SIGPIPE, SIG_IGN);
    TRetaguardaNoServidor retaguarda;
    TTempFolder temp;
    const std::string pasta = temp.Path() + "loja/caixa5";
    std::vector<std::string> argumentos = Criar(retaguarda, pasta, 5);
    for (const char* a : {"--sat", "2", "--impressora", "99"}) argumentos.push_back(a);
    const TProcessResult r = retaguarda.Configurar(argumentos);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const std::string& linha : {std::string("Empresa: MERCADINHO DEMONSTRACAO LTDA (CNPJ 11111111111111)"),
                                     std::string("Caixa 5 cadastrado na retaguarda a partir do caixa 1."),
                                     std::string("A próxima venda deste caixa terá o número 1."),
                                     "Caixa 5 configurado em " + pasta + ".", "Instalação criada em " + pasta + "."})
        EXPECT_NE(r.output.find(linha), std::string::npos) << linha << "\n" << r.output;
    EXPECT_EQ(r.output.find(".criando"), std::string::npos) << r.output;
    EXPECT_EQ(Conteudo(temp.Path() + "loja"), "caixa5;") << "no scrap beside it";
    for (const char* f : {"KIVOSat.ini", "LOCAL.FDB", "KIVOSat.Log", "XMLs", "PDFs", "Ultima_NFCe", "Schemas"})
        EXPECT_TRUE(fs::exists(pasta + "/" + f)) << f;
    const TMemIniFile ini(pasta + "/KIVOSat.ini");
    EXPECT_EQ(ini.ReadString("LOCALDB", "DATABASE", ""), pasta + "/LOCAL.FDB");
    EXPECT_EQ(ini.ReadString("ZIRADODU", "DATABASE", ""), retaguarda.Banco());
    EXPECT_EQ(ini.ReadString("INSTALACAO", "NRCAIXA", ""), "5");
    const std::string identidade = ini.ReadString("INSTALACAO", "IDENTIDADE", "");
    EXPECT_NE(identidade.find(":" + pasta + "#"), std::string::npos) << identidade;
    {
        TBanco ret(retaguarda.Conexao());
        const TDataPacket linha =
            ret.Linhas("select MODELO_SAT, IMPRESSORA, H4_INSTALACAO from CAIXAPDV where NRCAIXA = 5");
        ASSERT_EQ(linha.Rows.size(), 1u);
        EXPECT_EQ(linha.Rows[0][0].AsInteger(), 2);
        EXPECT_EQ(linha.Rows[0][1].AsInteger(), 99);
        EXPECT_EQ(linha.Rows[0][2].AsString(), identidade);
    }
    EXPECT_EQ(NumeroDoCaixaLocal(pasta + "/"), 5);

    // Made once: --criar again refuses it.
    const TProcessResult outra = retaguarda.Configurar(Criar(retaguarda, pasta, 5));
    EXPECT_EQ(outra.exitCode, 1) << outra.output;
    EXPECT_NE(outra.output.find("Já existe uma instalação do KIVOSat em " + pasta), std::string::npos) << outra.output;

    // The SAT device's library goes beside the program, as its maker's
    // would: here the simulator's, with its settings. The set-up run again
    // asks nothing and gives the simulator this terminal's serial.
    const std::string fonte = retaguarda.NovaInstalacao("fonte");
    for (const char* f : {"libsatsim.so", "satsim.ini"}) fs::copy_file(fonte + f, pasta + "/" + f);
    ForceDirectories(pasta + "/sat");
    const TProcessResult de_novo = retaguarda.Configurar(retaguarda.Argumentos(pasta, 5));
    EXPECT_EQ(de_novo.exitCode, 0) << de_novo.output;
    EXPECT_EQ(de_novo.output.find("já está em uso"), std::string::npos) << de_novo.output;
    EXPECT_NE(de_novo.output.find("Simulador SAT deste caixa: número de série 900000005"), std::string::npos)
        << de_novo.output;
    const TProcessResult v =
        RunProcess({TestPath("KIVO_TERMINAL_SETUP"), "--verificar", "--pasta", pasta}, "", std::chrono::minutes(1));
    EXPECT_EQ(v.exitCode, 0) << v.output;
    TResultadoPiloto vendas = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "vender", pasta + "/", "2"}, 0, 300);
    ASSERT_EQ(vendas.Saida, 0) << vendas.Texto;
    EXPECT_NE(vendas.Texto.find("FALHAS 0\n"), std::string::npos) << vendas.Texto;
    TBanco ret(retaguarda.Conexao());
    EXPECT_EQ(ret.Numero("select count(*) from VEND where NCAIXA = 5"), 2);
}

}  // namespace

namespace {

// The creation stopped (SIGKILL) at each of its points: the folder is not
// there, or it is there whole and ready; run again on a folder that is not
// there, the creation goes through without a question, taking the terminal
// row the stopped run already held for that folder, and removes what the
// stopped run left beside it.
class CriacaoInterrompida : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        std::signal(SIGPIPE, SIG_IGN);
        std::string motivo;
        if (TRetaguardaNoServidor::Disponivel(motivo)) retaguarda = new TRetaguardaNoServidor();
    }
    static void TearDownTestSuite()
    {
        delete retaguarda;
        retaguarda = nullptr;
    }
    void SetUp() override
    {
        std::string motivo;
        if (!TRetaguardaNoServidor::Disponivel(motivo)) GTEST_SKIP() << motivo;
    }
    static TRetaguardaNoServidor* retaguarda;
};
TRetaguardaNoServidor* CriacaoInterrompida::retaguarda = nullptr;

// More than the creation announces; the cases past its end are skipped.
constexpr int kMaxPassosCriacao = 8;

TEST_P(CriacaoInterrompida, AStopLeavesNoInstallationOrAWholeOneAndRunningAgainFinishes)
{
    const int k = GetParam();
    const int caixa = 20 + k;
    TTempFolder temp;
    const std::string pasta = temp.Path() + "caixa";
    std::vector<std::string> argv = {TestPath("KIVO_CRASH_DRIVER"), "configurar"};
    const std::vector<std::string> argumentos = Criar(*retaguarda, pasta, caixa);
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    const TResultadoPiloto p = RodarPiloto(argv, k);
    if (!p.Parado) {
        ASSERT_EQ(p.Saida, 0) << p.Texto;
        GTEST_SKIP() << "the creation announces " << p.Passos << " points";
    }
    SCOPED_TRACE("stopped at " + p.Nomes.back());
    if (!fs::exists(pasta)) {
        const TProcessResult r = retaguarda->Configurar(argumentos);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("já está em uso"), std::string::npos) << r.output;
    }
    EXPECT_EQ(Conteudo(temp.Path()), "caixa;") << "the stopped run's scrap is gone";
    const TProcessResult v =
        RunProcess({TestPath("KIVO_TERMINAL_SETUP"), "--verificar", "--pasta", pasta}, "", std::chrono::minutes(1));
    EXPECT_EQ(v.exitCode, 0) << v.output;
    EXPECT_EQ(NumeroDoCaixaLocal(pasta + "/"), caixa);
    TBanco ret(retaguarda->Conexao());
    EXPECT_EQ(ret.Linhas("select H4_INSTALACAO from CAIXAPDV where NRCAIXA = " + std::to_string(caixa))
                  .Rows.at(0)
                  .at(0)
                  .AsString(),
              TMemIniFile(pasta + "/KIVOSat.ini").ReadString("INSTALACAO", "IDENTIDADE", ""));
}

INSTANTIATE_TEST_SUITE_P(Pontos, CriacaoInterrompida, ::testing::Range(1, kMaxPassosCriacao + 1));

}  // namespace
