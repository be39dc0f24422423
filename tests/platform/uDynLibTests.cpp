// Run-time loading of shared libraries, on a library every system here has.

#include "platform/uDynLib.h"

#include "tests/support/uTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

const char* const kZlib = "libz.so.1";

TEST(DynLibTest, LoadsALibraryAndFindsItsExportsOnly)
{
    TDynLib lib;
    EXPECT_FALSE(lib.Loaded());
    // Asking before a library is loaded gives null rather than an error.
    EXPECT_EQ(lib.Symbol("zlibVersion"), nullptr);
    ASSERT_TRUE(lib.Load(kZlib)) << lib.LastError();
    EXPECT_TRUE(lib.Loaded());
    EXPECT_EQ(lib.Path(), kZlib);

    using TZlibVersion = const char* (*)();
    auto versao = DynLibFunction<TZlibVersion>(lib, "zlibVersion");
    ASSERT_NE(versao, nullptr);
    // Just the major version is compared, because the rest depends on the installed zlib.
    EXPECT_EQ(std::string(versao()).substr(0, 2), "1.");
    EXPECT_EQ(lib.Symbol("NaoExisteNaBiblioteca"), nullptr);
    EXPECT_EQ(lib.Symbol(""), nullptr);

    // The library may leave memory here, so the function pointer taken above must not be called
    // after this line.
    lib.Unload();
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.Symbol("zlibVersion"), nullptr);
}

TEST(DynLibTest, FailsWithAReasonForWhatIsNoLibrary)
{
    TTempFolder temp;
    {
        // The inner block closes the stream, so the text is on disk before Load reads it.
        std::ofstream f(temp.File("texto.so"));
        f << "not an ELF file";
    }
    for (const std::string& path : {temp.File("nao-existe.so"), temp.File("texto.so"), std::string()}) {
        SCOPED_TRACE(path);
        TDynLib lib;
        EXPECT_FALSE(lib.Load(path));
        EXPECT_FALSE(lib.Loaded());
        EXPECT_FALSE(lib.LastError().empty());
        // An empty path must not hand back the program's own symbols.
        EXPECT_EQ(lib.Symbol("main"), nullptr);
    }
}

TEST(DynLibTest, MovesOwnershipOfTheHandle)
{
    TDynLib a;
    ASSERT_TRUE(a.Load(kZlib));
    // The source must end up empty: if both objects kept the handle, both destructors would
    // release it. Lookups must go on working through the new owner, after move construction and
    // after move assignment.
    TDynLib b(std::move(a));
    EXPECT_FALSE(a.Loaded());
    EXPECT_NE(b.Symbol("zlibVersion"), nullptr);
    TDynLib c;
    c = std::move(b);
    EXPECT_FALSE(b.Loaded());
    EXPECT_NE(c.Symbol("zlibVersion"), nullptr);
}

}  // namespace
