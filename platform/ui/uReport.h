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

#include <functional>
#include <memory>
#include <string>

#include "uReportTemplate.h"
#include "uSysUtils.h"
#include "uVariant.h"

class TClientDataSet;

class EReportError : public Exception { using Exception::Exception; };

class TReport {
public:
    using TGetValue = std::function<bool(const std::string& name, Variant& value)>;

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
