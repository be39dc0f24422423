/*
 * Plays a serial scale on a pseudo-terminal: the program under test opens the slave side, and a
 * background thread reads its bytes from the master and answers them. Replies are queued by
 * request byte, either directly or parsed from a script, and consist of pauses and pieces of
 * bytes. FMutex guards the queues, counters, received bytes and stop flag, and FMudou announces
 * changes to them. A generation number lets Limpar abandon a reply in progress, and a pipe wakes
 * the thread for shutdown.
 */
#include "tools/balancasim/uSimuladorBalanca.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno at the time of the call, so cleanup done before it has to save and restore errno.
[[noreturn]] void Falha(const std::string& o_que) { throw std::runtime_error(o_que + ": " + std::strerror(errno)); }

int Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted piece starting at s[i] == '"'; i ends after the closing quote.
std::string LerAspas(const std::string& s, size_t& i)
{
    std::string out;
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character leaves the loop and is reported as an unclosed quote.
        if (++i >= s.size()) break;
        switch (s[i]) {
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            const int a = i + 1 < s.size() ? Hex(s[i + 1]) : -1;
            const int b = i + 2 < s.size() ? Hex(s[i + 2]) : -1;
            if (a < 0 || b < 0) throw std::invalid_argument("escape \\x sem dois dígitos hexadecimais");
            // Two digits are required: \x1F gives 1 * 16 + 15 = 31.
            out += static_cast<char>(a * 16 + b);
            // Stops on the second digit; the loop's own step moves past it.
            i += 2;
            break;
        }
        default: throw std::invalid_argument(std::string("escape desconhecido \\") + s[i]);
        }
    }
    throw std::invalid_argument("aspas sem fechamento");
}

std::string Aparado(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    // Also drops the "\r" that ends a line of a script saved with CRLF.
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

}  // namespace

TRespostaBalanca TSimuladorBalanca::LerResposta(const std::string& texto)
{
    // Each number is the delay before the piece that follows it. The text 100 "A" 50 "B" 20
    // becomes {100, A}, {50, B} and {20, nothing}. Blank text gives a reply without pieces, which
    // still counts as answered but sends nothing.
    TRespostaBalanca resposta;
    int pausa = 0;
    bool pendente = false;
    size_t i = 0;
    while (i < texto.size()) {
        const char c = texto[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '-') {
            // A dash merely separates, so it never makes a number negative.
            ++i;
        } else if (c == '"') {
            resposta.push_back({pausa, LerAspas(texto, i)});
            pausa = 0;
            pendente = false;
        } else if (c >= '0' && c <= '9') {
            size_t fim = i;
            while (fim < texto.size() && texto[fim] >= '0' && texto[fim] <= '9') ++fim;
            // Consecutive pauses add up: 100 - 50 "A" waits 150 ms.
            pausa += std::atoi(texto.substr(i, fim - i).c_str());
            pendente = true;
            i = fim;
        } else {
            throw std::invalid_argument(std::string("caractere inesperado '") + c + "'");
        }
    }
    // A pause at the end still delays the end of the reply.
    if (pendente) resposta.push_back({pausa, ""});
    return resposta;
}

TSimuladorBalanca::TSimuladorBalanca()
{
    FMestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMestre < 0) Falha("posix_openpt");
    char nome[128];
    if (grantpt(FMestre) != 0 || unlockpt(FMestre) != 0 || ptsname_r(FMestre, nome, sizeof nome) != 0) {
        // close() may overwrite errno, which Falha needs for its message.
        const int e = errno;
        close(FMestre);
        errno = e;
        Falha("pseudo-terminal");
    }
    FPorta = nome;
    // Kept open for the object's whole life. If the last slave descriptor closed, the master would
    // report a hang-up between one client and the next.
    FEscravo = open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FEscravo < 0 || pipe2(FDespertar, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int e = errno;
        if (FEscravo >= 0) close(FEscravo);
        close(FMestre);
        errno = e;
        Falha("pseudo-terminal");
    }
    // A real scale line: no echo, no line editing, no translation.
    termios tio{};
    if (tcgetattr(FEscravo, &tio) == 0) {
        // With echo left on, the terminal would send the simulator's replies back to the master,
        // where they would be read as requests.
        cfmakeraw(&tio);
        tcsetattr(FEscravo, TCSANOW, &tio);
    }
    // Started last, because the thread uses the descriptors set up above.
    FThread = std::thread([this] { Executar(); });
}

TSimuladorBalanca::~TSimuladorBalanca()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FParar = true;
    }
    // The thread may be in either of two waits: the notification ends a pause inside a reply, and
    // the byte in the pipe ends the poll, which has no time-out.
    FMudou.notify_all();
    [[maybe_unused]] ssize_t n = write(FDespertar[1], "x", 1);
    // Joined before the descriptors are closed, so the thread cannot use a closed or reused
    // number.
    if (FThread.joinable()) FThread.join();
    close(FDespertar[0]);
    close(FDespertar[1]);
    close(FEscravo);
    close(FMestre);
}

void TSimuladorBalanca::Responder(char pedido, const std::vector<TRespostaBalanca>& respostas)
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Adds to what is queued for this byte. If the earlier replies are used up, the next request
    // gets the first one added here.
    auto& fila = FRespostas[pedido];
    fila.insert(fila.end(), respostas.begin(), respostas.end());
}

