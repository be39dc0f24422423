#pragma once
// Report templates: the page, the bands in print order and the objects on
// each band, as read from a template file of ours (XML).
//
//   <report font-family="Courier New" font-size="8" bold="true">
//     <page width="80" height="auto" margin-left="2" margin-right="2"/>
//     <title>
//       <memo align="center" font-size="9">[Emitente.xFant]</memo>
//       <line top="5"/>
//     </title>
//     <band condition="[dest.CPF] &lt;&gt; ''">
//       <memo>CPF do Consumidor: [dest.CPF]</memo>
//     </band>
//     <data dataset="cdsItens">
//       <band>
//         <memo width="50" number-format="000">[cdsItens.nItem] [cdsItens.xProd]</memo>
//         <memo top="3.5" width="50">[cdsItens.qCom] X [FormatFloat('#,##0.00', cdsItens.vUnCom)]</memo>
//         <memo left="50" width="30" align="right" number-format="###,##0.00">[cdsItens.vProd]</memo>
//       </band>
//       <band condition="[cdsItens.vDesc] > 0"> ... </band>
//     </data>
//     <summary>
//       <barcode type="code128c" module="0.25" align="center" value="[ChaveDeAcessoBar]"/>
//       <qrcode top="12" module="0.6" level="M" quiet-zone="0" align="center" value="[QRCode]"/>
//     </summary>
//   </report>
//
//   <variable name="PossuiNFe" value="'N'"/>   (report variables, see TReport)
//   <child name="ChildContingencia"> ... </child>   (after a band: see TReportBand)
//
// Print order: every <title> band, then the <band> and <data> elements in
// the order written, then every <summary> band. A <data> element repeats
// its bands for each row of the named table (page-per-row="true" starts a
// page for every row: labels). Each band prints when its own condition holds,
// whatever the bands before it did.
//
// Memo texts are taken as written (blanks and line breaks included); a "["
// always opens a value (see uReportExpression.h). A memo's number-format
// and date-format apply to the values in it that have no format of their
// own: Delphi masks, as FormatFloat and FormatDateTime read them.
//
// Lengths are millimetres unless they end in "px" (1/96 inch) or "pt"
// (1/72 inch); font sizes are points unless they end in "px". An object
// without a width reaches the right edge of the page's printable width; a
// memo without a height is one line high; a band without a height is as
// high as its objects. Fonts are inherited: report, band, object.
//
// Reading raises EReportTemplate naming the template: a missing or
// unreadable file, XML that does not parse, an element or attribute this
// format does not know, a value that does not read, or an expression that
// does not parse.

#include "platform/uSysUtils.h"
#include "platform/ui/uReportExpression.h"

#include <optional>
#include <string>
#include <vector>

class EReportTemplate : public Exception {
    using Exception::Exception;
};

enum class TReportAlign { Left, Center, Right };

struct TReportFont {
    std::string Family = "Courier New";
    double Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
};

// The page as the template sets it; the caller may change it before
// printing (A4, the roll's computed height, the label size).
struct TReportPage {
    double Width = 210;   // mm
    double Height = 297;  // mm
    // The page is as high as what prints on it (one page): a roll of paper.
    bool AutoHeight = false;
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;

    void SetA4()
    {
        Width = 210;
        Height = 297;
        AutoHeight = false;
    }
    void SetSize(double widthMm, double heightMm)
    {
        Width = widthMm;
        Height = heightMm;
        AutoHeight = false;
    }
    double PrintableWidth() const { return Width - MarginLeft - MarginRight; }
};

struct TReportObject {
    enum TKind { okMemo, okLine, okImage, okBarcode, okQRCode };
    TKind Kind = okMemo;
    int Line = 0;  // in the template file, for messages
    // The object's name ("" = none): the program finds it by name to show
    // or hide it, or to give a picture its contents at print time.
    std::string Name;
    double Left = 0, Top = 0;
    std::optional<double> Width, Height;
    TReportFont Font;
    TReportAlign Align = TReportAlign::Left;

    // Memo: its text; stretching memos wrap and grow their band, the others
    // show the lines that fit their height (one line at least).
    TReportText Text;
    bool Stretch = false;
    bool WordWrap = true;
    // The text may carry the tags <b>, <i>, <u> and <br/>, printed as plain
    // text (the tags dropped).
    bool AllowHtml = false;
    std::string NumberFormat, DateFormat;

    // Line: from (Left, Top) over Width and Height (a rule when Height is 0).
    double Thickness = 0.25;

    // Image file (relative names are taken from the template's folder;
    // a named picture may have none and get its contents at print time),
    // barcode and QR data.
    TReportText Value;

    // Barcode (Code 128 subset C, Height the bars' height, 10 mm by
    // default) and QR code: the size of one module, or for a QR code the
    // whole symbol's side (quiet zone included). Align places the symbol
    // within the object's width.
    double Module = 0.25;
    std::optional<double> Size;
    char Level = 'M';   // QR error correction: L, M, Q, H
    int QuietZone = 4;  // QR, in modules
};

struct TReportBand {
    int Line = 0;
    std::string Name;
    // A child band (<child>) prints right after the band before it, and only
    // when that band printed.
    bool Child = false;
    std::optional<double> Height;
    TReportCondition Condition;
    std::vector<TReportObject> Objects;
};

// A step of the body: one band, or the bands repeated per row of a table.
struct TReportSection {
    bool IsData = false;
    std::string DataSet;
    bool PagePerRow = false;
    int Line = 0;
    std::vector<TReportBand> Bands;
};

// A report variable: its name and the expression text of its value (a
// quoted text such as 'S', or a number).
struct TReportVariable {
    std::string Name;
    std::string Expression;
};

struct TReportTemplate {
    std::string Name;
    std::vector<TReportVariable> Variables;
    std::string Folder;  // where the file was read, with a trailing "/"
    TReportPage Page;
    std::vector<TReportBand> Titles;
    std::vector<TReportSection> Body;
    std::vector<TReportBand> Summaries;
};

// The file of a template: folder + name + ".xml".
std::string ReportTemplateFile(const std::string& folder, const std::string& name);
// The file of a template in the first of the folders that holds it; raises
// EReportTemplate "Modelo de relatório <name> não encontrado: <file>, ..."
// naming every file looked for.
std::string FindReportTemplateFile(const std::vector<std::string>& folders, const std::string& name);

// Reads a template file; the template is named after the file.
TReportTemplate ReadReportTemplateFile(const std::string& path);
// Reads a template from its text (name for the messages).
TReportTemplate ReadReportTemplate(const std::string& xml, const std::string& name, const std::string& folder = "");
