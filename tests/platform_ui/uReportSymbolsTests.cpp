// What reports draw besides text: Code 128C and QR codes read back from the
// printed page by a barcode reader, rules and pictures where they belong.

#include "platform/ui/uReportBarcode.h"

#include "tests/platform_ui/uReportFixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Prints small report templates to PDF and judges the page itself: rendered pixels give the place
// and size of what was drawn, and a barcode reader gives the text of the symbols. A test fills
// Vars, loads a template and prints it; Box renders page 1 and darkBox reduces the image to one
// rectangle in millimetres. Vars is read at printing, so a value changed after Load still counts.
// The encoder is also tested alone, by its module counts. The key below has 44 digits, hence 22
// whole pairs for Code 128C.
const std::string kChave = "35260311222333000181590001234560000123456781";
// A consultation text as the CF-e receipts carry it: key, date and time,
// total, consumer and the signature.
const std::string kQRText =
    kChave + "|20260304154210|30.35|12345678909|" +
    "Q2Vzc2UgdGV4dG8gZmF6IGFzIHZlemVzIGRhIGFzc2luYXR1cmEgZGlnaXRhbCBkbyBjdXBvbSBmaXNjYWwgZWxldHJvbmljbywgY29t"
    "IG8gbWVzbW8gdGFtYW5obyBxdWUgdW1hIGFzc2luYXR1cmEgUlNBIGRlIDIwNDggYml0cyB0ZXJpYSBlbSBCYXNlNjQsIHBhcmEgcXVl"
    "IG8gUVIgQ29kZSB0ZW5oYSBhIHZlcnNhbyBkZSB1bSBleHRyYXRvIHJlYWwuIEZpbSBkbyB0ZXh0byBkZSBleGVtcGxvLiBPYnJpZ2Fk"
    "byBwb3Igc3VhIGNvbXByYSwgdm9sdGUgc2VtcHJlIQ==";

// Dark pixels' bounding box, millimetres from the page's top-left corner.
struct TBox {
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Found = false;
};

// The corners start inverted (minimum at the image size, maximum at -1), so a page without dark
// pixels leaves x1 negative and returns a box with Found false. At 300 dpi a pixel is 25.4 / 300 =
// 0.085 mm, which is why the tests allow 0.15 to 0.2 mm.
TBox darkBox(const QImage& image, int dpi)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    double mm = 25.4 / dpi;
    // Both corners are dark pixels themselves, so the extent needs the + 1: columns 10 to 19 are
    // 10 pixels wide, not 9.
    return {x0 * mm, y0 * mm, (x1 - x0 + 1) * mm, (y1 - y0 + 1) * mm, true};
}

class ReportSymbols : public TReportTest {
protected:
    // Covers everything dark on the page with one box, so a template measured this way should draw
    // a single object. The printed PDF stays in Temp under the same name, where a test can read it
    // again.
    TBox Box(const std::string& name, int dpi = 300)
    {
        std::string pdf = Pdf(name);
        return darkBox(RenderPdfPage(pdf, 1, dpi, Temp.File(name + ".png")), dpi);
    }
};

TEST(ReportBarcode, Code128OfDigitPairsIsSubsetCFromStartToStop)
{
    // Start C, one symbol per pair, check symbol (11 modules each), stop (13).
    TBarcodeBars bars = EncodeCode128C(kChave);
    // For the 44-digit key this is 11 + 242 + 11 + 13 = 277 modules, or 69.25 mm at the 0.25 mm
    // module used in the next test.
    EXPECT_EQ(bars.Modules, 11 + 22 * 11 + 11 + 13);
    ASSERT_FALSE(bars.Bars.empty());
    EXPECT_EQ(bars.Bars.front().Start, 0);
    // The stop pattern ends in a bar, so the last bar closes exactly at the module count with no
    // trailing space.
    EXPECT_EQ(bars.Bars.back().Start + bars.Bars.back().Width, bars.Modules);
    EXPECT_EQ(EncodeCode128C("00").Modules, 11 + 11 + 11 + 13);
    for (const char* bad : {"", "123", "12a4", "12 34"})
        EXPECT_NE(MessageOf([&] { EncodeCode128C(bad); }).find("128C aceita somente dígitos em pares"),
                  std::string::npos)
            << bad;
}

