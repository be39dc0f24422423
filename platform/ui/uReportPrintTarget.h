#pragma once
// Where the reports' print jobs go. Normally to the printers; with a target
// folder set, every print job is written as a PDF file into that folder and
// recorded with the printer and copies it asked for, so that tests and
// machines without printers see what would have printed.
//
// The folder starts as the environment variable KIVO_PRINT_TARGET (unset:
// the printers).

#include <string>
#include <vector>

struct TReportPrintJob {
    std::string Report;
    std::string Printer;  // as asked: empty means the default printer
    int Copies = 1;
    std::string File;  // the PDF written for the job
};

// "" sends jobs to the printers again.
void SetReportPrintTarget(const std::string& folder);
std::string ReportPrintTarget();

// The jobs written to the target folder since the start or the last clear.
std::vector<TReportPrintJob> ReportPrintJobs();
void ClearReportPrintJobs();

// For the report: the file the next job of a report goes to (a name not yet
// taken in the folder), and the job's record, also written as a line of
// "jobs.txt" in the folder (report, printer, copies, file, tab-separated).
std::string NextReportPrintFile(const std::string& report);
void RecordReportPrintJob(const TReportPrintJob& job);
