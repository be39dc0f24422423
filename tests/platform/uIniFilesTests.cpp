/*
 * The tests write INI files into a temporary folder and read them back through TMemIniFile and
 * TIniFile. TMemIniFile keeps its changes in memory until UpdateFile, while TIniFile puts each
 * write in the file before the call returns. What reached the disk is therefore checked with a
 * second object built on the same path. Text encoding, write failures and the permission bits of
 * the file are checked as well.
 */
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Mixes CRLF and LF endings, blanks around a key and its value, comments, a line with no equals
// sign and a section repeated in another case, so one text exercises the whole parser.
const char* const Sample = "; configuração do terminal\r\n"
                           "[Geral]\r\n"
                           "  Caminho = /opt/kivo  \r\n"
                           "Porta=3050\n"
                           "Ativo=1\n"
                           "Taxa=1,5\n"
                           "Ruim=abc\n"
                           "; Comentado=1\n"
                           "linha sem igual\n"
                           "[geral]\n"
                           "Extra=x\n"
                           "[Vazia] ; sem chaves\n";

TEST(TMemIniFile, ReadsCaseInsensitiveTrimmedValues)
{
    TTempFolder tmp;
    WriteFileBytes(tmp.File("a.ini"), Sample);
    TMemIniFile ini(tmp.File("a.ini"));
    EXPECT_EQ(ini.ReadString("GERAL", "caminho", ""), "/opt/kivo");
    EXPECT_EQ(ini.ReadInteger("Geral", "Porta", 0), 3050);
    // "abc" is no number, so the caller's default of 7 comes back, just as for the missing key on
    // the next line; neither case raises.
    EXPECT_EQ(ini.ReadInteger("Geral", "Ruim", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Geral", "Falta", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Geral", "Ativo", false));
    EXPECT_FALSE(ini.ReadBool("Geral", "Falta", false));
    // The file holds "1,5": the decimal separator in the text is a comma.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Geral", "Taxa", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Geral", "Ruim", 2.5), 2.5);
    EXPECT_EQ(ini.ReadString("Geral", "Comentado", "def"), "def");
    EXPECT_EQ(ini.ReadString("Geral", "Extra", ""), "x");  // a repeated section adds to the first
    EXPECT_TRUE(ini.SectionExists("VAZIA"));
    EXPECT_FALSE(ini.SectionExists("Outra"));
    EXPECT_TRUE(ini.ValueExists("geral", "PORTA"));
    // Sections come in file order under their first spelling, so "[geral]" adds no entry of its
    // own.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Geral", "Vazia"}));
    // Keys keep file order and spelling. The commented line and "linha sem igual" give no key.
    EXPECT_EQ(ini.ReadSection("Geral"),
              (std::vector<std::string>{"Caminho", "Porta", "Ativo", "Taxa", "Ruim", "Extra"}));
}

TEST(TMemIniFile, MissingFileIsEmptyAndWritesWaitForUpdateFile)
{
    TTempFolder tmp;
    const std::string path = tmp.File("novo.ini");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "b", "def"), "def");
    ini.WriteString("Banco", "Caminho", "ação.fdb");
    ini.WriteInteger("Banco", "Porta", 3050);
    ini.WriteBool("Banco", "Local", true);
    EXPECT_EQ(ini.ReadString("banco", "caminho", ""), "ação.fdb");
    // Three writes were made and can be read back, yet no file exists before UpdateFile.
    EXPECT_FALSE(FileExists(path));
    ini.UpdateFile();
    TMemIniFile back(path);
    EXPECT_EQ(back.ReadString("Banco", "Caminho", ""), "ação.fdb");
    EXPECT_EQ(back.ReadInteger("Banco", "Porta", 0), 3050);
    EXPECT_TRUE(back.ReadBool("Banco", "Local", false));
    back.WriteString("BANCO", "caminho", "outro");
    EXPECT_EQ(back.ReadSection("Banco").size(), 3u);  // replaced, not added
    back.DeleteKey("Banco", "Porta");
    EXPECT_FALSE(back.ValueExists("Banco", "Porta"));
    back.EraseSection("banco");
    EXPECT_FALSE(back.SectionExists("Banco"));
}

TEST(TIniFile, EveryWriteGoesToTheFileAtOnce)
{
    TTempFolder tmp;
    const std::string path = tmp.File("kivo.ini");
    TIniFile a(path);
    a.WriteString("Terminal", "Numero", "3");
    EXPECT_TRUE(FileExists(path));
    TIniFile b(path);
    EXPECT_EQ(b.ReadString("Terminal", "Numero", ""), "3");
    // writes through another object are not lost by the next write here
    b.WriteString("Terminal", "Loja", "1");
    a.WriteString("Terminal", "Numero", "4");
    TMemIniFile check(path);
    EXPECT_EQ(check.ReadString("Terminal", "Loja", ""), "1");
    EXPECT_EQ(check.ReadString("Terminal", "Numero", ""), "4");
    a.DeleteKey("Terminal", "Loja");
    // Erasing a section that does not exist must pass without an exception.
    a.EraseSection("Nada");
    EXPECT_FALSE(TMemIniFile(path).ValueExists("Terminal", "Loja"));
    a.EraseSection("terminal");
    EXPECT_FALSE(TMemIniFile(path).SectionExists("Terminal"));
    EXPECT_EQ(ListFolder(tmp.Path()).size(), 1u);  // no temporary file left behind
}

TEST(TIniFile, AnsiFilesAndUnwritableFolders)
{
    TTempFolder tmp;
    // \xE3 is "ã" in the ANSI code page, and followed by a plain letter it is not valid UTF-8. The
    // reader has to notice that and convert the value to UTF-8.
    WriteFileBytes(tmp.File("ansi.ini"), "[Loja]\r\nNome=Padaria S\xE3o Jo\xE3o\r\n");
    TMemIniFile ansi(tmp.File("ansi.ini"));
    EXPECT_EQ(ansi.ReadString("Loja", "Nome", ""), "Padaria São João");
    // The folder "falta" does not exist. Building the object succeeds and the first write raises.
    TIniFile nowhere(tmp.File("falta/pasta.ini"));
    EXPECT_THROW(nowhere.WriteString("A", "b", "c"), EInOutError);
}

TEST(TIniFile, ANewFileIsItsOwnersOnlyAndAnExistingOneKeepsItsMode)
{
    // The program's INI files carry database credentials.
    TTempFolder tmp;
    const std::string novo = tmp.File("KIVOSat.ini");
    TIniFile(novo).WriteString("LOCALDB", "USUARIO", "x");
    struct stat st {};
    ASSERT_EQ(::stat(novo.c_str(), &st), 0);
    // The 0777 mask drops the file type bits that st_mode also carries, leaving read and write for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string existente = tmp.File("outro.ini");
    WriteFileBytes(existente, "[A]\r\nB=1\r\n");
    // Set explicitly so that the result does not depend on the umask. As 0644 differs from the
    // 0600 of a new file, a rewrite that lost the old mode would show here.
    ASSERT_EQ(::chmod(existente.c_str(), 0644), 0);
    TIniFile(existente).WriteString("A", "C", "2");
    ASSERT_EQ(::stat(existente.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(TMemIniFile(existente).ReadString("A", "C", ""), "2");
}

}  // namespace
