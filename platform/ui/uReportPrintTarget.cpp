/*
 * Keeps the target folder and the recorded jobs in one process-wide object guarded by a mutex. The
 * caller asks NextReportPrintFile for a name, writes the PDF there and then calls
 * RecordReportPrintJob.
 */
#include "platform/ui/uReportPrintTarget.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <cstdlib>
#include <mutex>

namespace {

struct TTarget {
    std::mutex Lock;
    std::string Folder;
    std::vector<TReportPrintJob> Jobs;
    TTarget()
    {
        if (const char* env = std::getenv("KIVO_PRINT_TARGET")) Folder = env;
    }
};

TTarget& target()
{
    // Built on the first call, which is when the environment variable is read, once.
    static TTarget t;
    return t;
}

// One field of a line of jobs.txt.
std::string field(const std::string& s)
{
    // A tab or line break inside a value would shift the columns or split the line.
    std::string out = s;
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

void SetReportPrintTarget(const std::string& folder)
{
    std::lock_guard<std::mutex> g(target().Lock);
    target().Folder = folder;
}

std::string ReportPrintTarget()
{
    std::lock_guard<std::mutex> g(target().Lock);
    return target().Folder;
}

std::vector<TReportPrintJob> ReportPrintJobs()
{
    std::lock_guard<std::mutex> g(target().Lock);
    return target().Jobs;
}

void ClearReportPrintJobs()
{
    std::lock_guard<std::mutex> g(target().Lock);
    target().Jobs.clear();
}

std::string NextReportPrintFile(const std::string& report)
{
    std::string folder = ReportPrintTarget();
    if (!ForceDirectories(folder)) throw EInOutError("Não foi possível criar a pasta de impressão " + folder);
    // The report's name comes from its template file; anything that is not
    // a plain file name is replaced, so the job stays inside the folder.
    std::string base = IsPlainFileName(report) ? report : "relatorio";
    // With "x-1.pdf" present the answer is "x-2.pdf". The name is not reserved, so write the file
    // before asking for another.
    for (int n = 1;; ++n) {
        std::string file = PathCombine(folder, base + "-" + IntToStr(n) + ".pdf");
        if (!FileExists(file)) return file;
    }
}

void RecordReportPrintJob(const TReportPrintJob& job)
{
    // One lock covers both records, so they keep the same order. The line goes beside the job's
    // PDF, even if the target folder has changed since.
    std::lock_guard<std::mutex> g(target().Lock);
    target().Jobs.push_back(job);
    AppendFileBytes(ExtractFilePath(job.File) + "jobs.txt", field(job.Report) + "\t" + field(job.Printer) + "\t" +
                                                                IntToStr(job.Copies) + "\t" + field(job.File) + "\n");
}
