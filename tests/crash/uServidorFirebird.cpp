/*
 * Runs the system's Firebird server as a child process on a private root built in a temporary
 * folder. The constructor copies the engine's files, writes a configuration around a free port,
 * has isql-fb make the security database and its user, and then calls Iniciar. FPid is what start
 * and stop share: above zero there is a child to signal and reap, -1 there is none. Matar followed
 * by Iniciar keeps folder and port, so connection strings stay valid across a restart.
 */
#include "tests/crash/uServidorFirebird.h"

#include "platform/uFiles.h"
#include "platform/uProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kServidor = "/usr/sbin/firebird";
const char* const kRaiz = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* const kIsql = "/usr/bin/isql-fb";

// Binding to port 0 lets the kernel pick an unused loopback port and getsockname reads the choice
// back. The socket is closed before returning so that the server can bind the number itself.
int PortaLivre()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        close(s);
        throw std::runtime_error("nenhuma porta livre");
    }
    const int porta = ntohs(a.sin_port);
    close(s);
    return porta;
}

bool Atende(int porta)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(porta));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// The server's and its tools' environment: the test's own root, lock and
// temporary folders.
class TAmbiente {
public:
    explicit TAmbiente(const std::string& raiz)
        : FTextos{"FIREBIRD=" + raiz, "FIREBIRD_LOCK=" + raiz + "trava", "FIREBIRD_TMP=" + raiz + "tmp",
                  "PATH=/usr/bin:/bin:/usr/sbin"}
    {
        // FEnv points into the strings of FTextos, so FTextos must not change after this. The null
        // entry ends the list for posix_spawn.
        for (std::string& e : FTextos) FEnv.push_back(e.data());
        FEnv.push_back(nullptr);
    }
    char** Env() { return FEnv.data(); }

private:
    std::vector<std::string> FTextos;
    std::vector<char*> FEnv;
};

// Runs isql-fb with these arguments in the server's environment.
void Isql(TAmbiente& ambiente, const std::vector<std::string>& argumentos)
{
    std::vector<std::string> textos = {kIsql};
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (std::string& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, kIsql, nullptr, nullptr, argv.data(), ambiente.Env()) != 0)
        throw std::runtime_error("isql-fb não iniciou");
    // The caller's next step needs what the tool made, so this waits for its end; death by a
    // signal fails like a non-zero status.
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("isql-fb falhou");
}

}  // namespace

bool TServidorFirebird::Disponivel() { return fs::exists(kServidor) && fs::exists(kIsql); }

TServidorFirebird::TServidorFirebird()
{
    const std::string raiz = FPasta.Path();
    // Copies, not links: the server finds its character sets through the
    // real files of its own root.
    for (const char* pasta : {"intl", "plugins"})
        fs::copy(std::string(kRaiz) + "/" + pasta, raiz + pasta, fs::copy_options::recursive);
    for (const char* arquivo : {"firebird.msg", "plugins.conf"})
        fs::copy_file(std::string(kRaiz) + "/" + arquivo, raiz + arquivo);
    ForceDirectories(raiz + "trava");
    ForceDirectories(raiz + "tmp");
    FPorta = PortaLivre();
    // Written before isql-fb runs, because its embedded engine works on the same root. The port is
    // also part of IpcName (40123 gives KIVO_TESTE_40123), which tells servers running side by
    // side apart.
    WriteFileBytes(raiz + "firebird.conf", "RemoteServicePort = " + std::to_string(FPorta) +
                                               "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " + raiz +
                                               "security3.fdb\nServerMode = Super\nIpcName = KIVO_TESTE_" +
                                               std::to_string(FPorta) +
                                               "\nAuthServer = Srp\nAuthClient = Srp\nUserManager = Srp\n");
    WriteFileBytes(raiz + "databases.conf", "security.db = " + raiz + "security3.fdb\n");

    // A security database of its own, made empty by the embedded engine of
    // the command-line tool (the user manager adds its table with the first
    // user): the system's one is neither read nor needed, so no right of
    // the server's account is.
    TAmbiente ambiente(raiz);
    const std::string seguranca = raiz + "security3.fdb";
    WriteFileBytes(raiz + "criar.sql", "create database '" + seguranca + "';\n");
    Isql(ambiente, {"-q", "-i", raiz + "criar.sql"});
    WriteFileBytes(raiz + "usuario.sql",
                   "create or alter user SYSDBA password 'masterkey' using plugin Srp;\ncommit;\n");
    Isql(ambiente, {"-q", "-user", "SYSDBA", "-i", raiz + "usuario.sql", seguranca});

    Iniciar();
}

void TServidorFirebird::Iniciar()
{
    const std::string raiz = FPasta.Path();
    TAmbiente ambiente(raiz);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    const std::string log = raiz + "servidor.log";
    // Append mode keeps the output of earlier runs across a restart. Descriptor 2 is duplicated
    // from 1 after this, so errors land in the same log.
    posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    std::vector<char*> argv = {const_cast<char*>(kServidor), nullptr};
    const int rc = posix_spawn(&FPid, kServidor, &acoes, nullptr, argv.data(), ambiente.Env());
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0) {
        // A failed posix_spawn may leave the pid unspecified; -1 makes Matar and the destructor do
        // nothing.
        FPid = -1;
        throw std::runtime_error("o servidor Firebird não iniciou");
    }
    // Ready when it answers on its port.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Tries every 20 ms for about 30 s. WNOHANG notices a child that has already ended, so a
    // server that cannot start fails early, with its log as the message.
    while (!Atende(FPorta)) {
        if (std::chrono::steady_clock::now() > limite || waitpid(FPid, nullptr, WNOHANG) == FPid)
            throw std::runtime_error("o servidor Firebird não atendeu: " + ReadFileBytes(log));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TServidorFirebird::Matar()
{
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    // Blocks until the process is gone, so its port and files are released before a following
    // Iniciar. The -1 then keeps the destructor from signalling a pid the system may have reused.
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

TServidorFirebird::~TServidorFirebird()
{
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    // 500 turns of 20 ms give about 10 s for an orderly stop before SIGKILL. FPasta is destroyed
    // after this body, so the server has ended before its folder object goes.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(FPid, nullptr, WNOHANG) == FPid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
}

std::string TServidorFirebird::Host() const { return "127.0.0.1/" + std::to_string(FPorta); }
