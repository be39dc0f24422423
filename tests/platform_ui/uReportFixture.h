#pragma once
// Reports in tests: templates written in the test, rendered to PDF in a
// temporary folder and read back with the PDF tools.

#include "platform/db/uClientDataSet.h"
#include "platform/ui/uReport.h"

#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uPdfTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <map>
#include <memory>
#include <string>

class TReportTest : public TQtTest {
protected:
    void TearDown() override;

    // A report on the template text (named name), whose variables come from
    // Vars (names without regard to case).
    TReport& Load(const std::string& xml, const std::string& name = "relTeste");
    // Exports the report to <temp>/<name>.pdf and returns the path.
    std::string Pdf(const std::string& name = "saida");
    // The PDF also kept in the artifacts folder, for a look.
    std::string PdfKept(const std::string& name);

    // An open in-memory table with the fields ("name:type", type s, i, f or d).
    TClientDataSet& Table(const std::string& name, const std::vector<std::string>& fields);
    void Row(TClientDataSet& table, const std::vector<Variant>& values);

    TTempFolder Temp;
    std::map<std::string, Variant> Vars;
    std::unique_ptr<TReport> Report;
    std::vector<std::unique_ptr<TClientDataSet>> Tables;
};

// The template around the given bands: a page 80 mm wide with 2 mm margins
// that follows its content, Courier 8.
std::string RollTemplate(const std::string& bands, const std::string& page = "");
