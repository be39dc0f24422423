#pragma once
// A program a test runs beside itself (a simulator, as the demo's launcher
// starts it): its output goes to a log file, and it is stopped by its own
// process id with SIGTERM (SIGKILL when it does not end) when the test is
// done with it.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class TProcessoDeFundo {
public:
    // Raises when the program cannot be started.
    TProcessoDeFundo(const std::vector<std::string>& argv, const std::string& log);
    ~TProcessoDeFundo();
    TProcessoDeFundo(const TProcessoDeFundo&) = delete;
    TProcessoDeFundo& operator=(const TProcessoDeFundo&) = delete;

    // Waits until the log holds the text; false when the program ended or
    // the time ran out first.
    bool Esperar(const std::string& texto, std::chrono::milliseconds limite = std::chrono::seconds(30));
    std::string Log() const;
    // Ends it; its exit code (-1 when it had to be killed).
    int Parar();

private:
    pid_t FPid = -1;
    std::string FLog;
};
