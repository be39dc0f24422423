#pragma once
// A scale on a pseudo-terminal: the program (or a test) opens Porta() as its
// serial port; the simulator answers each request byte ("P" of the Magna
// scale, ENQ of the P05 stand-in) with the next reply scripted for it.
//
// A reply is a list of pieces, each sent after its own pause, so replies can
// be slow or partial; an empty reply answers nothing. When the replies of a
// request run out, the last one is repeated. See README.md for the script
// format.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

struct TTrechoResposta {
    int PausaMs = 0;  // before the bytes go out
    std::string Bytes;
};
using TRespostaBalanca = std::vector<TTrechoResposta>;

class TSimuladorBalanca {
public:
    // Opens the pseudo-terminal and starts answering. Raises
    // std::runtime_error when no pseudo-terminal can be had.
    TSimuladorBalanca();
    ~TSimuladorBalanca();
    TSimuladorBalanca(const TSimuladorBalanca&) = delete;
    TSimuladorBalanca& operator=(const TSimuladorBalanca&) = delete;

    // Device path of the scale's end ("/dev/pts/7").
    const std::string& Porta() const { return FPorta; }

    // Appends replies to the ones scripted for the request byte.
    void Responder(char pedido, const std::vector<TRespostaBalanca>& respostas);
    // Appends the replies of a script text (see README.md). Raises
    // std::invalid_argument naming the line that cannot be read.
    void Roteiro(const std::string& texto);
    // Forgets the scripted replies and what was received; a reply being
    // sent stops where it is.
    void Limpar();
    // Sends bytes unasked, as a scale that streams its weight does.
    void Enviar(const std::string& bytes);
    // The line settings the program left on the port.
    termios Linha() const;

    // Every byte received so far.
    std::string Recebidos() const;
    // Waits (at most timeoutMs) until n bytes were received.
    bool AguardarRecebidos(size_t n, int timeoutMs) const;
    // Requests that had a scripted reply, answered or being answered.
    int Respondidos() const;
    // Waits (at most timeoutMs) until n requests were answered completely.
    bool AguardarRespondidos(int n, int timeoutMs) const;

    // One reply of a script line ("\"\\t 1.234kg\\r\"", "- ", "\"a\" 300 \"b\"").
    static TRespostaBalanca LerResposta(const std::string& texto);

private:
    void Executar();
    void Atender(char pedido);
    // Waits ms unless the simulator stops or forgets its script (geracao
    // changes); false then.
    bool Pausa(int ms, unsigned geracao);
    void Escrever(const std::string& bytes);

    int FMestre = -1;
    int FEscravo = -1;  // kept open so the line lives between two openings
    int FDespertar[2] = {-1, -1};
    std::string FPorta;
    std::thread FThread;

    mutable std::mutex FMutex;
    mutable std::condition_variable FMudou;
    bool FParar = false;
    std::map<char, std::vector<TRespostaBalanca>> FRespostas;
    std::map<char, size_t> FProxima;
    std::string FRecebidos;
    int FRespondidos = 0;
    int FConcluidos = 0;
    unsigned FGeracao = 0;
};
