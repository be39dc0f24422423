// Logs, text files, INI reading, file listing and console capture.

#include "platform/uClasses.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"

#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The program's folder points at a fresh folder, with a fixed clock.
class LogTest : public ::testing::Test {
protected:
    // Folder, name and clock are set through free functions, not on an object, so every test
    // starts by pinning them. The clock carries 45 milliseconds to tell apart a stamp that shows
    // them from one that does not.
    void SetUp() override
    {
        SetProgramFolder(FTemp.Path());
        SetProgramName("KIVOSatTeste");
        SetPlatformClock(EncodeDateTime(2026, 3, 3, 10, 20, 30, 45));
    }
    // Clears the same three settings, so the fixed clock and folder do not reach tests that run
    // later in the same process.
    void TearDown() override
    {
        SetPlatformClock(std::nullopt);
        SetProgramName("");
        SetProgramFolder("");
    }
    // The name must follow the program name given in SetUp, because the log is looked up as that
    // name plus ".Log".
    std::string LogPath() const { return FTemp.File("KIVOSatTeste.Log"); }
    std::string DebugPath() const { return FTemp.File("Debug.txt"); }
    TTempFolder FTemp;
};

// The presence of the file is the switch: both writers leave the folder alone until someone
// creates the file by hand.
TEST_F(LogTest, NothingIsWrittenNorCreatedWithoutTheFile)
{
    GravaLogTXT("erro ignorado");
    DebugTXT("Inicio Venda");
    EXPECT_FALSE(FileExists(LogPath()));
    EXPECT_FALSE(FileExists(DebugPath()));
}

TEST_F(LogTest, ExistingFilesGetOneLinePerCall)
{
    // An empty file is enough to switch the log on. The debug file starts with a line, to show
    // that old content is kept.
    WriteFileBytes(LogPath(), "");
    WriteFileBytes(DebugPath(), "anterior\n");
    GravaLogTXT("Falha na impressora: ação");
    GravaLogTXT("segunda");
    DebugTXT("Inicio FinalizarVenda");
    // The log stamp stops at seconds, while the debug stamp adds milliseconds padded to three
    // digits: 45 becomes 045.
    EXPECT_EQ(ReadFileBytes(LogPath()), "[03/03/2026 - 10:20:30]: Falha na impressora: ação\n"
                                        "[03/03/2026 - 10:20:30]: segunda\n");
    EXPECT_EQ(ReadFileBytes(DebugPath()), "anterior\n[03/03/2026 - 10:20:30:045]: Inicio FinalizarVenda\n");
}

TEST_F(LogTest, DeletingTheFileSwitchesTheLogOff)
{
    WriteFileBytes(DebugPath(), "");
    DebugTXT("um");
    // Asserted, because the last check would mean nothing if the file were still there. The second
    // DebugTXT must look for the file again and not recreate it.
    ASSERT_TRUE(DeleteFile(DebugPath()));
    DebugTXT("dois");
    EXPECT_FALSE(FileExists(DebugPath()));
}

TEST_F(LogTest, UnwritableFileRaisesOnlyForTheDebugTrace)
{
    // A folder in place of the file cannot be opened for writing, even by root.
    fs::create_directory(LogPath());
    fs::create_directory(DebugPath());
    EXPECT_NO_THROW(GravaLogTXT("engolido"));
    EXPECT_THROW(DebugTXT("propagado"), EInOutError);
}

TEST_F(LogTest, CriaTxtCreatesAndAppendsAndSwallowsErrors)
{
    TFuncoesUteis f;
    const std::string path = FTemp.File("saida.txt");
    // Unlike the two logs, CriaTxt creates its file on the first call. It does not create missing
    // parent folders, and that failure stays silent.
    f.CriaTxt(path, "linha 1");
    f.CriaTxt(path, "linha 2");
    EXPECT_EQ(ReadFileBytes(path), "linha 1\nlinha 2\n");
    EXPECT_NO_THROW(f.CriaTxt(FTemp.File("nao/existe/saida.txt"), "x"));
    EXPECT_FALSE(FileExists(FTemp.File("nao/existe/saida.txt")));
}

