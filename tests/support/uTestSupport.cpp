#include "uTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TTempFolder::TTempFolder()
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("kivo-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            FPath = p.string() + "/";
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TTempFolder::~TTempFolder()
{
    if (std::getenv("KIVO_KEEP_TEST_FILES"))
        return;
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

std::string SourceDir()
{
    if (const char* e = std::getenv("KIVO_SOURCE_DIR"); e && *e)
        return std::string(e) + "/";
    return std::string(KIVO_SOURCE_DIR) + "/";
}

std::string SharedDir()
{
    if (const char* e = std::getenv("KIVO_SHARED_DIR"); e && *e)
        return std::string(e) + "/";
    return std::string(KIVO_SHARED_DIR_DEFAULT) + "/";
}

std::string ArtifactDir()
{
    std::string dir;
    if (const char* e = std::getenv("KIVO_BINARY_DIR"); e && *e)
        dir = std::string(e) + "/artifacts/";
    else
        dir = (fs::temp_directory_path() / "kivo-artifacts").string() + "/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}
