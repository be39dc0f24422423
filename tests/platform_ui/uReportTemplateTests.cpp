// Reading report templates: what the format holds, and the errors for a
// template that is missing or does not read, each naming the template.

#include "platform/uFiles.h"
#include "platform/ui/uReportTemplate.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::string report(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n" + body + "\n</report>\n";
}

TEST(ReportTemplate, ReadsPageBandsObjectsAndInheritedFonts)
{
    // The elements are written out of order on purpose, with the summary first and the title after
    // a band, so that sorting by role is what fills Titles, Body and Summaries. Each measure uses
    // a different unit to exercise the conversions.
    TReportTemplate t = ReadReportTemplate(R"(<report font-family="Courier New" font-size="8px" bold="true">
  <summary><memo>fim</memo></summary>
  <page paper="A4" margin-left="10" margin-top="5pt" margin-right="96px" margin-bottom="1mm"/>
  <band height="6" font-size="10" condition="[a] = 1"><memo italic="true" width="30" align="right"
        stretch="true" number-format="###,##0.00" date-format="dd/mm/yyyy">Valor [a]</memo></band>
  <title><line top="2" thickness="0.5"/><barcode value="[b]" module="0.3" height="8" align="center"/></title>
  <data dataset="cdsItens" page-per-row="true">
    <band><qrcode value="[q]" level="L" module="4px" quiet-zone="0" size="100px"/></band>
    <band><image src="logo.png" width="20"/></band>
  </data>
</report>)",
                                           "relTudo");
    EXPECT_EQ(t.Name, "relTudo");
    EXPECT_DOUBLE_EQ(t.Page.Width, 210);
    EXPECT_DOUBLE_EQ(t.Page.Height, 297);
    EXPECT_FALSE(t.Page.AutoHeight);
    EXPECT_DOUBLE_EQ(t.Page.MarginLeft, 10);
    // A point is 1/72 inch and a pixel 1/96 inch: 5pt becomes 1.764 mm and the 96px of the right
    // margin exactly 25.4 mm. A number without a unit is already in millimetres.
    EXPECT_NEAR(t.Page.MarginTop, 5 * 25.4 / 72, 1e-9);
    EXPECT_NEAR(t.Page.MarginRight, 25.4, 1e-9);
    EXPECT_DOUBLE_EQ(t.Page.MarginBottom, 1);

    // Titles first and summaries last, whatever the order written.
    ASSERT_EQ(t.Titles.size(), 1u);
    ASSERT_EQ(t.Summaries.size(), 1u);
    // The loose band becomes a body section of its own with IsData false, so body sections keep
    // their written order whether or not a dataset drives them.
    ASSERT_EQ(t.Body.size(), 2u);
    EXPECT_FALSE(t.Body[0].IsData);
    EXPECT_TRUE(t.Body[1].IsData);
    EXPECT_EQ(t.Body[1].DataSet, "cdsItens");
    EXPECT_TRUE(t.Body[1].PagePerRow);
    ASSERT_EQ(t.Body[1].Bands.size(), 2u);

    const TReportBand& band = t.Body[0].Bands[0];
    EXPECT_EQ(*band.Height, 6);
    EXPECT_FALSE(band.Condition.Empty());
    const TReportObject& memo = band.Objects.at(0);
    EXPECT_EQ(memo.Kind, TReportObject::okMemo);
    // Fonts are inherited attribute by attribute: the band replaces only the size, and the memo
    // adds only the italic, so the family and the bold still come from the report element.
    EXPECT_EQ(memo.Font.Family, "Courier New");
    EXPECT_DOUBLE_EQ(memo.Font.Size, 10);  // the band's
    EXPECT_TRUE(memo.Font.Bold);           // the report's
    EXPECT_TRUE(memo.Font.Italic);         // its own
    EXPECT_EQ(memo.Align, TReportAlign::Right);
    EXPECT_TRUE(memo.Stretch);
    EXPECT_EQ(memo.NumberFormat, "###,##0.00");
    EXPECT_EQ(memo.DateFormat, "dd/mm/yyyy");
    EXPECT_EQ(*memo.Width, 30);
    // An attribute left out stays an empty optional, which is different from a height of 0.
    EXPECT_FALSE(memo.Height.has_value());
    // The literal "Valor " is not counted as a term; the first entry is already the bracketed
    // name.
    EXPECT_EQ(memo.Text.Terms().at(0).Name, "a");
    // Font sizes are kept in points, so 8px is 8 * 72 / 96 = 6. The summary sets no size and takes
    // the report's.
    EXPECT_DOUBLE_EQ(t.Summaries[0].Objects[0].Font.Size, 6);  // 8 px

    const auto& title = t.Titles[0].Objects;
    EXPECT_EQ(title[0].Kind, TReportObject::okLine);
    EXPECT_DOUBLE_EQ(title[0].Thickness, 0.5);
    EXPECT_EQ(title[1].Kind, TReportObject::okBarcode);
    EXPECT_DOUBLE_EQ(title[1].Module, 0.3);
    EXPECT_EQ(title[1].Align, TReportAlign::Center);

    const TReportObject& qr = t.Body[1].Bands[0].Objects[0];
    EXPECT_EQ(qr.Kind, TReportObject::okQRCode);
    EXPECT_EQ(qr.Level, 'L');
    EXPECT_EQ(qr.QuietZone, 0);
    EXPECT_NEAR(qr.Module, 4 * 25.4 / 96, 1e-9);
    // The template gives both a module and a size, and the reader keeps both without choosing
    // between them.
    EXPECT_NEAR(*qr.Size, 100 * 25.4 / 96, 1e-9);
    EXPECT_EQ(t.Body[1].Bands[1].Objects[0].Kind, TReportObject::okImage);
}

