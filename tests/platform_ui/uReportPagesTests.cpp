// Report pages: sizes, margins, the page that follows its content, page
// breaks, a page per row, and stretching memos that grow their band.

#include "tests/platform_ui/uReportFixture.h"

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;

class ReportPages : public TReportTest {};

// PDF pages are whole points: a size is within one point (0.35 mm) of the
// millimetres asked for.
void expectSize(const TPdfPageSize& s, double w, double h)
{
    EXPECT_NEAR(s.WidthMm, w, 25.4 / 72);
    EXPECT_NEAR(s.HeightMm, h, 25.4 / 72);
}

// A band of exactly 5 mm per row.
const char* kRows = R"(<data dataset="cdsLinhas"><band height="5"><memo>[cdsLinhas.Text]</memo></band></data>)";

// A fixed height holds even when the content is far smaller: three rows take 15 mm of the 4200 mm
// page. Sizes set through Page() replace the template's and apply from the next export on.
TEST_F(ReportPages, SizeAsTheTemplateSaysOrAsTheCallerSetsIt)
{
    TClientDataSet& t = Table("cdsLinhas", {"Text:s"});
    for (const char* s : {"um", "dois", "tres"}) Row(t, {Variant(s)});
    Load(RollTemplate(kRows, R"(<page width="80" height="4200"/>)"));
    auto sizes = PdfPageSizes(Pdf());
    ASSERT_EQ(sizes.size(), 1u);
    expectSize(sizes[0], 80, 4200);

    Report->Page().SetSize(80, 212);
    expectSize(PdfPageSizes(Pdf()).at(0), 80, 212);
    Report->Page().SetA4();
    expectSize(PdfPageSizes(Pdf()).at(0), 210, 297);

    // Margins set by the caller move the text and keep the size.
    Report->Page().MarginTop = 0;
    Report->Page().MarginLeft = 0;
    EXPECT_EQ(PdfLines(Pdf()), (TLines{"um", "dois", "tres"}));
}

// The template is loaded once and only the rows change, so the height has to be worked out anew
// for each export.
TEST_F(ReportPages, PageFollowingItsContentIsAsHighAsWhatPrinted)
{
    TClientDataSet& t = Table("cdsLinhas", {"Text:s"});
    Load(RollTemplate(kRows));  // margins of 2 mm above and below
    for (int rows : {0, 1, 3, 40}) {
        t.EmptyDataSet();
        for (int i = 0; i < rows; ++i) Row(t, {Variant("linha " + IntToStr(i + 1))});
        std::string pdf = Pdf();
        // Margins of 2 + 2 mm plus 5 mm per row: 4 mm for no rows, 9 for one, 19 for three and 204
        // for forty.
        double expected = std::max(4.0 + 5 * rows, 4.0);
        // The prepared height comes from the layout itself, so it is held to a far tighter
        // tolerance than the PDF page, which is rounded to whole points.
        EXPECT_NEAR(Report->PreparedPageHeight(), expected, 1e-6) << rows;
        auto sizes = PdfPageSizes(pdf);
        ASSERT_EQ(sizes.size(), 1u) << rows;
        expectSize(sizes[0], 80, expected);
        EXPECT_EQ(PdfLines(pdf).size(), size_t(rows));
    }
}

// The 1 mm title leaves 35 mm on the first page, exactly 7 rows. The second page has room for 7
// and a rest too small for another, so 17 rows split into 7, 7 and 3, and the summary follows on
// the third page.
TEST_F(ReportPages, BandsThatDoNotFitGoOnTheNextPageOnce)
{
    TClientDataSet& t = Table("cdsLinhas", {"Text:s"});
    TLines expected;
    for (int i = 1; i <= 17; ++i) {
        Row(t, {Variant("linha " + IntToStr(i))});
        expected.push_back("linha " + IntToStr(i));
    }
    // 40 mm with 2 mm margins: 36 mm hold 7 rows of 5 mm.
    Load(RollTemplate(std::string(R"(<title height="1"/>)") + kRows + R"(<summary><memo>fim</memo></summary>)",
                      R"(<page width="80" height="40" margin-top="2" margin-bottom="2"/>)"));
    // Prepare lays the report out without writing a file and returns the number of pages.
    EXPECT_EQ(Report->Prepare(), 3);
    std::string pdf = Pdf();
    auto sizes = PdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& s : sizes) expectSize(s, 80, 40);
    EXPECT_EQ(PdfLines(pdf, 1), (TLines(expected.begin(), expected.begin() + 7)));
    EXPECT_EQ(PdfLines(pdf, 2), (TLines(expected.begin() + 7, expected.begin() + 14)));
    // Added only now, after the first two pages are compared, so that the range up to the end
    // covers the last three rows and the summary.
    expected.push_back("fim");
    EXPECT_EQ(PdfLines(pdf, 3), (TLines(expected.begin() + 14, expected.end())));
}

