/*
 * Finds the folders and data files the tests need and makes their temporary folders. When a folder
 * is chosen, its environment variable comes first; SourceDir then falls back to the CMake cache
 * above the running program, and SharedDir to a path relative to SourceDir. The Faltam functions
 * turn a missing file into a reason text that the skip macros print.
 */
#include "tests/support/uTestSupport.h"

#include "tests/support/uTabelasPublicas.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TTempFolder::TTempFolder()
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("kivo-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        // Returns false for a folder that already exists, so another name is tried and two tests
        // never share one.
        if (fs::create_directory(p, ec)) {
            FPath = p.string() + "/";
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TTempFolder::~TTempFolder()
{
    if (std::getenv("KIVO_KEEP_TEST_FILES")) return;
    // With an error code remove_all does not throw, which a destructor must not do; what cannot be
    // deleted stays behind.
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

namespace {
// The build folder of a test program started by hand: the first folder
// above the program that holds CMakeCache.txt.
std::string PastaDoBuild()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // For /w/build/tests/x this looks in /w/build/tests, /w/build and /w, but not in the root. A
    // failed readlink sets ec and ends the loop at once.
    for (p = p.parent_path(); !ec && !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / "CMakeCache.txt")) return p.string();
    return {};
}

// A value of the build folder's CMakeCache.txt ("NAME:TYPE=value").
std::string ValorDoCache(const std::string& nome)
{
    const std::string build = PastaDoBuild();
    if (build.empty()) return {};
    std::ifstream cache(build + "/CMakeCache.txt");
    std::string linha;
    while (std::getline(cache, linha))
        if (linha.rfind(nome + ":", 0) == 0) {
            // Cuts at the first equals sign, so a value that contains another one stays whole.
            const auto igual = linha.find('=');
            if (igual != std::string::npos) return linha.substr(igual + 1);
        }
    return {};
}
}  // namespace

std::string SourceDir()
{
    // A variable that is set but empty counts as not set.
    if (const char* e = std::getenv("KIVO_SOURCE_DIR"); e && *e) return std::string(e) + "/";
    const std::string fontes = ValorDoCache("CMAKE_HOME_DIRECTORY");
    if (fontes.empty()) throw std::runtime_error("KIVO_SOURCE_DIR not set: run the tests through ctest");
    return fontes + "/";
}

std::string SharedDir()
{
    if (const char* e = std::getenv("KIVO_SHARED_DIR"); e && *e) return std::string(e) + "/";
    // SourceDir may throw, so this function and the Faltam checks can throw too instead of giving
    // a reason.
    return SourceDir() + "../shared/";
}

std::string FaltamDadosOficiais()
{
    const std::string pasta = SharedDir();
    for (const char* arquivo :
         {"schemas/nfe/PL_010_V1.30/nfe_v4.00.xsd", "schemas/nfe/PL_010_V1.30/enviNFe_v4.00.xsd"}) {
        std::error_code ec;
        if (!fs::is_regular_file(pasta + arquivo, ec))
            return "official schemas not found: no " + pasta + arquivo +
                   " (set KIVO_SHARED_DIR to the folder holding schemas/nfe/PL_010_V1.30)";
    }
    return {};
}

std::string FaltamTabelasPublicas()
{
    const std::string pasta = SharedDir();
    for (const char* arquivo :
         {"data/sefaz/cstat.json", "data/sefaz/autorizadores.json", "data/sefaz/uri_consulta_nfce.json",
          "data/sefaz/wsnfe_4.00_mod55.xml", "data/sefaz/wsnfe_4.00_mod65.xml"}) {
        std::error_code ec;
        if (!fs::is_regular_file(pasta + arquivo, ec))
            return "public tables not found: no " + pasta + arquivo +
                   " (set KIVO_SHARED_DIR to the folder holding data/sefaz)";
    }
    return {};
}

std::string TestPath(const char* name)
{
    if (const char* e = std::getenv(name); e && *e) return e;
    return {};
}

std::string ArtifactDir()
{
    std::string dir;
    if (const char* e = std::getenv("KIVO_BINARY_DIR"); e && *e) dir = std::string(e) + "/artifacts/";
    else
        dir = (fs::temp_directory_path() / "kivo-artifacts").string() + "/";
    std::error_code ec;
    // A failure is ignored here and shows only when a test writes into the folder.
    fs::create_directories(dir, ec);
    return dir;
}
