/*
 * Exercises the file layer on real temporary folders: name masks, listing, reading and writing,
 * replacing a file whole, clearing up after interrupted writes, and splitting and joining paths.
 * The write tests and the clean-up tests belong together: a write goes through a temporary file
 * whose name carries a process id, and the clean-up later uses that id to decide whether the file
 * may go. The last test changes the program's folder and name, which are shared by the whole
 * process, and puts them back.
 */
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

class MatchesMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchesMaskTest, DosWildcardsIgnoringCase)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

// "*.*" matches a name without a dot, as DOS did, but "IntPos.*" needs the dot. "?" stands for one
// character, not one byte: "ç" is two bytes in UTF-8 and still matches. Case is ignored for
// accented letters too.
INSTANTIATE_TEST_SUITE_P(
    Masks, MatchesMaskTest,
    ::testing::Values(MaskCase{"nota.xml", "*.xml", true}, MaskCase{"NOTA.XML", "*.xml", true},
                      MaskCase{"nota.xmlx", "*.xml", false}, MaskCase{"nota.xml.bak", "*.xml", false},
                      MaskCase{"IntPos.001", "IntPos.*", true}, MaskCase{"intpos.sts", "IntPos.*", true},
                      MaskCase{"IntPos", "IntPos.*", false}, MaskCase{"a", "?", true}, MaskCase{"ç", "?", true},
                      MaskCase{"ab", "?", false}, MaskCase{"", "*", true}, MaskCase{"Readme", "*.*", true},
                      MaskCase{"AÇÃO.txt", "ação.*", true}, MaskCase{"abc", "a*c", true}, MaskCase{"abxc", "a*c", true},
                      MaskCase{"abcd", "a*c", false}, MaskCase{"a1b2", "a?b?", true},
                      MaskCase{"CFe123.xml", "CFe*", true}));

TEST(Files, ListFolderWithMask)
{
    TTempFolder tmp;
    WriteFileBytes(tmp.File("a.xml"), "x");
    WriteFileBytes(tmp.File("B.XML"), "x");
    WriteFileBytes(tmp.File("c.txt"), "x");
    ASSERT_TRUE(ForceDirectories(tmp.File("sub")));
    std::vector<std::string> xml;
    for (const TFileEntry& e : ListFolder(tmp.Path(), "*.xml")) xml.push_back(e.name);
    // The order of a folder listing is not relied on; sorted by byte, upper case comes first.
    std::sort(xml.begin(), xml.end());
    EXPECT_EQ(xml, (std::vector<std::string>{"B.XML", "a.xml"}));
    auto all = ListFolder(tmp.Path());
    // Three files and the folder: the entries "." and ".." are not listed.
    EXPECT_EQ(all.size(), 4u);
    for (const TFileEntry& e : all) EXPECT_EQ(e.isDirectory, e.name == "sub") << e.name;
    // A missing folder gives an empty list, so a caller cannot tell it from an empty one by the
    // result.
    EXPECT_TRUE(ListFolder(tmp.File("missing")).empty());
}

TEST(Files, ForceDirectoriesAndExistence)
{
    TTempFolder tmp;
    EXPECT_TRUE(ForceDirectories(tmp.File("x/y/z/")));
    EXPECT_TRUE(DirectoryExists(tmp.File("x/y/z")));
    EXPECT_TRUE(ForceDirectories(tmp.File("x/y")));  // already there
    WriteFileBytes(tmp.File("file"), "");
    // A plain file stands where a folder is needed, so the path cannot be made; the answer is
    // false, not an exception.
    EXPECT_FALSE(ForceDirectories(tmp.File("file/below")));
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_TRUE(FileExists(tmp.File("file")));
    EXPECT_FALSE(FileExists(tmp.File("x")));  // a folder is not a file
    EXPECT_FALSE(DirectoryExists(tmp.File("file")));
}

TEST(Files, ReadWriteAppendRenameDelete)
{
    TTempFolder tmp;
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "a".
    const std::string bytes("a\0b\xFF", 4);
    WriteFileBytes(tmp.File("f.bin"), bytes);
    AppendFileBytes(tmp.File("f.bin"), "c");
    EXPECT_EQ(ReadFileBytes(tmp.File("f.bin")), bytes + "c");
    WriteFileBytes(tmp.File("f.bin"), "new");
    EXPECT_EQ(ReadFileBytes(tmp.File("f.bin")), "new");
    // Appending creates the file when it does not exist.
    AppendFileBytes(tmp.File("g.bin"), "g");
    // POSIX rename would replace the target silently, so the existing file has to be guarded by
    // RenameFile itself.
    EXPECT_FALSE(RenameFile(tmp.File("f.bin"), tmp.File("g.bin")));  // the target stays
    EXPECT_EQ(ReadFileBytes(tmp.File("g.bin")), "g");
    EXPECT_TRUE(RenameFile(tmp.File("f.bin"), tmp.File("h.bin")));
    EXPECT_TRUE(DeleteFile(tmp.File("h.bin")));
    EXPECT_FALSE(DeleteFile(tmp.File("h.bin")));
    try {
        ReadFileBytes(tmp.File("h.bin"));
        FAIL();
    } catch (const EInOutError& e) {
        // The message must contain the path, so that a report says which file failed.
        EXPECT_NE(e.Message().find(tmp.File("h.bin")), std::string::npos);
    }
    // Writing does not create missing folders; callers use ForceDirectories first.
    EXPECT_THROW(WriteFileBytes(tmp.File("no/dir/x"), "x"), EInOutError);
}