// Each row starts a page although several labels' worth of text is short. The third row has no
// client, and its empty memo yields no line, which leaves two lines on that page.
TEST_F(ReportPages, LabelsPrintAPageForEachRow)
{
    TClientDataSet& t = Table("cdsEtiqueta", {"numero:i", "descricao:s", "cliente:s"});
    Row(t, {Variant(1234), Variant("CAFÉ TORRADO 500G"), Variant("JOSÉ DA SILVA")});
    Row(t, {Variant(1234), Variant("AÇÚCAR REFINADO"), Variant("JOSÉ DA SILVA")});
    Row(t, {Variant(1234), Variant("LEITE INTEGRAL"), Variant("")});
    Load(RollTemplate(R"(
      <data dataset="cdsEtiqueta" page-per-row="true">
        <band font-family="Arial" font-size="16">
          <memo bold="true">[cdsEtiqueta.numero]</memo>
          <memo top="7">[cdsEtiqueta.cliente]</memo>
          <memo top="14" stretch="true">[cdsEtiqueta.descricao]</memo>
        </band>
      </data>)"));
    // RollTemplate gives a page that follows its content; setting a size here makes every label 40
    // mm high whatever it holds.
    Report->Page().SetSize(100, 40);
    Report->Page().MarginTop = Report->Page().MarginBottom = Report->Page().MarginLeft = 3;
    Report->Page().MarginRight = 5;
    std::string pdf = PdfKept("report-labels");
    auto sizes = PdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& s : sizes) expectSize(s, 100, 40);
    EXPECT_EQ(PdfLines(pdf, 1), (TLines{"1234", "JOSÉ DA SILVA", "CAFÉ TORRADO 500G"}));
    EXPECT_EQ(PdfLines(pdf, 2), (TLines{"1234", "JOSÉ DA SILVA", "AÇÚCAR REFINADO"}));
    EXPECT_EQ(PdfLines(pdf, 3), (TLines{"1234", "LEITE INTEGRAL"}));
}