TEST(ReportTemplate, KeepsMemoTextsAsWritten)
{
    TReportTemplate t = ReadReportTemplate(
        report(
            "<band><memo>  #|COD|DESC |QTD &amp; &lt;x&gt;&#10;2ª linha</memo><memo><![CDATA[a < b]]></memo></band>"),
        "r");
    // Resolves any term to an empty value. The two texts contain no brackets, so what Expand
    // returns is the literal text alone.
    struct TNone : IReportValueSource {
        TReportValue Resolve(const TReportTerm&) override { return {}; }
    } none;
    // Leading blanks survive, entities are decoded and &#10; becomes a real line break. Trimming
    // would shift fixed-column text such as this one.
    EXPECT_EQ(t.Body[0].Bands[0].Objects[0].Text.Expand(none), "  #|COD|DESC |QTD & <x>\n2ª linha");
    EXPECT_EQ(t.Body[0].Bands[0].Objects[1].Text.Expand(none), "a < b");
}

TEST(ReportTemplate, PageFollowsContentWithHeightAuto)
{
    TReportTemplate t = ReadReportTemplate(report(R"(<page width="80" height="auto"/>)"), "r");
    EXPECT_TRUE(t.Page.AutoHeight);
    EXPECT_DOUBLE_EQ(t.Page.Width, 80);
    // A fixed height far beyond a paper sheet is still accepted, and AutoHeight is false again
    // because t is replaced by a new template.
    t = ReadReportTemplate(report(R"(<page width="80" height="4200"/>)"), "r");
    EXPECT_FALSE(t.Page.AutoHeight);
    EXPECT_DOUBLE_EQ(t.Page.Height, 4200);
}

TEST(ReportTemplate, ErrorsNameTheTemplateAndTheLine)
{
    struct TCase {
        const char* Xml;
        const char* Expected;
    };
    // Expected is only a fragment of the message, so a row pins what matters to it: the line, the
    // quoted attribute, or the rule broken. The margins row fails because 6 + 6 = 12 mm exceeds
    // the width of 10. The condition row fails because the comparison has no right-hand side.
    const TCase cases[] = {
        {"<report><band>", "Modelo de relatório relX inválido (linha 1): "},
        {"", "Modelo de relatório relX inválido"},
        {"<relatorio/>", "Modelo de relatório relX inválido (linha 1): o elemento raiz deve ser <report>"},
        {"<report>\n<band>\n<memmo/>\n</band></report>", "(linha 3): elemento desconhecido <memmo>"},
        {"<report>\n<page widht=\"80\"/></report>", "(linha 2): atributo desconhecido 'widht' em <page>"},
        {"<report><page width=\"80mmm\"/></report>", "atributo width=\"80mmm\" não é uma medida"},
        {"<report><page width=\"-5\"/></report>", "não é uma medida"},
        {"<report><page width=\"10\" margin-left=\"6\" margin-right=\"6\"/></report>", "as margens não deixam espaço"},
        {"<report><page paper=\"A3\"/></report>", "o único papel é A4"},
        {"<report>\n\n<band condition=\"[a] &lt;&gt;\"/></report>", "(linha 3): condição inválida \"[a] <>\""},
        {"<report><band><memo>Total [vCFe</memo></band></report>", "'[' sem ']'"},
        {"<report><band><memo stretch=\"sim\"/></band></report>", "stretch=\"sim\": use true ou false"},
        {"<report><band><memo align=\"middle\"/></band></report>", "align=\"middle\""},
        {"<report><band><memo><b/></memo></band></report>", "<b> dentro de <memo>"},
        {"<report><band>solto</band></report>", "texto fora de um <memo>"},
        {"<report><data/></report>", "<data> sem dataset"},
        {"<report><data dataset=\"t\"><memo/></data></report>", "<data> contém apenas <band>"},
        {"<report><band><qrcode value=\"x\" level=\"X\"/></band></report>", "level=\"X\""},
        {"<report><band><qrcode value=\"x\" quiet-zone=\"-1\"/></band></report>", "quiet-zone"},
        {"<report><band><qrcode/></band></report>", "<qrcode> sem value"},
        {"<report><band><barcode value=\"1\" type=\"ean13\"/></band></report>", "o único tipo é code128c"},
        {"<report><band><barcode value=\"1\" module=\"0\"/></band></report>", "module deve ser maior que zero"},
        {"<report><band><image/></band></report>", "<image> sem src"},
        {"<report><page/><page/></report>", "mais de um <page>"},
        // Entities of a DTD never expand: a template has no DTD at all.
        {"<!DOCTYPE report [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><report><band><memo>&e;</memo></band></report>",
         "o modelo não pode ter DOCTYPE"},
    };
    for (const auto& c : cases) {
        std::string m = MessageOf([&] { ReadReportTemplate(c.Xml, "relX"); });
        EXPECT_NE(m.find(c.Expected), std::string::npos) << c.Xml << "\n -> " << m;
        // Many of the fragments leave the template name out, so it is checked separately for every
        // row.
        EXPECT_NE(m.find("relX"), std::string::npos) << m;
    }
}

