// The program installs like Debian software: `cmake --install` puts the
// program, its report templates, the tools a technician uses and the
// simulators in bin/, share/kivosat/ and lib/kivosat/ of the prefix; the
// installed set-up tool makes a demo installation from what it finds there,
// and the installed program starts on it up to its login window. The
// Debian package holds the same files and declares what they need.

#include "platform/uFiles.h"
#include "platform/uProcess.h"

#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Everything the package must hold, relative to the prefix.
const std::vector<std::string> kProgramas = {"bin/KIVOSat",
                                             "bin/kivo-demo-setup",
                                             "bin/kivo-demo",
                                             "bin/kivo-sefaz-sim",
                                             "bin/kivo-tef-sim",
                                             "bin/kivo-balanca-sim",
                                             "bin/kivo-tabela-servicos",
                                             "bin/kivo-terminal-setup"};
const std::vector<std::string> kArquivos = {"share/kivosat/frxRelExtratoSat.xml",
                                            "share/kivosat/frxRelExtratoSat_Bobina.xml",
                                            "share/kivosat/frxRelCancelamento.xml",
                                            "share/kivosat/frxRelExtratoCaixa.xml",
                                            "share/kivosat/frxRelLinhaALinha.xml",
                                            "share/kivosat/DANFeNFCe5_00.fr3",
                                            "share/kivosat/EventosNFCe.fr3",
                                            "share/kivosat/INUTILIZACAONFCE.fr3",
                                            "share/kivosat/sql/local/500_vend.sql",
                                            "share/kivosat/sql/backoffice/300_caixapdv.sql",
                                            "share/kivosat/ZUZuNFeServicos.suplemento.ini",
                                            "lib/kivosat/libsatsim.so",
                                            "lib/kivosat/MP2032.so",
                                            "lib/kivosat/P05.so",
                                            "share/doc/kivosat/README.md",
                                            "share/doc/kivosat/copyright",
                                            "share/doc/kivosat/changelog.gz"};

// The manual page of every command, compressed.
std::vector<std::string> Manuais()
{
    std::vector<std::string> m;
    for (const std::string& p : kProgramas) m.push_back("share/man/man1/" + p.substr(4) + ".1.gz");
    return m;
}

std::string Binarios()
{
    const char* b = std::getenv("KIVO_BINARY_DIR");
    return b ? b : "";
}

// One installation per test process, into a prefix of its own.
const std::string& Prefixo()
{
    static TTempFolder pasta;
    static const std::string prefixo = [] {
        const std::string p = pasta.Path() + "usr";
        const TProcessResult r =
            RunProcess({"cmake", "--install", Binarios(), "--prefix", p}, "", std::chrono::minutes(5));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return p;
    }();
    return prefixo;
}

bool NoCaminho(const std::string& programa)
{
    return RunProcess({"sh", "-c", "command -v " + programa}, "", std::chrono::seconds(10)).exitCode == 0;
}

TEST(Instalacao, PutsTheProgramTemplatesToolsAndSimulatorsInTheirPlaces)
{
    ASSERT_FALSE(Binarios().empty()) << "KIVO_BINARY_DIR not set";
    const std::string prefixo = Prefixo();
    for (const std::string& p : kProgramas) {
        struct stat st {};
        ASSERT_EQ(stat((prefixo + "/" + p).c_str(), &st), 0) << p;
        EXPECT_TRUE(st.st_mode & S_IXUSR) << p << " is not executable";
    }
    for (const std::string& f : kArquivos) EXPECT_TRUE(FileExists(prefixo + "/" + f)) << f;
    for (const std::string& f : Manuais()) EXPECT_TRUE(FileExists(prefixo + "/" + f)) << f;
    // Test programs, benchmarks and the crash driver stay in the build tree.
    for (const auto& e : fs::directory_iterator(prefixo + "/bin")) {
        const std::string nome = e.path().filename().string();
        EXPECT_NE(std::find(kProgramas.begin(), kProgramas.end(), "bin/" + nome), kProgramas.end())
            << "installed but not a program of the package: " << nome;
    }
}

