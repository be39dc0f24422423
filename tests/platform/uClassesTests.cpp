/*
 * Checks TStringList as a list of lines, as delimited text, as name=value pairs and as a file.
 * Text goes in through one of the setters or a load, and the resulting items, or the text written
 * back from them, are compared. Delimiter and StrictDelimiter are state of the list that steers
 * both reading and writing, so they must be set before the delimited text is used.
 */
#include "platform/uClasses.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Items(const TStringList& l) { return l.Items(); }

TEST(TStringList, TextSplitsAnyLineBreakAndJoinsWithCrLf)
{
    TStringList l;
    l.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(Items(l), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Each item is ended by CR LF, the last one too.
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    // A final line break ends the last line and opens no new one, so it takes a second break to
    // give an empty item.
    l.SetText("a\r\n");
    EXPECT_EQ(l.Count(), 1);
    l.SetText("a\r\n\r\n");
    EXPECT_EQ(Items(l), (std::vector<std::string>{"a", ""}));
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
}

struct DelimitedCase {
    const char* text;
    char delimiter;
    // When true only the delimiter separates items; when false spaces do so as well.
    bool strict;
    std::vector<std::string> items;
};

class DelimitedTextTest : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(DelimitedTextTest, Splits)
{
    const DelimitedCase& c = GetParam();
    TStringList l;
    l.Delimiter = c.delimiter;
    l.StrictDelimiter = c.strict;
    l.SetDelimitedText(c.text);
    EXPECT_EQ(Items(l), c.items) << c.text;
}

// Quotes protect delimiters and spaces, and a doubled quote inside them stands for one. A final
// delimiter adds an empty item, but an empty text gives no items at all. Strict mode keeps the
// spaces of "  x ".
INSTANTIATE_TEST_SUITE_P(Texts, DelimitedTextTest,
                         ::testing::Values(DelimitedCase{"a b,c", ',', false, {"a", "b", "c"}},
                                           DelimitedCase{"a b,c", ',', true, {"a b", "c"}},
                                           DelimitedCase{"\"a,b\",c", ',', false, {"a,b", "c"}},
                                           DelimitedCase{"\"a b\" , c", ',', false, {"a b", "c"}},
                                           DelimitedCase{"a,", ',', true, {"a", ""}},
                                           DelimitedCase{"a,,b", ',', true, {"a", "", "b"}},
                                           DelimitedCase{"a,,b", ',', false, {"a", "", "b"}},
                                           DelimitedCase{"1|Ação|  x ", '|', true, {"1", "Ação", "  x "}},
                                           DelimitedCase{"\"say \"\"hi\"\"\"", ',', false, {"say \"hi\""}},
                                           DelimitedCase{"", ',', true, {}}, DelimitedCase{"  ", ',', false, {}}));

TEST(TStringList, DelimitedTextQuotesWhatWouldNotReadBack)
{
    TStringList l;
    l.Add("a b");
    l.Add("c");
    l.Add("d,e");
    l.Add("f\"g");
    EXPECT_EQ(l.DelimitedText(), "\"a b\",c,\"d,e\",\"f\"\"g\"");
    l.StrictDelimiter = true;
    // In strict mode a space does not separate, so "a b" needs no quotes; the comma and the quote
    // still do.
    EXPECT_EQ(l.DelimitedText(), "a b,c,\"d,e\",\"f\"\"g\"");
    TStringList back;
    back.StrictDelimiter = true;
    back.SetDelimitedText(l.DelimitedText());
    EXPECT_EQ(Items(back), Items(l));
    TStringList one;
    one.Add("");
    // Written as a pair of quotes, because an empty text would read back as no items.
    EXPECT_EQ(one.DelimitedText(), "\"\"");
}

TEST(TStringList, NamesAndValues)
{
    TStringList l;
    l.Add("Nome=João");
    l.Add("CPF=123=4");
    l.Add("sem separador");
    EXPECT_EQ(l.Values("nome"), "João");
    // Only the first = separates, so the value may hold others.
    EXPECT_EQ(l.Values("CPF"), "123=4");
    EXPECT_EQ(l.Values("x"), "");
    EXPECT_EQ(l.Names(0), "Nome");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(1), "123=4");
    EXPECT_EQ(l.IndexOfName("cpf"), 1);
    l.SetValue("nome", "Maria");
    // The whole entry is rewritten, and the name takes the spelling passed in.
    EXPECT_EQ(l[0], "nome=Maria");
    l.SetValue("Novo", "1");
    EXPECT_EQ(l.Count(), 4);
    // Setting an empty value deletes the entry, so "sem separador" moves from index 2 to 1.
    l.SetValue("CPF", "");
    EXPECT_EQ(l.IndexOfName("CPF"), -1);
    EXPECT_EQ(l.IndexOf("SEM SEPARADOR"), 1);
    EXPECT_EQ(l.IndexOf("ausente"), -1);
    EXPECT_THROW(l[9], Exception);
    EXPECT_THROW(l.Delete(-1), Exception);
    EXPECT_THROW(l.Insert(99, "x"), Exception);
    l.Insert(0, "primeiro");
    EXPECT_EQ(l[0], "primeiro");
}

TEST(TStringList, SortIgnoresCase)
{
    TStringList l;
    for (const char* s : {"banana", "Abacate", "caju", "abacaxi"}) l.Add(s);
    l.Sort();
    EXPECT_EQ(Items(l), (std::vector<std::string>{"Abacate", "abacaxi", "banana", "caju"}));
}

TEST(TStringList, FilesInUtf8OrAnsi)
{
    TTempFolder tmp;
    TStringList l;
    l.Add("Ação");
    l.Add("linha 2");
    l.SaveToFile(tmp.File("a.txt"));
    // Saved as UTF-8 with no byte order mark in front.
    EXPECT_EQ(ReadFileBytes(tmp.File("a.txt")), "Ação\r\nlinha 2\r\n");
    TStringList back;
    back.LoadFromFile(tmp.File("a.txt"));
    EXPECT_EQ(Items(back), Items(l));

    // E7 and E3 are ç and ã in the Windows Western code page but do not form valid UTF-8 here, so
    // the loader must take the file as ANSI.
    WriteFileBytes(tmp.File("ansi.txt"), "A\xE7\xE3o\r\n");
    back.LoadFromFile(tmp.File("ansi.txt"));
    EXPECT_EQ(Items(back), (std::vector<std::string>{"Ação"}));
    // The byte order mark must not end up in the first item.
    WriteFileBytes(tmp.File("bom.txt"), "\xEF\xBB\xBFx\n");
    back.LoadFromFile(tmp.File("bom.txt"));
    EXPECT_EQ(Items(back), (std::vector<std::string>{"x"}));
    EXPECT_THROW(back.LoadFromFile(tmp.File("missing.txt")), EInOutError);
    // Saving does not create missing folders.
    EXPECT_THROW(l.SaveToFile(tmp.File("no/such/folder.txt")), EInOutError);
}

}  // namespace