// The templates installed with the program are found beside it (or in
// the shared-data folder of an installed one) before the installation's
// folder; a template found nowhere names every file looked for.
TEST(ReportTemplate, TemplatesAreLookedForBesideTheProgramThenInTheInstallationFolder)
{
    TTempFolder temp;
    // The shared-data folder is reached from the program's own: with the executable in usr/bin/,
    // the search adds usr/share/kivosat/ beside it.
    const std::string bin = temp.Path() + "usr/bin/", share = temp.Path() + "usr/share/kivosat/",
                      loja = temp.Path() + "loja/";
    for (const std::string& f : {bin, share, loja}) ForceDirectories(f);
    SetExecutableFolder(bin);
    SetProgramFolder(loja);
    const std::vector<std::string> pastas = ProgramFileFolders();
    EXPECT_EQ(pastas, (std::vector<std::string>{bin, share, loja}));

    const char* kModelo = "<report><band><memo>ok</memo></band></report>";
    // onde lists the folders that receive a copy of the template, and achado is the folder whose
    // copy must win.
    struct TCaso {
        std::vector<std::string> onde;
        std::string achado;
    } casos[] = {
        {{bin, share, loja}, bin},
        {{share, loja}, share},
        {{loja}, loja},
    };
    for (const TCaso& c : casos) {
        // The rows share the same folders, so the copies of the previous row go first; otherwise
        // the one left in bin would win in the second row too.
        for (const std::string& f : {bin, share, loja}) DeleteFile(f + "frxRelExtratoSat.xml");
        for (const std::string& f : c.onde) WriteFileBytes(f + "frxRelExtratoSat.xml", kModelo);
        EXPECT_EQ(FindReportTemplateFile(pastas, "frxRelExtratoSat"), c.achado + "frxRelExtratoSat.xml");
    }
    // This template was never written, so the message lists the three candidates in search order,
    // separated by commas.
    EXPECT_EQ(MessageOf([&] { FindReportTemplateFile(pastas, "frxRelCancelamento"); }),
              "Modelo de relatório frxRelCancelamento não encontrado: " + bin + "frxRelCancelamento.xml, " + share +
                  "frxRelCancelamento.xml, " + loja + "frxRelCancelamento.xml");

    // Run from its own folder, the program looks there once; a program
    // outside a "bin" folder has no shared-data folder.
    SetProgramFolder("");
    EXPECT_EQ(ProgramFileFolders(), (std::vector<std::string>{bin, share}));
    SetExecutableFolder(loja);
    EXPECT_EQ(ProgramFileFolders(), (std::vector<std::string>{loja}));
    // The setting outlives the test, so it is cleared here, as the program folder was above; later
    // tests in the process would otherwise search a temporary folder.
    SetExecutableFolder("");
}

TEST(ReportTemplate, MissingFileNamesTheTemplateAndItsPath)
{
    TTempFolder temp;
    std::string file = ReportTemplateFile(temp.Path(), "frxRelExtratoSat");
    EXPECT_EQ(file, temp.Path() + "frxRelExtratoSat.xml");
    // This runs before the file is written, so the error is about absence and carries the full
    // path.
    EXPECT_EQ(MessageOf([&] { ReadReportTemplateFile(file); }),
              "Modelo de relatório frxRelExtratoSat não encontrado: " + file);

    WriteFileBytes(file, "<report><band><memo>ok</memo></band></report>");
    TReportTemplate t = ReadReportTemplateFile(file);
    // The name is the file name without folder and extension, and the folder keeps its trailing
    // separator, since it equals temp.Path().
    EXPECT_EQ(t.Name, "frxRelExtratoSat");
    EXPECT_EQ(t.Folder, temp.Path());

    WriteFileBytes(file, "<report><band><memo>ok</memo></band>");
    std::string m = MessageOf([&] { ReadReportTemplateFile(file); });
    // rfind with position 0 matches only at the start of the message; what follows the prefix is
    // the parser's own text and is left open.
    EXPECT_EQ(m.rfind("Modelo de relatório frxRelExtratoSat inválido (linha 1): ", 0), 0u) << m;
}

}  // namespace