// The installed set-up tool finds the DDL scripts and the SAT simulator in
// the prefix, and the installed program starts on what it made: it reaches
// its login window and Escape there ends it cleanly.
TEST(Instalacao, TheInstalledProgramStartsOnADemoInstallationUpToItsLogin)
{
    ASSERT_FALSE(Binarios().empty()) << "KIVO_BINARY_DIR not set";
    const std::string prefixo = Prefixo();
    TTempFolder temp;
    const std::string demo = temp.Path() + "demo";
    const TProcessResult setup =
        RunProcess({prefixo + "/bin/kivo-demo-setup", "--descartavel", demo}, "", std::chrono::minutes(2));
    ASSERT_EQ(setup.exitCode, 0) << setup.output;
    for (const char* f : {"KIVOSat.ini", "LOCAL.FDB", "ZIRADODU.FDB", "libsatsim.so"})
        EXPECT_TRUE(FileExists(demo + "/" + f)) << f;

    if (!NoCaminho("Xvfb") || !NoCaminho("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool missing (scripts/install-deps installs them): the login is not tried";
    const std::string imagem = ArtifactDir() + "instalado-login.xwd";
    const TProcessResult r = RunProcess({"bash", SourceDir() + "/tests/install/ate-o-login.sh", prefixo, demo, imagem},
                                        "", std::chrono::minutes(3));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("janela=\n"), std::string::npos) << "no login window:\n" << r.output;
    EXPECT_NE(r.output.find("saida=0"), std::string::npos) << r.output;
}

TEST(PacoteDebian, HoldsTheProgramTemplatesAndToolsAndDeclaresWhatTheyNeed)
{
    ASSERT_FALSE(Binarios().empty()) << "KIVO_BINARY_DIR not set";
    TTempFolder temp;
    const TProcessResult cpack =
        RunProcess({"cpack", "-G", "DEB", "--config", Binarios() + "/CPackConfig.cmake", "-B", temp.Path() + "pacote"},
                   "", std::chrono::minutes(10));
    ASSERT_EQ(cpack.exitCode, 0) << cpack.output;
    std::string deb;
    for (const auto& e : fs::directory_iterator(temp.Path() + "pacote"))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << cpack.output;
    EXPECT_EQ(ExtractFileName(deb).rfind("kivosat_3.19.245_", 0), 0u) << deb;

    const TProcessResult lista = RunProcess({"dpkg-deb", "-c", deb}, "", std::chrono::minutes(1));
    ASSERT_EQ(lista.exitCode, 0) << lista.output;
    for (const std::string& p : kProgramas) EXPECT_NE(lista.output.find("./usr/" + p + "\n"), std::string::npos) << p;
    for (const std::string& f : kArquivos) EXPECT_NE(lista.output.find("./usr/" + f + "\n"), std::string::npos) << f;
    for (const std::string& f : Manuais()) EXPECT_NE(lista.output.find("./usr/" + f + "\n"), std::string::npos) << f;

    // The description's lines are text as Debian shows them: a summary,
    // then lines of at most 80 columns, none carrying a list separator.
    const TProcessResult descricao = RunProcess({"dpkg-deb", "-f", deb, "Description"}, "", std::chrono::minutes(1));
    ASSERT_EQ(descricao.exitCode, 0) << descricao.output;
    EXPECT_EQ(descricao.output.rfind("frente de caixa para o varejo", 0), 0u) << descricao.output;
    size_t inicio = 0, linhas = 0;
    for (size_t fim; (fim = descricao.output.find('\n', inicio)) != std::string::npos; inicio = fim + 1, ++linhas) {
        const std::string linha = descricao.output.substr(inicio, fim - inicio);
        EXPECT_EQ(linha.find(';'), std::string::npos) << linha;
        size_t colunas = 0;
        for (unsigned char c : linha) colunas += (c & 0xC0) != 0x80;
        EXPECT_LE(colunas, 80u) << linha;
    }
    EXPECT_GE(linhas, 3u) << descricao.output;

    // Debian's checker finds no error in it.
    if (NoCaminho("lintian")) {
        const TProcessResult lint =
            RunProcess({"lintian", "--no-tag-display-limit", deb}, "", std::chrono::minutes(10));
        EXPECT_EQ(lint.output.find("E: "), std::string::npos) << lint.output;
    }

    const TProcessResult depende = RunProcess({"dpkg-deb", "-f", deb, "Depends"}, "", std::chrono::minutes(1));
    ASSERT_EQ(depende.exitCode, 0) << depende.output;
    // Linked libraries (found by dpkg-shlibdeps) and what is loaded at run
    // time: the embedded engine, the fonts, the CA bundle.
    for (const char* d : {"libfbclient2", "libqt6widgets6", "libqt6printsupport6", "libxml2", "libssl3", "libcurl4",
                          "libqrencode4", "libzint", "firebird3.0-server-core", "fonts-dejavu-core", "ca-certificates"})
        EXPECT_NE(depende.output.find(d), std::string::npos) << d << " not in: " << depende.output;
}

}  // namespace
