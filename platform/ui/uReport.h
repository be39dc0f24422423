#pragma once
// The report engine: a template (see uReportTemplate.h), the tables it reads
// bound by name, a callback that answers its variables, and the output of
// the prepared pages to a PDF file or to a printer without any dialog.
//
//   TReport report;
//   report.LoadFromFile(ReportTemplateFile(ProgramFolder(), "frxRelExtratoCaixa"));
//   report.SetDataSet("cdsExtratoCaixa", &cdsExtratoCaixa);
//   report.SetOnGetValue([&](const std::string& name, Variant& value) {
//       if (SameText(name, "caixa.Nome")) { value = nome; return true; }
//       return false;
//   });
//   report.Print(caixaPDV.H4_NOME_IMPRESSORA);      // "" = the default printer
//
// The callback gets each variable's name as the template writes it and
// answers the ones it knows (comparing names without regard to case, as the
// templates' authors expect); a variable nobody answers stops the report
// with an error naming it. Table and field names, SUM, Date and Time are
// matched without regard to case by the engine itself.
//
// Needs the application object (fonts); runs on the user-interface thread.
// Errors raise EReportError (or EReportTemplate when reading), naming the
// template.

#include "platform/uSysUtils.h"
#include "platform/uVariant.h"
#include "platform/ui/uReportTemplate.h"

#include <functional>
#include <memory>
#include <string>

class TClientDataSet;

class EReportError : public Exception {
    using Exception::Exception;
};

// The contents a named picture of the template gets at print time: an image
// (the bytes of a PNG, JPEG or BMP file) or a QR code of a text (UTF-8),
// painted to fill the picture's rectangle.
struct TReportPicture {
    enum TKind { pkImage, pkQRCode };
    TKind Kind = pkImage;
    std::string Data;
};

// The document information of exported PDFs.
struct TReportPdfInfo {
    std::string Title, Author, Subject, Keywords, Creator, Producer;
};

class QWidget;

// The preview window's title-bar buttons; OnShow gets the window just
// before it opens (modal).
struct TReportPreviewOptions {
    bool SystemMenu = true, Minimize = true, Maximize = true, Help = false;
    std::function<void(QWidget*)> OnShow;
};

class TReport {
public:
    using TGetValue = std::function<bool(const std::string& name, Variant& value)>;
    // Called with the name of each named band and object about to be
    // printed, while the report is prepared: it may show or hide objects
    // (SetVisible) and give pictures their contents (SetPicture).
    using TBeforePrint = std::function<void(const std::string& name)>;

    TReport();
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    void LoadFromFile(const std::string& path);
    void LoadTemplate(TReportTemplate t);
    bool Loaded() const;
    const std::string& Name() const;

    // The page of the loaded template, changeable before printing.
    TReportPage& Page();

    // Borrows the table (nullptr unbinds the name). The report moves its
    // cursor while it prints.
    void SetDataSet(const std::string& name, TClientDataSet* dataSet);
    void SetOnGetValue(TGetValue getValue);

    // Lays the pages out from the tables and values as they are now, and
    // returns how many there are. ExportPDF and Print prepare again
    // themselves, so they always print the current data.
    int Prepare();
    int PageCount() const;
    // Height of the prepared pages, millimetres (the page's own, or what
    // printed on it when the page follows its content).
    double PreparedPageHeight() const;

    // Prepares and keeps the pages; with clearPrevious false the new pages
    // are added after those of the last preparation (several documents in
    // one report). Each page keeps its own height.
    int Prepare(bool clearPrevious);
    // The prepared pages as they are, to a file, to bytes or to a printer
    // (as Print does).
    void ExportPreparedPDF(const std::string& path);
    std::string ExportPreparedPDF();
    void PrintPrepared(const std::string& printerName = "", int copies = 1);
    // The prepared pages in a modal window.
    void ShowPreview(const TReportPreviewOptions& options = {});

    void SetPdfInfo(const TReportPdfInfo& info);
    void SetOnBeforePrint(TBeforePrint hook);
    // Whether a named band or object prints; names are compared without
    // regard to case. Loading a template shows them all again.
    void SetVisible(const std::string& name, bool visible);
    bool Visible(const std::string& name) const;
    bool HasObject(const std::string& name) const;
    void SetPicture(const std::string& name, const TReportPicture& picture);
    // Report variables: the program's value (an expression text such as
    // 'S') takes the place of the template's <variable>.
    void SetVariable(const std::string& name, const std::string& expression);
    void ClearVariables();
    TReportTemplate& Template();

    // Writes the report as a PDF file (compressed), replacing the file.
    void ExportPDF(const std::string& path);
    // Prints on the named printer ("" = the system's default printer), the
    // given number of copies, without a dialog. With a print target folder
    // set (uReportPrintTarget.h) the job goes to a PDF file there instead.
    void Print(const std::string& printerName = "", int copies = 1);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
