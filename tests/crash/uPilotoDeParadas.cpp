/*
 * Runs a child program and follows its output line by line, so that a caller can kill it at an
 * exact announced point or act there. The child writes "PASSO" lines and waits on its standard
 * input; one newline is sent back for each announcement, which keeps the two in lockstep. Both
 * public overloads go through one loop, which collects the text, step names and exit code. The
 * caller must have SIGPIPE ignored, since the child may be gone when the newline is written.
 */
#include "tests/crash/uPilotoDeParadas.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

TResultadoPiloto Rodar(const std::vector<std::string>& pArgumentos, int pPararEm,
                       const std::function<void(int, const std::string&)>& pNoPasso, int pLimiteSegundos,
                       bool pCongelado)
{
    int entrada[2], saida[2];
    // Close-on-exec keeps the parent's pipe ends out of the child; the dup2 actions below clear
    // the flag on descriptors 0, 1 and 2 only.
    if (pipe2(entrada, O_CLOEXEC) != 0 || pipe2(saida, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : pArgumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(entrada[0]);
    // With the parent's copy of the write end closed, read returns 0 once the child's side is
    // closed, which ends the loop.
    close(saida[1]);
    if (rc != 0) {
        close(entrada[1]);
        close(saida[0]);
        throw std::runtime_error("não foi possível iniciar " + pArgumentos[0]);
    }

    TResultadoPiloto r;
    std::string linha;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(pLimiteSegundos);
    bool fim = false;
    while (!fim) {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (resta.count() <= 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(entrada[1]);
            close(saida[0]);
            throw std::runtime_error("o piloto não terminou a tempo:\n" + r.Texto);
        }
        pollfd p{saida[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check above.
        if (poll(&p, 1, int(resta.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(saida[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.Texto.append(buf, size_t(n));
        linha.append(buf, size_t(n));
        size_t nl;
        // One read may carry several lines or part of one; the unfinished tail stays in linha for
        // the next read.
        while ((nl = linha.find('\n')) != std::string::npos) {
            const std::string l = linha.substr(0, nl);
            linha.erase(0, nl + 1);
            if (l.rfind("PASSO ", 0) != 0) continue;
            ++r.Passos;
            // The search starts after the six characters of "PASSO ": "PASSO 3 abc" has its next
            // space at 7 and gives the name "abc".
            const size_t espaco = l.find(' ', 6);
            r.Nomes.push_back(espaco == std::string::npos ? std::string() : l.substr(espaco + 1));
            if (pNoPasso) {
                if (pCongelado) {
                    kill(pid, SIGSTOP);
                    // Stopped once the kernel says so, not when asked.
                    int estado = 0;
                    while (waitpid(pid, &estado, WUNTRACED) < 0 && errno == EINTR) {}
                }
                pNoPasso(r.Passos, r.Nomes.back());
                if (pCongelado) kill(pid, SIGCONT);
            }
            // Steps count from 1, so 0 never stops the child.
            if (r.Passos == pPararEm) {
                // Exactly here: the program waits for its go-ahead.
                kill(pid, SIGKILL);
                r.Parado = true;
                fim = true;
                break;
            }
            const char go = '\n';
            if (write(entrada[1], &go, 1) != 1) {}
        }
    }
    close(entrada[1]);
    close(saida[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // An exit by signal gives -1; after a requested stop Saida is left untouched.
    if (!r.Parado) r.Saida = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TResultadoPiloto RodarPiloto(const std::vector<std::string>& pArgumentos, int pPararEm, int pLimiteSegundos)
{
    return Rodar(pArgumentos, pPararEm, nullptr, pLimiteSegundos, false);
}

TResultadoPiloto RodarPiloto(const std::vector<std::string>& pArgumentos,
                             const std::function<void(int, const std::string&)>& pNoPasso, int pLimiteSegundos,
                             bool pCongelado)
{
    return Rodar(pArgumentos, 0, pNoPasso, pLimiteSegundos, pCongelado);
}
