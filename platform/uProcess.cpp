// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of platform/uFiles.cpp.
#include "platform/uProcess.h"

#include "platform/uSysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string ErrorText(int err)
{
    char buf[256];
    return std::string(strerror_r(err, buf, sizeof buf));
}

[[noreturn]] void CannotRun(const std::string& program, int err)
{
    throw Exception("Não foi possível executar " + program + ": " + ErrorText(err));
}

// Owns the spawn attributes and file actions for the duration of one start.
struct TSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

std::atomic<size_t> gOutputLimit{size_t(1) << 20};

// Reads what the pipe holds, a bounded amount at a time so that a program
// writing without pause still meets its time limit; past the output limit
// the bytes are dropped.
void ReadAvailable(int fd, TProcessResult& result, bool& eof)
{
    std::string& out = result.output;
    const size_t limit = gOutputLimit.load();
    char buf[65536];
    for (int chunks = 0; chunks < 16;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            const size_t room = out.size() < limit ? limit - out.size() : 0;
            out.append(buf, std::min(room, size_t(n)));
            if (size_t(n) > room) result.truncated = true;
            ++chunks;
            continue;
        }
        if (n == 0) eof = true;
        else if (errno == EINTR)
            continue;
        return;  // EAGAIN: nothing more for now
    }
}

int ExitCodeOf(int status) { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

size_t ProcessOutputLimit() { return gOutputLimit.load(); }
void SetProcessOutputLimit(size_t bytes) { gOutputLimit.store(bytes); }

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workDir,
                          std::chrono::milliseconds timeLimit)
{
    if (argv.empty() || argv[0].empty()) CannotRun("", ENOENT);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) CannotRun(argv[0], errno);
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0) {
        int err = errno;
        close(fds[0]);
        close(fds[1]);
        CannotRun(argv[0], err);
    }

    pid_t pid = -1;
    int rc;
    {
        TSpawnSetup setup;
        posix_spawn_file_actions_adddup2(&setup.actions, devNull, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 2);
        if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, workDir.c_str());
        // Its own process group, so that the time limit ends the program
        // together with anything it started.
        posix_spawnattr_setpgroup(&setup.attr, 0);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&setup.attr, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&setup.attr, &none);
        posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        rc = posix_spawnp(&pid, argv[0].c_str(), &setup.actions, &setup.attr, args.data(), environ);
    }
    close(fds[1]);
    close(devNull);
    if (rc != 0) {
        close(fds[0]);
        CannotRun(argv[0], rc);
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    TProcessResult result;
    const bool limited = timeLimit.count() > 0;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool eof = false, exited = false;
    int status = 0;
    while (true) {
        if (!eof) ReadAvailable(fds[0], result, eof);
        if (!exited) {
            pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                exited = true;
            } else if (w < 0 && errno == ECHILD) {
                // children are reaped elsewhere (SIGCHLD ignored): no exit code to get
                exited = true;
                status = -1;
            }
        }
        if (exited) {
            // Whatever the program wrote before it ended is in the pipe; a
            // child it left behind holding the pipe open is not waited for.
            size_t before;
            do {
                before = result.output.size();
                if (!eof) ReadAvailable(fds[0], result, eof);
            } while (!eof && result.output.size() != before);
            result.exitCode = ExitCodeOf(status);
            break;
        }
        int waitMs = 50;
        if (limited) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) {
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
                if (!eof) ReadAvailable(fds[0], result, eof);
                result.timedOut = true;
                result.exitCode = -1;
                break;
            }
            if (left < waitMs) waitMs = int(left);
        }
        if (eof) {
            // pipe closed, the program is finishing: poll its end
            usleep(useconds_t(std::min(waitMs, 5)) * 1000);
        } else {
            pollfd p{fds[0], POLLIN, 0};
            poll(&p, 1, waitMs);
        }
    }
    close(fds[0]);
    return result;
}
