// Where a report goes: a PDF file, a printer by name or the default one, or
// the print target folder that records each job instead of printing.

#include "platform/uFiles.h"
#include "platform/uProcess.h"
#include "platform/ui/uReportPrintTarget.h"

#include "tests/platform_ui/uReportFixture.h"

#include <QPrinterInfo>

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;

// The report has a single line whose text comes from Vars, and a name that the tests look for
// again in job files, messages and PDF properties.
class ReportOutput : public TReportTest {
protected:
    void SetUp() override
    {
        TReportTest::SetUp();
        Vars = {{"texto", Variant("Comprovante de teste")}};
        Load(RollTemplate(R"(<band><memo>[texto]</memo></band>)"), "frxRelLinhaALinha");
    }
};

// Files are numbered in the order of the jobs whatever the printer, and asking for 0 copies is
// recorded as 1.
TEST_F(ReportOutput, PrintTargetTurnsEachJobIntoAPdfAndARecord)
{
    std::string folder = Temp.Path() + "impressos/";
    SetReportPrintTarget(folder);
    Report->Print("", 1);
    // Changed between two jobs to show that each PDF holds the values of the moment it was
    // printed: the first keeps the old text.
    Vars["texto"] = Variant("Segunda via");
    Report->Print("EPSON TM-T20", 2);
    Report->Print("Etiquetas", 0);

    auto jobs = ReportPrintJobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].Report, "frxRelLinhaALinha");
    EXPECT_EQ(jobs[0].Printer, "");
    EXPECT_EQ(jobs[0].Copies, 1);
    EXPECT_EQ(jobs[1].Printer, "EPSON TM-T20");
    EXPECT_EQ(jobs[1].Copies, 2);
    EXPECT_EQ(jobs[2].Copies, 1);  // no job prints fewer than one copy
    EXPECT_EQ(jobs[0].File, folder + "frxRelLinhaALinha-1.pdf");
    EXPECT_EQ(jobs[1].File, folder + "frxRelLinhaALinha-2.pdf");
    EXPECT_EQ(PdfLines(jobs[0].File), TLines{"Comprovante de teste"});
    EXPECT_EQ(PdfLines(jobs[1].File), TLines{"Segunda via"});
    // One line per job, with report, printer, copies and file parted by tabs. The default printer
    // is an empty name, hence the two tabs in a row on the first line.
    EXPECT_EQ(ReadFileBytes(folder + "jobs.txt"), "frxRelLinhaALinha\t\t1\t" + jobs[0].File + "\n" +
                                                      "frxRelLinhaALinha\tEPSON TM-T20\t2\t" + jobs[1].File + "\n" +
                                                      "frxRelLinhaALinha\tEtiquetas\t1\t" + jobs[2].File + "\n");

    ClearReportPrintJobs();
    EXPECT_TRUE(ReportPrintJobs().empty());
}

TEST_F(ReportOutput, NamedPrinterThatDoesNotExistRaisesNamingIt)
{
    // With a target set, the job would be recorded instead of looking for the printer, and nothing
    // would raise.
    ASSERT_EQ(ReportPrintTarget(), "");
    EXPECT_EQ(MessageOf([&] { Report->Print("Impressora Fantasma", 1); }),
              "Impressora não encontrada: Impressora Fantasma");
    // A job that failed leaves no record.
    EXPECT_TRUE(ReportPrintJobs().empty());
}

TEST_F(ReportOutput, DefaultPrinterMissingRaises)
{
    // On a machine with a default printer this test would print on real paper, so it is skipped
    // there.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
    EXPECT_EQ(MessageOf([&] { Report->Print("", 1); }),
              "Relatório frxRelLinhaALinha: não há impressora padrão instalada");
}

// The folder "nao-existe" is never created, which makes the write fail.
TEST_F(ReportOutput, PdfThatCannotBeWrittenRaisesNamingTheFile)
{
    std::string path = Temp.Path() + "nao-existe/saida.pdf";
    EXPECT_EQ(MessageOf([&] { Report->ExportPDF(path); }),
              "Relatório frxRelLinhaALinha: não foi possível gravar o PDF " + path);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(ReportOutput, PdfIsReplacedAndCarriesTheReportsName)
{
    std::string path = Temp.File("copia.pdf");
    // The old content is not a PDF at all, so reading the expected line back proves that the file
    // was replaced and not added to.
    WriteFileBytes(path, "lixo de uma cópia anterior");
    Report->ExportPDF(path);
    EXPECT_EQ(PdfLines(path), TLines{"Comprovante de teste"});
    // The name is not in the page text, so it is looked for in the document properties that
    // pdfinfo lists.
    TProcessResult info = RunProcess({"pdfinfo", path}, "", std::chrono::seconds(30));
    EXPECT_NE(info.output.find("frxRelLinhaALinha"), std::string::npos) << info.output;
}

// Uses a report of its own, because the fixture's already has a template. A failed load must leave
// it still counting as not loaded.
TEST_F(ReportOutput, ReportWithoutTemplateOrWithAMissingOneRaises)
{
    TReport empty;
    EXPECT_EQ(MessageOf([&] { empty.Prepare(); }), "Relatório sem modelo carregado");
    std::string file = ReportTemplateFile(Temp.Path(), "frxRelFechamento");
    EXPECT_EQ(MessageOf([&] { empty.LoadFromFile(file); }),
              "Modelo de relatório frxRelFechamento não encontrado: " + file);
    EXPECT_FALSE(empty.Loaded());
}

}  // namespace
