#pragma once
// Shared test helpers: temporary folders and the paths of the shared data.

#include "platform/uSysUtils.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away (unless KIVO_KEEP_TEST_FILES is set).
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    // With a trailing separator.
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + name; }

private:
    std::string FPath;
};

// The source tree (for sql/ and test data).
std::string SourceDir();
// The folder with the official schemas and tables: KIVO_SHARED_DIR when
// set, otherwise ../shared beside the source tree. It may not exist.
std::string SharedDir();
// Why the official schema package (schemas/nfe/PL_010_V1.30) under
// SharedDir() cannot be used, or empty when it is there. Tests that need it
// skip with this reason (the public tables: uTabelasPublicas.h).
std::string FaltamDadosOficiais();
// Skips the running test (from its body or its fixture's SetUp) when the
// official schemas and tables are not there; the reason names the folder.
#define REQUIRE_OFFICIAL_DATA()                                                                        \
    do {                                                                                               \
        if (const std::string falta_ = FaltamDadosOficiais(); !falta_.empty()) GTEST_SKIP() << falta_; \
    } while (0)

// A path that the build hands the tests through their environment (the
// SAT simulator library, the program folder ...); empty when not built.
std::string TestPath(const char* name);
// Folder where tests write screenshots and other artefacts worth looking at.
std::string ArtifactDir();

// The message of the Exception that f raises, or "<no exception>" when f
// returns normally: for tables that mix refused and accepted cases.
template <class F>
std::string OutcomeOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

// The message of the Exception that f must raise: a call that returns
// normally fails the test here, so "it raised" checks cannot pass by
// themselves.
template <class F>
std::string MessageOf(F&& f)
{
    std::string message = OutcomeOf(std::forward<F>(f));
    if (message == "<no exception>") ADD_FAILURE() << "expected an exception, the call returned normally";
    return message;
}