TEST(Files, AFileIsReplacedWholeAndKeepsItsPermissions)
{
    // Written beside and renamed over: a reader (or a crash) never meets a
    // half-written file; a hard link to the old file keeps the old bytes,
    // which shows the old file was not written over in place.
    TTempFolder tmp;
    const std::string f = tmp.File("conf.ini");
    WriteFileBytes(f, "antigo");
    ASSERT_EQ(::link(f.c_str(), tmp.File("antigo.lnk").c_str()), 0);
    // The replacement is a new file with a mode of its own, so the old mode must be carried over.
    // It is set by hand here so that the check below does not depend on the umask.
    ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
    WriteFileBytes(f, "novo");
    EXPECT_EQ(ReadFileBytes(f), "novo");
    EXPECT_EQ(ReadFileBytes(tmp.File("antigo.lnk")), "antigo");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
    // The two entries are conf.ini and the hard link.
    EXPECT_EQ(ListFolder(tmp.Path()).size(), 2u) << "no temporary file left";

    // A new file gets the mode asked for (the INI files: owner only).
    WriteFileBytes(tmp.File("segredo.ini"), "x", 0600);
    ASSERT_EQ(::stat(tmp.File("segredo.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A process id above the system's largest is no process.
int PidMorto()
{
    int maximo = 4194304;
    // stoi stops at the newline that ends the kernel's file. The number above stays in use when
    // that file is not there.
    if (FileExists("/proc/sys/kernel/pid_max")) maximo = std::stoi(ReadFileBytes("/proc/sys/kernel/pid_max"));
    return maximo + 1;
}

TEST(Files, TheTemporaryNameOfAWriteNamesItsProcess)
{
    // The name must end in ".tmp", a process id, "-" and a second number, with something before
    // the ".tmp"; the result is the id, or 0 when the name does not fit. In "a.tmp.tmp9-1" the
    // last ".tmp" counts. An id of 0 and one too large for an int also give 0.
    const struct {
        const char* name;
        int owner;
    } casos[] = {
        {"AD123.xml.tmp4711-0", 4711},
        {"KIVOSat.ini.tmp12-345", 12},
        {"a.tmp.tmp9-1", 9},
        {"AD123.xml", 0},
        {"AD123.xml.tmp", 0},
        {"AD123.xml.tmp4711", 0},
        {"AD123.xml.tmp4711-", 0},
        {"AD123.xml.tmp-1", 0},
        {"AD123.xml.tmpab-1", 0},
        {"AD123.xml.tmp47 11-1", 0},
        {"AD123.xml.tmp4711-1.xml", 0},
        {"AD123.xml.tmp0-1", 0},
        {".tmp4711-1", 0},
        {"x.tmp99999999999-1", 0},
    };
    for (const auto& c : casos) EXPECT_EQ(WriteTemporaryOwner(c.name), c.owner) << c.name;
}

// A write cut short by a kill leaves its temporary file; it goes once its
// process is gone, but never while the process that made it may still be
// writing it, and nothing of any other name goes.
TEST(Files, TheTemporariesOfAKilledWriteAreRemovedAndNothingElse)
{
    TTempFolder tmp;
    const std::string morto = std::to_string(PidMorto());
    // The parent process and this one are both running, so temporaries bearing their ids must
    // stay.
    const std::string vivo = std::to_string(getppid());
    const std::string meu = std::to_string(getpid());
    ASSERT_TRUE(ForceDirectories(tmp.File("a/b")));
    ASSERT_TRUE(ForceDirectories(tmp.File("fora")));
    const std::vector<std::string> removiveis = {"x.xml.tmp" + morto + "-0", "a/b/y.pdf.tmp" + morto + "-12"};
    // Near misses: finished files, temporaries of live processes, and names with a dead id that
    // lack the second number or have an extension after it.
    const std::vector<std::string> ficam = {
        "x.xml",       "a/b/y.pdf",         "x.xml.tmp" + vivo + "-1",      "a/z.tmp" + meu + "-2",
        "a/y.pdf.tmp", "a/b/y.tmp" + morto, "fora/w.tmp" + morto + "-3.txt"};
    for (const std::string& f : removiveis) WriteFileBytes(tmp.File(f), "meio arquivo");
    for (const std::string& f : ficam) WriteFileBytes(tmp.File(f), "inteiro");
    // A link is neither removed nor followed into another folder.
    TTempFolder outra;
    WriteFileBytes(outra.File("v.tmp" + morto + "-4"), "de outro");
    // The linked folder holds a file that would qualify, so following the link would delete it.
    ASSERT_EQ(::symlink(outra.Path().c_str(), tmp.File("ligada").c_str()), 0);
    // This link's own name fits the pattern with a dead id, yet it must stay because it is a link.
    ASSERT_EQ(::symlink(tmp.File("x.xml").c_str(), tmp.File("l.tmp" + morto + "-5").c_str()), 0);

    // Names come back relative to the folder passed in. Without recursion just the top-level file
    // goes; the next call starts at "a" and so reports "b/...".
    EXPECT_EQ(RemoveOrphanedWriteTemporaries(tmp.Path(), false), std::vector<std::string>{removiveis[0]});
    EXPECT_TRUE(FileExists(tmp.File(removiveis[1]))) << "subfolders only when asked";
    EXPECT_EQ(RemoveOrphanedWriteTemporaries(tmp.File("a"), true),
              std::vector<std::string>{"b/y.pdf.tmp" + morto + "-12"});
    for (const std::string& f : removiveis) EXPECT_FALSE(FileExists(tmp.File(f))) << f;
    // Comparing the contents shows that the files were neither removed nor emptied.
    for (const std::string& f : ficam) EXPECT_EQ(ReadFileBytes(tmp.File(f)), "inteiro") << f;
    // A second, recursive pass from the top finds nothing more, although both links are still
    // there.
    EXPECT_TRUE(RemoveOrphanedWriteTemporaries(tmp.Path(), true).empty());
    EXPECT_TRUE(FileExists(outra.File("v.tmp" + morto + "-4")));
    struct stat st {};
    // lstat looks at the link itself; stat would report on its target.
    EXPECT_EQ(::lstat(tmp.File("l.tmp" + morto + "-5").c_str(), &st), 0);
    EXPECT_TRUE(RemoveOrphanedWriteTemporaries(tmp.File("nao-existe"), true).empty());
}

TEST(Files, PathComponents)
{
    EXPECT_EQ(ExtractFilePath("/a/b.txt"), "/a/");
    EXPECT_EQ(ExtractFilePath("b.txt"), "");
    EXPECT_EQ(ExtractFileName("/a/b.txt"), "b.txt");
    // Just the last dot starts the extension, and a dot in a folder name does not count.
    EXPECT_EQ(ExtractFileExt("/a/b.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ChangeFileExt("x.tar.gz", ".bak"), "x.tar.bak");
    EXPECT_EQ(ChangeFileExt("/a.b/KIVOSat", ".ini"), "/a.b/KIVOSat.ini");
    // An empty extension removes the old one together with its dot.
    EXPECT_EQ(ChangeFileExt("KIVOSat.exe", ""), "KIVOSat");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
    // The root keeps its slash, since without it the path would be empty.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    // The joined path has one slash whether the parts bring two or none.
    EXPECT_EQ(PathCombine("/a/", "/b"), "/a/b");
    EXPECT_EQ(PathCombine("/a", "b"), "/a/b");
    // Adding a slash after an empty folder would turn a relative name into an absolute path.
    EXPECT_EQ(PathCombine("", "b"), "b");
}

TEST(Files, PlainFileNames)
{
    for (const char* ok : {"nota.xml", "a..b", "Ação.txt", ".hidden"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    // A plain name must stay inside the folder it is joined to. The backslash is refused although
    // Linux allows it in names, and the zero byte because system calls would read the name as just
    // "a". Two dots inside a name, as in "a..b", are fine.
    for (const std::string& bad :
         {std::string(""), std::string("."), std::string(".."), std::string("../x"), std::string("a/b"),
          std::string("/etc/passwd"), std::string("a\\b"), std::string("a\0b", 3)})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

TEST(Files, ProgramFolderAndName)
{
    char buf[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    const std::string exe(buf, size_t(n));
    EXPECT_EQ(ProgramPath(), exe);
    EXPECT_EQ(ProgramFolder(), exe.substr(0, exe.rfind('/') + 1));
    // This is the name of the test executable; renaming the build target breaks the check.
    EXPECT_EQ(ProgramName(), "platform_tests");
    // The folder is given without a slash and comes back with one.
    SetProgramFolder("/tmp/kivo");
    SetProgramName("KIVOSat");
    EXPECT_EQ(ProgramFolder(), "/tmp/kivo/");
    EXPECT_EQ(ProgramName(), "KIVOSat");
    // Empty values drop the overrides, so later tests in this process see the real folder and name
    // again.
    SetProgramFolder("");
    SetProgramName("");
    EXPECT_EQ(ProgramFolder(), exe.substr(0, exe.rfind('/') + 1));
    EXPECT_EQ(ProgramName(), "platform_tests");
}

}  // namespace
