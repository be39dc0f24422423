/*
 * Writes a test's template to a temporary folder, loads it as a report file, feeds it from maps
 * and in-memory tables, and exports it to PDF. Load must come before Pdf or PdfKept, which use the
 * current report unchecked. Tables may be made before or after Load, since both steps bind them.
 * Variables are looked up when the report asks, so a test can change Vars between two exports
 * without loading again.
 */
#include "tests/platform_ui/uReportFixture.h"

#include "platform/uFiles.h"
#include "platform/ui/uReportPrintTarget.h"

void TReportTest::TearDown()
{
    // Target and job list outlive the fixture, so a test that sets them must not redirect the next
    // one's printing.
    SetReportPrintTarget("");
    ClearReportPrintJobs();
    TQtTest::TearDown();
}

TReport& TReportTest::Load(const std::string& xml, const std::string& name)
{
    Report = std::make_unique<TReport>();
    std::string file = ReportTemplateFile(Temp.Path(), name);
    WriteFileBytes(file, xml);
    Report->LoadFromFile(file);
    Report->SetOnGetValue([this](const std::string& n, Variant& v) {
        for (const auto& [key, value] : Vars)
            if (SameText(key, n)) {
                v = value;
                return true;
            }
        // False tells the report that nobody knows the name, which it turns into an error.
        return false;
    });
    for (const auto& t : Tables) Report->SetDataSet(t->Name(), t.get());
    return *Report;
}

std::string TReportTest::Pdf(const std::string& name)
{
    std::string path = Temp.File(name + ".pdf");
    Report->ExportPDF(path);
    return path;
}

std::string TReportTest::PdfKept(const std::string& name)
{
    std::string path = ArtifactDir() + name + ".pdf";
    Report->ExportPDF(path);
    return path;
}

TClientDataSet& TReportTest::Table(const std::string& name, const std::vector<std::string>& fields)
{
    auto t = std::make_unique<TClientDataSet>();
    t->SetName(name);
    for (const auto& f : fields) {
        // "Valor:f" splits into the name "Valor" and a float type. Any last letter other than i, f
        // or d gives a text field of size 1000.
        std::string n = f.substr(0, f.find(':'));
        char type = f.back();
        TFieldType ft = type == 'i' ? ftInteger : type == 'f' ? ftFloat : type == 'd' ? ftDateTime : ftString;
        t->FieldDefs().Add(n, ft, ft == ftString ? 1000 : 0);
    }
    t->CreateDataSet();
    Tables.push_back(std::move(t));
    if (Report) Report->SetDataSet(name, Tables.back().get());
    return *Tables.back();
}

void TReportTest::Row(TClientDataSet& table, const std::vector<Variant>& values)
{
    table.Append();
    // Values go in by position, so there may be no more of them than the table has fields.
    for (size_t i = 0; i < values.size(); ++i) table.Fields(int(i)).SetValue(values[i]);
    table.Post();
}

std::string RollTemplate(const std::string& bands, const std::string& page)
{
    std::string p =
        page.empty()
            ? R"(<page width="80" height="auto" margin-left="2" margin-right="2" margin-top="2" margin-bottom="2"/>)"
            : page;
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report font-family="Courier New" font-size="8">
)" + p + "\n" +
           bands + "\n</report>\n";
}