TEST_F(ReportSymbols, BarcodeAndQRCodeReadBackAsTheirValues)
{
    Vars = {{"ChaveDeAcessoBar", Variant(kChave)}, {"QRCode", Variant(kQRText)}};
    Load(RollTemplate(R"(
      <summary>
        <memo align="center">[ChaveDeAcessoBar]</memo>
        <barcode top="5" height="10" module="0.25" align="center" value="[ChaveDeAcessoBar]"/>
        <qrcode top="20" module="0.5" level="M" quiet-zone="4" align="center" value="[QRCode]"/>
      </summary>)"));
    std::string pdf = PdfKept("report-symbols");
    RenderPdfPage(pdf, 1, 150, ArtifactDir() + "report-symbols.png");
    auto symbols = PdfBarcodes(pdf);
    // Sorting removes the dependence on the order in which the reader finds the symbols;
    // "CODE-128" then comes before "QR-Code".
    std::sort(symbols.begin(), symbols.end());
    ASSERT_EQ(symbols.size(), 2u) << (symbols.empty() ? "" : symbols[0]);
    EXPECT_EQ(symbols[0], "CODE-128:" + kChave);
    EXPECT_EQ(symbols[1], "QR-Code:" + kQRText);
}

TEST_F(ReportSymbols, QRCodeSizeFollowsModuleOrSizeWithItsQuietZone)
{
    struct TCase {
        const char* Attributes;
        char Level;
        int Quiet;
        double Module;  // mm; 0: from size
        double Size;
    };
    // The third row leaves quiet-zone out and expects 4, which pins the default. Pixels are 1/96
    // inch, so 4px is 1.058 mm and 100px is 26.46 mm.
    const TCase cases[] = {
        {R"(level="L" module="4px" quiet-zone="0")", 'L', 0, 4 * 25.4 / 96, 0},
        {R"(level="M" module="0.5" quiet-zone="4")", 'M', 4, 0.5, 0},
        {R"(level="Q" module="0.6")", 'Q', 4, 0.6, 0},
        {R"(level="H" size="100px" quiet-zone="2")", 'H', 2, 0, 100 * 25.4 / 96},
    };
    const std::string text = "https://www.fazenda.sp.gov.br/sat/consulta?chave=" + kChave;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Attributes);
        Vars = {{"q", Variant(text)}};
        Load(RollTemplate(std::string(R"(<band><qrcode left="10" )") + c.Attributes + R"( value="[q]"/></band>)"));
        int side = EncodeQRCode(text, c.Level).Side;
        // A given size includes the quiet zone on both sides. With quiet zone 2, a symbol of 45
        // modules would share 26.46 mm among 49 modules, 0.54 mm each.
        double module = c.Module > 0 ? c.Module : c.Size / (side + 2 * c.Quiet);
        TBox box = Box("qr");
        ASSERT_TRUE(box.Found);
        // Dark modules reach the symbol's edges (finder patterns); the quiet
        // zone lies between them and the object's corner (2 mm margins).
        EXPECT_NEAR(box.Width, side * module, 0.2);
        EXPECT_NEAR(box.Height, side * module, 0.2);
        EXPECT_NEAR(box.Left, 2 + 10 + c.Quiet * module, 0.2);
        EXPECT_NEAR(box.Top, 2 + c.Quiet * module, 0.2);
        EXPECT_EQ(PdfBarcodes(Temp.File("qr.pdf")), std::vector<std::string>{"QR-Code:" + text});
    }
}

TEST_F(ReportSymbols, BarcodeOfAValueThatIsNotDigitPairsStopsTheReport)
{
    Vars = {{"v", Variant("123")}, {"vazio", Variant("")}};
    Load(RollTemplate("<band>\n<barcode value=\"[vazio]\"/>\n<barcode value=\"[v]\"/></band>"), "relBarras");
    std::string m = MessageOf([&] { Pdf(); });
    EXPECT_EQ(m, "Relatório relBarras (linha 6): Código de barras 128C aceita somente dígitos em pares: \"123\"");
}

TEST_F(ReportSymbols, RulesRunAcrossThePrintableWidthOrDownTheirHeight)
{
    Load(RollTemplate(R"(<band height="3"/><band><line thickness="0.5"/></band>)"));
    TBox rule = Box("rule");
    ASSERT_TRUE(rule.Found);
    EXPECT_NEAR(rule.Left, 2, 0.15);
    EXPECT_NEAR(rule.Width, 76, 0.15);
    EXPECT_NEAR(rule.Top, 2 + 3, 0.15);
    EXPECT_NEAR(rule.Height, 0.5, 0.15);

    Load(RollTemplate(R"(<band><line left="30" width="0" height="12" thickness="0.4"/></band>)"));
    TBox vertical = Box("vertical");
    ASSERT_TRUE(vertical.Found);
    // A line of width 0 with a height is drawn centred on its left position: half of the 0.4
    // thickness lies before 30 mm.
    EXPECT_NEAR(vertical.Left, 2 + 30 - 0.2, 0.15);
    EXPECT_NEAR(vertical.Width, 0.4, 0.15);
    EXPECT_NEAR(vertical.Height, 12, 0.15);
    EXPECT_NEAR(Report->PreparedPageHeight(), 2 + 12 + 2, 0.01);
}

TEST_F(ReportSymbols, PictureFillsItsWidthKeepingItsProportions)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(QString::fromStdString(Temp.File("logo.png"))));
    Vars = {{"logo", Variant("logo.png")}, {"nenhum", Variant("")}};
    Load(RollTemplate(R"(<band><image left="5" top="1" width="30" src="[logo]"/><image src="[nenhum]"/></band>)"));
    TBox box = Box("logo");
    ASSERT_TRUE(box.Found);
    EXPECT_NEAR(box.Left, 2 + 5, 0.15);
    EXPECT_NEAR(box.Top, 2 + 1, 0.15);
    EXPECT_NEAR(box.Width, 30, 0.15);
    // The logo is 40 by 20 pixels, so a width of 30 mm gives a height of 30 * 20 / 40 = 15 mm. The
    // second image, with an empty src, adds nothing to the box.
    EXPECT_NEAR(box.Height, 15, 0.15);

    Vars["logo"] = Variant("sem-logo.png");
    std::string m = MessageOf([&] { Pdf(); });
    EXPECT_EQ(m, "Relatório relTeste (linha 4): imagem não pôde ser lida: " + Temp.File("sem-logo.png"));
}

}  // namespace