// The band is printed first with an empty text, to learn its natural height, and then with a long
// one, to see it grow. The memo beside the heading lies above the stretching one and must stay on
// the heading's line.
TEST_F(ReportPages, StretchingMemoWrapsGrowsItsBandAndPushesWhatIsBelow)
{
    Vars = {{"obs", Variant("")}};
    Load(RollTemplate(R"(
      <band>
        <memo width="40">OBSERVAÇÕES</memo>
        <memo left="45" width="31" align="right">lado</memo>
        <memo top="4" width="40" stretch="true">[obs]</memo>
        <line top="8"/>
        <memo top="9">abaixo</memo>
      </band>
      <band><memo>depois</memo></band>)"));
    std::string pdf = Pdf();
    // Kept before the next export, which replaces the prepared height.
    double shortHeight = Report->PreparedPageHeight();
    EXPECT_EQ(PdfLines(pdf), (TLines{"OBSERVAÇÕES lado", "abaixo", "depois"}));

    // Courier 8 holds about 23 characters in 40 mm: the text takes four
    // lines, broken at blanks, and everything below moves down with it.
    Vars["obs"] = Variant("Trocas somente com a nota fiscal em até sete dias corridos após a compra");
    pdf = PdfKept("report-stretch");
    TLines lines = PdfLines(pdf);
    // At least three wrapped lines between the heading and the two closing ones. This also keeps
    // the index arithmetic below from running past the start.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.front(), "OBSERVAÇÕES lado");
    EXPECT_EQ(lines[lines.size() - 2], "abaixo");
    EXPECT_EQ(lines.back(), "depois");
    std::string joined;
    // Skips the heading and the last two lines. Joining the rest with blanks must give the
    // original text back, which shows that no word was lost, repeated or cut.
    for (size_t i = 1; i + 2 < lines.size(); ++i) joined += (joined.empty() ? "" : " ") + lines[i];
    EXPECT_EQ(joined, "Trocas somente com a nota fiscal em até sete dias corridos após a compra");
    EXPECT_GE(lines.size() - 3, 3u);
    // At least two further lines of about 3 mm each beyond the height with the empty text.
    EXPECT_GT(Report->PreparedPageHeight(), shortHeight + 2 * 3);

    // A word longer than the line is broken inside it.
    Vars["obs"] = Variant(std::string(60, 'X'));
    // Sixty characters at about 23 to a line need at least three pieces. No other line starts with
    // X, so the pieces can be picked out by their first letter and put together again.
    lines = PdfLines(Pdf());
    std::string xs;
    for (const auto& l : lines)
        if (l[0] == 'X') xs += l;
    EXPECT_EQ(xs, std::string(60, 'X'));
}

// The same three lines of text give one line in a memo with neither height nor stretch, two in 7
// mm and all three when stretching. Without wrapping, a text runs past its 10 mm width in one
// uncut line.
TEST_F(ReportPages, MemoThatDoesNotStretchShowsTheLinesThatFit)
{
    Vars = {{"texto", Variant("primeira linha\nsegunda linha\nterceira linha")}};
    Load(RollTemplate(R"(
      <band><memo>[texto]</memo></band>
      <band><memo height="7">[texto]</memo></band>
      <band><memo stretch="true">[texto]</memo></band>
      <band><memo wrap="false" width="10">texto longo que passa da largura</memo></band>)"));
    EXPECT_EQ(PdfLines(Pdf()), (TLines{"primeira linha", "primeira linha", "segunda linha", "primeira linha",
                                       "segunda linha", "terceira linha", "texto longo que passa da largura"}));
}

TEST_F(ReportPages, WindowsFamiliesPrintWithTheDejaVuFontsWhateverElseIsInstalled)
{
    // A terminal whose printer driver brought metric clones of the Windows
    // fonts still fits and breaks a roll's lines as every other terminal.
    Vars = {{"texto", Variant("primeira linha\nsegunda linha\nterceira linha")},
            {"longo", Variant("Trocas somente com a nota fiscal em até sete dias corridos após a compra")}};
    // Writes the whole template itself because RollTemplate fixes the font family, the one thing
    // that varies here.
    auto imprimir = [&](const std::string& familia) {
        Load(R"(<?xml version="1.0" encoding="UTF-8"?>
<report font-family=")" +
             familia + R"(" font-size="8">
<page width="80" height="auto" margin-left="2" margin-right="2" margin-top="2" margin-bottom="2"/>
<band><memo height="7">[texto]</memo></band>
<band><memo width="40" stretch="true">[longo]</memo></band>
</report>
)");
        return PdfLines(Pdf());
    };
    // The DejaVu result is the reference. Width decides where the long text breaks and line height
    // decides how many lines fit in 7 mm, so a family drawn with another font can show up as
    // different lines.
    const TLines mono = imprimir("DejaVu Sans Mono");
    ASSERT_GE(mono.size(), 4u);
    EXPECT_EQ(TLines(mono.begin(), mono.begin() + 2), (TLines{"primeira linha", "segunda linha"}));
    // The second spelling checks that family names match without regard to case.
    for (const char* f : {"Courier New", "courier new", "Courier", "Lucida Console"}) EXPECT_EQ(imprimir(f), mono) << f;
    const TLines sans = imprimir("DejaVu Sans");
    for (const char* f : {"Arial", "Tahoma", "Helvetica", "Segoe UI"}) EXPECT_EQ(imprimir(f), sans) << f;
    EXPECT_EQ(imprimir("Times New Roman"), imprimir("DejaVu Serif"));
}

// Positions are measured in millimetres from the paper's edge, while a memo's left counts from the
// margin.
TEST_F(ReportPages, AlignmentPutsTextLeftCentredOrRightInsideTheMargins)
{
    Load(RollTemplate(R"(
      <band><memo align="left">Esquerda</memo></band>
      <band><memo align="center">Centro</memo></band>
      <band><memo align="right">Direita</memo></band>
      <band><memo left="40" width="20" align="right">R$</memo></band>)",
                      R"(<page width="80" height="auto" margin-left="5" margin-right="3"/>)"));
    auto found = PdfWords(Pdf());
    ASSERT_EQ(found.size(), 4u);
    std::vector<TPdfWord> words;
    // Puts the words into the order of the template, so the checks below do not depend on the
    // order in which the PDF tools list them.
    for (const char* text : {"Esquerda", "Centro", "Direita", "R$"})
        for (const auto& w : found)
            if (w.Text == text) words.push_back(w);
    ASSERT_EQ(words.size(), 4u);
    const double tolerance = 0.3;
    EXPECT_NEAR(words[0].Left, 5, tolerance);
    // The margins leave 80 - 5 - 3 = 72 mm, so the centre lies at 5 + 36 = 41 mm from the edge.
    EXPECT_NEAR((words[1].Left + words[1].Right) / 2, 5 + 72.0 / 2, tolerance);
    EXPECT_NEAR(words[2].Right, 80 - 3, tolerance);
    // The memo ends at 5 + 40 + 20 = 65 mm, so its text aligns to its own right side and not to
    // the margin at 77 mm.
    EXPECT_NEAR(words[3].Right, 5 + 40 + 20, tolerance);
    EXPECT_LT(words[0].Top, words[1].Top);
    EXPECT_LT(words[1].Top, words[2].Top);
    EXPECT_LT(words[2].Top, words[3].Top);
}

}  // namespace
