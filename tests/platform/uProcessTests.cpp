/*
 * RunProcess is exercised with real programs, each given as an argument list, a working folder and
 * a time limit. The result carries the exit code, the captured output and flags for a run that hit
 * its time limit or its output limit. An exit code of -1 stands for a program that did not end by
 * itself, and timedOut tells the time limit from another signal. The output limit is shared state,
 * so a test that changes it puts the old value back. Upper bounds on elapsed time catch a call
 * that waits too long.
 */
#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include "tests/support/uTestSupport.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Uses the steady clock, which a change of the system time cannot move.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(RunProcess, CapturesOutputAndErrorOnOnePipe)
{
    TProcessResult r = RunProcess({"sh", "-c", "echo out; echo err 1>&2; exit 3"}, "", 10s);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.timedOut);
    // Each text is searched for separately, so the test requires both streams to arrive but not a
    // given order.
    EXPECT_NE(r.output.find("out\n"), std::string::npos);
    EXPECT_NE(r.output.find("err\n"), std::string::npos);
}

TEST(RunProcess, ArgumentsAreNotReadByAShell)
{
    // printf repeats its format for each argument, so the bars show where one argument ends. A
    // shell would have split "a b" and replaced "$(id)".
    TProcessResult r = RunProcess({"printf", "%s|", "a b", "$(id)", "; rm -rf x"}, "", 10s);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "a b|$(id)|; rm -rf x|");
}

TEST(RunProcess, WorkingFolderAndClosedInput)
{
    TTempFolder tmp;
    char resolved[PATH_MAX];
    // The temporary folder may be reached through a symbolic link, and pwd run as a program may
    // print the real path, so the expected path is resolved first.
    ASSERT_NE(realpath(tmp.Path().c_str(), resolved), nullptr);
    TProcessResult r = RunProcess({"pwd"}, tmp.Path(), 10s);
    EXPECT_EQ(r.output, std::string(resolved) + "\n");
    // stdin is closed: cat ends at once instead of waiting for input
    auto start = std::chrono::steady_clock::now();
    r = RunProcess({"cat"}, "", 10s);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(RunProcess, LargeOutputIsReadWhileTheProgramRuns)
{
    const size_t antes = ProcessOutputLimit();
    // The limit is above the 3000000 bytes expected, so nothing is cut. A pipe holds far less than
    // that, and head would block forever if output were read only after it ended.
    SetProcessOutputLimit(4000000);
    TProcessResult r = RunProcess({"head", "-c", "3000000", "/dev/zero"}, "", 30s);
    SetProcessOutputLimit(antes);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.size(), 3000000u);
    EXPECT_FALSE(r.truncated);
}

TEST(RunProcess, OutputBeyondTheLimitIsDroppedAndTheKeptPartReturned)
{
    const size_t antes = ProcessOutputLimit();
    SetProcessOutputLimit(1000);
    // Writes 6 + 3000000 + 4 bytes. With a limit of 1000, "inicio" and the first 994 NUL bytes are
    // kept and "fim" is dropped.
    TProcessResult r = RunProcess({"sh", "-c", "printf inicio; head -c 3000000 /dev/zero; echo fim"}, "", 30s);
    SetProcessOutputLimit(antes);
    EXPECT_EQ(r.exitCode, 0) << "the program is read to its end, never left blocked";
    EXPECT_TRUE(r.truncated);
    ASSERT_EQ(r.output.size(), 1000u);
    EXPECT_EQ(r.output.substr(0, 6), "inicio");

    TProcessResult curto = RunProcess({"sh", "-c", "echo curto"}, "", 10s);
    EXPECT_FALSE(curto.truncated);
    EXPECT_EQ(curto.output, "curto\n");
}

TEST(RunProcess, ProgramsThatCannotStartRaise)
{
    try {
        RunProcess({"/nonexistent/prog"}, "", 1s);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Não foi possível executar /nonexistent/prog: No such file or directory");
    }
    EXPECT_THROW(RunProcess({"kivo-no-such-program-on-path"}, "", 1s), Exception);
    EXPECT_THROW(RunProcess({"pwd"}, "/nonexistent/folder", 1s), Exception);
    // An empty list names no program to run, and raises like the other failures.
    EXPECT_THROW(RunProcess({}, "", 1s), Exception);
}

TEST(RunProcess, TimeLimitEndsTheProgramAndKeepsItsOutput)
{
    auto start = std::chrono::steady_clock::now();
    TProcessResult r = RunProcess({"sh", "-c", "echo start; sleep 30; echo never"}, "", 300ms);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.output, "start\n");
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(RunProcess, AProgramWritingWithoutPauseStillMeetsItsLimit)
{
    auto start = std::chrono::steady_clock::now();
    // The pipe has data ready all the time, so the limit must be checked between reads and not
    // just when a read finds nothing.
    TProcessResult r = RunProcess({"sh", "-c", "while :; do echo x; done"}, "", 300ms);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.output.substr(0, 4), "x\nx\n");
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(RunProcess, NeverWaitsForADescendantHoldingThePipe)
{
    // a descendant outside the process group keeps the pipe open past the limit
    auto start = std::chrono::steady_clock::now();
    // setsid moves the sleep into a new session, where a signal to the program's process group
    // does not reach it. Waiting for the end of the pipe would take 5 seconds, which the bound of
    // 3 rules out.
    TProcessResult r = RunProcess({"sh", "-c", "setsid sleep 5 & echo go; sleep 30"}, "", 300ms);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.output, "go\n");
    EXPECT_LT(SecondsSince(start), 3.0);
    // and a program that ends leaving one behind is done when it ends
    start = std::chrono::steady_clock::now();
    r = RunProcess({"sh", "-c", "setsid sleep 5 & echo done"}, "", 10s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "done\n");
    EXPECT_LT(SecondsSince(start), 3.0);
}

TEST(RunProcess, EndedBySignal)
{
    // $$ is the shell's own process id, so the program is killed from inside, well before the time
    // limit.
    TProcessResult r = RunProcess({"sh", "-c", "kill -9 $$"}, "", 10s);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_FALSE(r.timedOut);
}

}  // namespace
