#pragma once
// Running a program with an argument vector (no shell).

#include <chrono>
#include <string>
#include <vector>

struct TProcessResult {
    int exitCode = -1;       // -1 when killed or ended by a signal
    bool timedOut = false;   // ended at the time limit
    std::string output;      // standard output and standard error, interleaved, as bytes
    bool truncated = false;  // the program wrote more than the output limit; output holds its first part
};

// The most bytes of a program's output kept (default 1 MiB). What the
// program writes beyond it is read and dropped, so it never blocks on a full
// pipe and never fills the terminal's memory.
size_t ProcessOutputLimit();
void SetProcessOutputLimit(size_t bytes);

// argv[0] is the program (a path, or a name looked up on PATH). Runs it in
// workDir (empty = current folder) with stdin closed, capturing stdout and
// stderr on one pipe. At the time limit the process is killed and the output
// read so far returned with timedOut set. A program that cannot be started
// raises Exception "Não foi possível executar " + argv[0] + ": " + reason.
// A time limit of zero or less means no limit. The killing reaches the
// program's whole process group (it runs in a group of its own). When the
// program ends, what it wrote is returned at once, even if something it left
// running still holds the pipe.
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workDir,
                          std::chrono::milliseconds timeLimit);
