// A normal stop asked from outside (SIGTERM from a shutdown or a service
// manager, SIGINT from Ctrl+C) ends the program as its own close does: exit
// status 0 and the instance lock released, although the database engine
// would take both signals for itself.

#include "platform/uProcess.h"

#include "shell/uTravaInstancia.h"

#include "tests/crash/uPilotoDeParadas.h"
#include "tests/support/uTestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The program holds its local database open: the engine is loaded and has
// installed its handlers.
bool AbriuOBanco(pid_t pid, const std::string& banco)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code ec2;
        if (fs::read_symlink(e.path(), ec2).string() == banco) return true;
    }
    return false;
}

class TerminoPorSinalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminoPorSinalTest, TheProgramEndsInOrderWithStatusZero)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty() || TestPath("KIVO_PROGRAMA").empty()) GTEST_SKIP() << "not built";
    TTempFolder pastas;
    const std::string pasta = pastas.File("demo") + "/";
    TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "preparar", pasta}, 0);
    ASSERT_EQ(p.Saida, 0) << p.Texto;

    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) ambiente.push_back(*e);
    ambiente.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> env;
    for (std::string& e : ambiente) env.push_back(e.data());
    env.push_back(nullptr);
    const std::string programa = TestPath("KIVO_PROGRAMA");
    std::vector<char*> argv = {const_cast<char*>(programa.c_str()), const_cast<char*>("--folder"),
                               const_cast<char*>(pasta.c_str()), nullptr};
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = pastas.File("programa.log");
    posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&acoes);

    // Waiting for the program to reach its databases is waiting for an
    // event, bounded; not a pause of the behaviour under test.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!AbriuOBanco(pid, pasta + "LOCAL.FDB")) {
        ASSERT_NE(waitpid(pid, nullptr, WNOHANG), pid) << "the program ended by itself";
        ASSERT_LT(std::chrono::steady_clock::now(), limite) << "the program never opened its database";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The login window is up; the engine is running.
    kill(pid, GetParam());

    int status = 0;
    bool terminou = false;
    for (const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < fim;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            terminou = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!terminou) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(terminou) << "the program kept running after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    TTravaInstancia trava;
    EXPECT_TRUE(trava.Adquirir(pasta)) << "the instance lock was released";
}

INSTANTIATE_TEST_SUITE_P(Sinais, TerminoPorSinalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// Without a screen for its windows the program says in Portuguese what is
// missing and ends, before Qt would abort with a message in English.
TEST(ProgramaSemTela, SaysWhatIsMissingAndEnds)
{
    if (TestPath("KIVO_PROGRAMA").empty()) GTEST_SKIP() << "not built";
    TTempFolder pasta;
    struct TCaso {
        std::vector<std::string> ambiente;
        std::string esperado;
    };
    const std::vector<TCaso> casos = {
        {{"-u", "QT_QPA_PLATFORM"},
         "KIVOSat: não há tela para as janelas do programa: nem DISPLAY nem WAYLAND_DISPLAY"
         " está definido."},
        {{"QT_QPA_PLATFORM=xcb"}, "KIVOSat: QT_QPA_PLATFORM=xcb pede uma tela X, mas DISPLAY não está definido."},
        {{"QT_QPA_PLATFORM=wayland"},
         "KIVOSat: QT_QPA_PLATFORM=wayland pede uma tela Wayland, mas WAYLAND_DISPLAY não está definido."},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.esperado);
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
        argv.insert(argv.end(), caso.ambiente.begin(), caso.ambiente.end());
        for (const std::string& a : {TestPath("KIVO_PROGRAMA"), std::string("--folder"), pasta.Path()})
            argv.push_back(a);
        const TProcessResult r = RunProcess(argv, "", std::chrono::minutes(1));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(caso.esperado), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(pasta.Path() + "EM_USO.TXT")) << "it ends before it starts";
    }
}

}  // namespace