TEST_F(LogTest, CriaLogWritesToTheCurrentFolder)
{
    // CriaLog writes to the working folder, which belongs to the whole process, so the old one is
    // put back before the checks.
    const fs::path before = fs::current_path();
    fs::current_path(FTemp.Path());
    TFuncoesUteis f;
    f.CriaLog("abriu o caixa");
    fs::current_path(before);
    // The file name uses the program name in upper case, and the stamp has no brackets, unlike
    // that of GravaLogTXT.
    EXPECT_EQ(ReadFileBytes(FTemp.File("KIVOSATTESTE.Log")), "03/03/2026 10:20:30 -> abriu o caixa\n");
    EXPECT_EQ(f.getSystem_Name(), "KIVOSATTESTE");
}

TEST(GetIniTest, ReadsValueOrDefault)
{
    TTempFolder temp;
    const std::string ini = temp.File("KIVOSat.ini");
    WriteFileBytes(ini, "[Banco]\nHost=servidor\n");
    TFuncoesUteis f;
    // Section and key match in any letter case. A missing key and a missing file both give the
    // default.
    EXPECT_EQ(f.GetIni("BANCO", "host", "x", ini), "servidor");
    EXPECT_EQ(f.GetIni("Banco", "Porta", "3050", ini), "3050");
    EXPECT_EQ(f.GetIni("Banco", "Host", "padrao", temp.File("faltando.ini")), "padrao");
}

// ---------------------------------------------------------- ListarArquivos

class ListarArquivosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The plain concatenation relies on FTemp.Path() ending with a separator.
        for (const char* d : {"sub", "sub/deeper", "pasta.ext", "vazia"}) fs::create_directories(FTemp.Path() + d);
        for (const char* f : {"a.txt", "b.xml", "sub/c.txt", "sub/deeper/d.TXT", "pasta.ext/e.txt"})
            WriteFileBytes(FTemp.Path() + f, "x");
    }
    // Puts one entry in the list beforehand, checks that it survives in front, then removes it.
    // The rest is sorted, so tests do not depend on the order in which the folder is read.
    std::vector<std::string> List(const std::string& folder, bool withFolder, bool recursive)
    {
        TStringList list;
        list.Add("ja estava");
        ListarArquivos(folder, "*.txt", list, withFolder, recursive);
        std::vector<std::string> v(list.begin(), list.end());
        EXPECT_EQ(v.front(), "ja estava");  // the list is appended to
        v.erase(v.begin());
        std::sort(v.begin(), v.end());
        return v;
    }
    TTempFolder FTemp;
};

