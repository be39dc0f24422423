/*
 * Starts a child process, watches its log file for a text and ends it. FPid links the calls: it
 * holds the child's id until the child is reaped and -1 afterwards, so a repeated Parar only
 * returns -1.
 */
#include "tests/support/uProcessoDeFundo.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

TProcessoDeFundo::TProcessoDeFundo(const std::vector<std::string>& argv, const std::string& log) : FLog(log)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    // No PATH search is made, so argv[0] must be the program's path.
    const int rc = posix_spawn(&FPid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0) {
        FPid = -1;
        throw Exception("Não foi possível executar " + argv[0]);
    }
}

TProcessoDeFundo::~TProcessoDeFundo() { Parar(); }

std::string TProcessoDeFundo::Log() const { return FileExists(FLog) ? ReadFileBytes(FLog) : ""; }

bool TProcessoDeFundo::Esperar(const std::string& texto, std::chrono::milliseconds limite)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        if (Log().find(texto) != std::string::npos) return true;
        // This reaps a child that has ended and drops its exit code, so a later Parar returns -1.
        // The log is read once more because the text may have arrived between the last read and
        // the exit.
        if (FPid < 0 || waitpid(FPid, nullptr, WNOHANG) == FPid) {
            FPid = -1;
            return Log().find(texto) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int TProcessoDeFundo::Parar()
{
    if (FPid < 0) return -1;
    kill(FPid, SIGTERM);
    int status = 0;
    // 100 polls of 50 ms give the child about 5 seconds.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            // A child that SIGTERM itself ends has no exit code, so it also gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
    return -1;
}