void TSimuladorBalanca::Roteiro(const std::string& texto)
{
    size_t inicio = 0;
    int numero = 0;
    // The comparison includes the end so that an empty last line is visited too; inicio then
    // becomes size + 1 and the loop stops.
    while (inicio <= texto.size()) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        const std::string linha = Aparado(texto.substr(inicio, fim - inicio));
        inicio = fim + 1;
        ++numero;
        // A request for the character '#' has to be written \x23, since a line starting with '#'
        // is a comment.
        if (linha.empty() || linha[0] == '#') continue;
        try {
            const size_t espaco = linha.find_first_of(" \t");
            const std::string nome = linha.substr(0, espaco);
            // The rest keeps its leading blank, which LerResposta skips. A request with nothing
            // after it gets an empty reply.
            const std::string resto = espaco == std::string::npos ? "" : linha.substr(espaco);
            char pedido;
            if (nome == "ENQ") pedido = '\x05';
            else if (nome.size() == 1)
                pedido = nome[0];
            else if (nome.size() == 4 && nome[0] == '\\' && nome[1] == 'x' && Hex(nome[2]) >= 0 && Hex(nome[3]) >= 0)
                pedido = static_cast<char>(Hex(nome[2]) * 16 + Hex(nome[3]));
            else
                throw std::invalid_argument("pedido desconhecido '" + nome + "'");
            Responder(pedido, {LerResposta(resto)});
        } catch (const std::invalid_argument& e) {
            // Adds the 1-based line number. Replies from the lines before it are already queued by
            // then.
            throw std::invalid_argument("linha " + std::to_string(numero) + ": " + e.what());
        }
    }
}

void TSimuladorBalanca::Limpar()
{
    std::lock_guard<std::mutex> lock(FMutex);
    // A reply in progress holds the old number, so its next Pausa returns false and its remaining
    // pieces are not sent.
    ++FGeracao;
    FMudou.notify_all();
    FRespostas.clear();
    FProxima.clear();
    FRecebidos.clear();
    FRespondidos = 0;
    FConcluidos = 0;
}

void TSimuladorBalanca::Enviar(const std::string& bytes) { Escrever(bytes); }

termios TSimuladorBalanca::Linha() const
{
    termios tio{};
    // Both ends share one terminal, so this shows the settings a client applied to the port.
    tcgetattr(FEscravo, &tio);
    return tio;
}

bool TSimuladorBalanca::AguardarRecebidos(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(FMutex);
    // Counts bytes since the last Limpar, not since this call, and returns false on time-out.
    return FMudou.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FRecebidos.size() >= n; });
}

std::string TSimuladorBalanca::Recebidos() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FRecebidos;
}

int TSimuladorBalanca::Respondidos() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Counted when a reply is chosen, before its pauses; AguardarRespondidos waits for the
    // separate count of finished replies.
    return FRespondidos;
}

bool TSimuladorBalanca::AguardarRespondidos(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(FMutex);
    return FMudou.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FConcluidos >= n; });
}

bool TSimuladorBalanca::Pausa(int ms, unsigned geracao)
{
    std::unique_lock<std::mutex> lock(FMutex);
    auto interrompido = [&] { return FParar || FGeracao != geracao; };
    // Sleeps on the condition so that shutdown or Limpar can cut the pause short. A zero pause
    // skips the wait but still makes the check below.
    if (ms > 0) FMudou.wait_for(lock, std::chrono::milliseconds(ms), interrompido);
    return !interrompido();
}

void TSimuladorBalanca::Escrever(const std::string& bytes)
{
    size_t feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = write(FMestre, bytes.data() + feito, bytes.size() - feito);
        // A write may take only part of the bytes; the loop continues from there. Interrupted or
        // momentarily refused writes are retried, and other errors abandon the rest.
        if (n > 0) feito += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

void TSimuladorBalanca::Atender(char pedido)
{
    TRespostaBalanca resposta;
    unsigned geracao;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        geracao = FGeracao;
        // Recorded even when no reply is queued, so tests can see unanswered requests.
        FRecebidos += pedido;
        FMudou.notify_all();
        auto it = FRespostas.find(pedido);
        if (it == FRespostas.end() || it->second.empty()) return;
        size_t& proxima = FProxima[pedido];
        // The last reply repeats: with two queued, requests get replies 0, 1, 1, 1. The index
        // stops at 2, one past the end, where a reply added later will be found. The reply is
        // copied so that it can be sent without holding the lock.
        resposta = it->second[std::min(proxima, it->second.size() - 1)];
        if (proxima < it->second.size()) ++proxima;
        ++FRespondidos;
    }
    for (const TTrechoResposta& t : resposta) {
        if (!Pausa(t.PausaMs, geracao)) return;
        Escrever(t.Bytes);
    }
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Reached only when no pause was interrupted, after the last piece was written.
        ++FConcluidos;
    }
    FMudou.notify_all();
}

void TSimuladorBalanca::Executar()
{
    char buffer[256];
    for (;;) {
        pollfd p[2] = {{FMestre, POLLIN, 0}, {FDespertar[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR) return;
        {
            // Checked after each wake. The pipe is never drained, because its byte is written only
            // when stopping.
            std::lock_guard<std::mutex> lock(FMutex);
            if (FParar) return;
        }
        if (!(p[0].revents & POLLIN)) continue;
        const ssize_t n = read(FMestre, buffer, sizeof buffer);
        if (n <= 0) continue;
        // Requests are served one at a time in order, so the pauses of one reply also hold back
        // the bytes behind it.
        for (ssize_t i = 0; i < n; ++i) Atender(buffer[i]);
    }
}