TEST_F(ListarArquivosTest, FolderOnly)
{
    EXPECT_EQ(List(FTemp.Path(), false, false), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(List(FTemp.Path(), true, false), (std::vector<std::string>{FTemp.Path() + "a.txt"}));
}

TEST_F(ListarArquivosTest, RecursiveSkipsFoldersWithAnExtension)
{
    const std::string root = FTemp.Path();
    // pasta.ext/e.txt fits the mask but is left out, because a folder with a dot in its name is
    // not entered. d.TXT shows that the mask ignores letter case.
    const std::vector<std::string> expected = {root + "a.txt", root + "sub/c.txt", root + "sub/deeper/d.TXT"};
    EXPECT_EQ(List(root, true, true), expected);
    // The separator is added when missing.
    EXPECT_EQ(List(ExcludeTrailingPathDelimiter(root), true, true), expected);
    EXPECT_EQ(List(root, false, true), (std::vector<std::string>{"a.txt", "c.txt", "d.TXT"}));
}

TEST_F(ListarArquivosTest, LinkBackToAFolderAboveEndsTheWalk)
{
    const std::string root = FTemp.Path();
    // The link target is relative to the link's own folder, so volta leads back to sub. Following
    // it would list c.txt and d.TXT again, under longer paths.
    fs::create_directory_symlink("..", root + "sub/deeper/volta");
    const std::vector<std::string> expected = {root + "a.txt", root + "sub/c.txt", root + "sub/deeper/d.TXT"};
    EXPECT_EQ(List(root, true, true), expected);
}

TEST_F(ListarArquivosTest, MissingFolderAddsNothing)
{
    EXPECT_TRUE(List(FTemp.Path() + "nao_existe", true, true).empty());
}

// ------------------------------------------------------------ GetDosOutput

TEST(GetDosOutputTest, CapturesStandardOutputAndError)
{
    // Each text is searched for separately, since the order in which the two streams arrive is not
    // part of the check.
    const std::string out = GetDosOutput(std::vector<std::string>{"/bin/sh", "-c", "echo saida; echo erro >&2"}, "");
    EXPECT_NE(out.find("saida\n"), std::string::npos) << out;
    EXPECT_NE(out.find("erro\n"), std::string::npos) << out;
}

TEST(GetDosOutputTest, RunsInTheWorkingFolderAndConvertsTheCodePage)
{
    TTempFolder temp;
    const std::string out = GetDosOutput(std::vector<std::string>{"pwd"}, temp.Path());
    // canonical resolves links in the temporary path, as pwd may print the resolved one. Trim
    // drops the final line break.
    EXPECT_EQ(fs::path(Trim(out)), fs::canonical(temp.Path()));
    // Windows-1252 "ção" from the child arrives as UTF-8.
    EXPECT_EQ(GetDosOutput(std::vector<std::string>{"printf", "\\347\\343o"}, ""), "ção");
}

TEST(GetDosOutputTest, CommandLineIsNotInterpretedByAShell)
{
    TTempFolder temp;
    const std::string marker = temp.File("invadido");
    // The line is only split into arguments, so the semicolon, $HOME and the backquotes reach echo
    // as plain text and touch never runs.
    const std::string out = GetDosOutput("echo ola; touch " + marker + " $HOME `id`", temp.Path());
    EXPECT_EQ(out, "ola; touch " + marker + " $HOME `id`\n");
    EXPECT_FALSE(FileExists(marker));
    // The splitter removes the quotes and passes one argument. The shell named here then splits it
    // again, which reduces the two blanks to one.
    EXPECT_EQ(GetDosOutput("/bin/sh -c \"echo a  b\"", ""), "a b\n");
}

TEST(GetDosOutputTest, SplitCommandLine)
{
    using V = std::vector<std::string>;
    // Blanks and tabs separate arguments. Quotes group text and are dropped, even in the middle of
    // a word, and an empty pair gives an empty argument. Backslashes stay literal, so Windows
    // paths survive.
    const std::vector<std::pair<std::string, V>> cases = {
        {"prog", {"prog"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        {"\"/opt/Meu Programa/comissao\" -x \"a b\"", {"/opt/Meu Programa/comissao", "-x", "a b"}},
        {"prog \"\" fim", {"prog", "", "fim"}},
        {"prog ab\"c d\"e", {"prog", "abc de"}},
        {"prog C:\\pasta\\x.txt", {"prog", "C:\\pasta\\x.txt"}},
        {"", {}},
    };
    for (const auto& [line, argv] : cases) EXPECT_EQ(SplitCommandLine(line), argv) << line;
}

TEST(GetDosOutputTest, ProgramThatCannotStartRaises)
{
    EXPECT_THROW(GetDosOutput(std::vector<std::string>{"/nao/existe/comissao"}, ""), Exception);
    // Empty and blank lines split into no arguments, so there is no program to start.
    EXPECT_THROW(GetDosOutput("", ""), Exception);
    EXPECT_THROW(GetDosOutput("   ", ""), Exception);
}

TEST(GetDosOutputTest, TimeLimitEndsTheProgramAndKeepsItsOutput)
{
    // exec replaces the shell with sleep, so no second process is left holding the output open
    // after the limit. The limit of 300 ms is far below the 30 seconds of sleep.
    const std::string out = GetDosOutput(std::vector<std::string>{"/bin/sh", "-c", "echo cedo; exec sleep 30"}, "", 0,
                                         std::chrono::milliseconds(300));
    EXPECT_EQ(out, "cedo\n");
}

}  // namespace
