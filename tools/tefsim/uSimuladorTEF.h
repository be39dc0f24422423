#pragma once
// A card-payment program that the terminal reaches through the IntPos file
// exchange, for tests and for trying the program without a card program.
// It takes each request "IntPos.001" from the request folder and answers in
// the reply folder as the card programs do: the acknowledgement
// "IntPos.Sts", then, for a sale, cancellation or administrative run, the
// reply "IntPos.001". Both are written under a temporary name and renamed,
// so the terminal never reads half a file. Files are ANSI with CR LF.
//
// What it answers comes from a script per operation ("CRT", "CARTDIGI",
// "CNF", "NCN", "CNC", "ADM"): approve or refuse, any field changed, added or
// left out, delays, no acknowledgement, another identification, raw lines
// (short ones, a key twice), the request taken away or left in place.
//
// A ledger keeps every approved transaction with its identification
// (001-000) and control code (027-000) and what became of it; a
// confirmation or undo that matches no approved transaction, or that settles
// one the other way, is flagged.
//
// Time is the simulator's own: Avancar(ms) moves it on and does whatever
// falls due. Tests call it from the card exchange's pause hook, so nothing
// sleeps; Iniciar() runs it on real time in a thread of its own.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What the card program does with one request.
struct TRoteiroTEF {
    bool Aprovar = true;
    // Fields set in the reply, in order: a field the reply has takes the new
    // value in place, any other is added at the end.
    std::vector<std::pair<std::string, std::string>> Campos;
    // Fields left out of the reply.
    std::vector<std::string> SemCampos;
    // Lines written as they are after the fields (short lines, a key twice).
    std::vector<std::string> LinhasExtras;
    // Milliseconds from taking the request to the acknowledgement, and from
    // the acknowledgement to the reply.
    int AtrasoStatus = 0;
    int AtrasoResposta = 0;
    // Takes the request but never acknowledges nor acts on it (a card
    // program that is not running properly).
    bool SemStatus = false;
    // The acknowledgement carries another identification; the right one
    // replaces it this many milliseconds later (-1: never, and no reply).
    std::string IdentificacaoStatus;
    int StatusCorretoApos = -1;
    // The reply carries another identification; once the terminal took it
    // away the right reply follows.
    std::string IdentificacaoResposta;
    bool RespostaCorretaDepois = false;
    // Takes the request out of the request folder (false: reads it and
    // leaves it where it is).
    bool ApagaRequisicao = true;
    // File names as the card program writes them (their case varies).
    std::string NomeStatus = "IntPos.Sts";
    std::string NomeResposta = "IntPos.001";
    // Receipt lines (028-000, 029-NNN), written in double quotes.
    std::vector<std::string> Comprovante = {"COMPROVANTE DE TRANSACAO", "SIMULADOR TEF", "VIA DO CLIENTE"};
    // Operator message (030-000); empty: a default for approval or refusal.
    std::string Mensagem;
};

// A transaction the simulator approved.
struct TTransacaoSimulada {
    enum TEstado { tsPendente, tsConfirmada, tsDesfeita };
    std::string Operacao;
    std::string Identificacao;  // 001-000
    std::string Finalizacao;    // 027-000
    std::string NSU;            // 012-000
    std::string Valor;          // 003-000 as the request sent it
    TEstado Estado = tsPendente;
    // A later approved cancellation names its NSU.
    bool Cancelada = false;
};

// The SiTef program's answers: its receipts carry the line at which the
// paper is cut (028-001), a sale may carry the change (200-000) and the
// amount charged after a card discount (210-081); amounts are written with
// the decimal comma.
namespace RoteiroSiTef {
// Approved with a receipt of that many lines ("LINHA 01"...) cut at the
// line corte (0: no cut line).
TRoteiroTEF Aprovada(int linhas = 3, int corte = 0);
// Approved with the change and the amount charged as the program writes
// them (an empty one is left out).
TRoteiroTEF ComValores(const std::string& troco, const std::string& cobrado);
TRoteiroTEF Recusada(const std::string& mensagem = "TRANSACAO NEGADA");
}  // namespace RoteiroSiTef

// The PayGo program's answers: amounts in whole cents, the network code
// (739-000) and card BIN (740-000), customer (712-000, 713-NNN) and
// merchant (714-000, 715-NNN) copies besides the full receipt, the copies
// to print (737-000) and whether the transaction waits for a confirmation
// (729-000 "2").
namespace RoteiroPayGo {
struct TVias {
    std::vector<std::string> Cliente;
    std::vector<std::string> Lojista;
    std::string Quais;  // 737-000; empty: left out
    // Lines of the full receipt ("COMPROVANTE 01"...).
    int Completas = 3;
};
// Approved; pedeConfirmacao writes 729-000 = 2 (otherwise it is left out).
TRoteiroTEF Aprovada(const TVias& vias = {}, bool pedeConfirmacao = true);
// Approved with these amounts in cents (an empty one is left as the
// program writes it: 003-000 echoes the request, the others left out).
TRoteiroTEF ComValores(const std::string& total, const std::string& troco, const std::string& desconto);
TRoteiroTEF Recusada(const std::string& mensagem = "TRANSACAO NEGADA");
}  // namespace RoteiroPayGo

class TLivroTEF {
public:
    std::vector<TTransacaoSimulada> Transacoes;
    // Confirmations and undos that match no approved transaction, or that
    // settle one already settled the other way.
    std::vector<std::string> Falhas;
    // Confirmations that close the exchange of a refused request (SiTef
    // confirms a cancellation whatever its answer): no transaction, no
    // fault.
    std::vector<std::string> Encerradas;

    // The transaction of that operation and identification (the last one),
    // nullptr when none.
    const TTransacaoSimulada* Procura(const std::string& operacao, const std::string& identificacao) const;
    int Quantas(TTransacaoSimulada::TEstado estado) const;
};

// One request as the simulator read it.
struct TRequisicaoTEF {
    std::string Operacao;
    std::string Identificacao;
    // Keys and values in the order of the file.
    std::vector<std::pair<std::string, std::string>> Campos;
    std::string Texto;  // as read, converted to UTF-8

    std::string Campo(const std::string& chave) const;
};

class TSimuladorTEF {
public:
    TSimuladorTEF(std::string pastaRequisicao, std::string pastaResposta);
    ~TSimuladorTEF();
    TSimuladorTEF(const TSimuladorTEF&) = delete;
    TSimuladorTEF& operator=(const TSimuladorTEF&) = delete;

    // The next request of that operation follows this script; once the
    // scripts of an operation are used up, its default one is followed.
    void Roteiro(const std::string& operacao, TRoteiroTEF roteiro);
    void Padrao(const std::string& operacao, TRoteiroTEF roteiro);
    // A request that no queued script answers is shown to this choice
    // before its operation's default is taken (nothing: the default). It
    // runs inside the simulator and must not call back into it.
    using TEscolhaRoteiro = std::function<std::optional<TRoteiroTEF>(const TRequisicaoTEF&)>;
    void Escolha(TEscolhaRoteiro escolha);
    // A stopped program takes nothing (the requests stay where they are).
    void Parar(bool parado);

    // Moves the simulator's time on and does what falls due.
    void Avancar(int milissegundos);
    // Runs on real time in a thread until Finalizar (or destruction).
    void Iniciar(int intervalo = 50);
    void Finalizar();

    TLivroTEF Livro() const;
    std::vector<TRequisicaoTEF> Requisicoes() const;
    int64_t Agora() const;

private:
    struct TSaida {
        int64_t Quando = 0;
        bool Resposta = false;  // else an acknowledgement
        std::string Nome;
        std::string Texto;         // UTF-8 lines with CR LF
        bool EsperaSumir = false;  // written once the reply folder holds no reply
        bool Aprovada = false;     // approved transaction written to the ledger
        bool Recusada = false;     // a refusal of the request's own identification
        TTransacaoSimulada Transacao;
        std::string NSUCancelado;  // of the transaction a cancellation cancels
    };

    void Passo();
    // Reads the request waiting, if any, and answers it; a request taken is
    // moved aside, and its file (to delete once answered) returned.
    std::string TomarRequisicao();
    void Atender(const TRequisicaoTEF& req, const TRoteiroTEF& roteiro);
    void Liquidar(const TRequisicaoTEF& req);
    std::string Resposta(const TRequisicaoTEF& req, const TRoteiroTEF& roteiro, const std::string& identificacao,
                         TTransacaoSimulada& transacao);
    void Escrever(const TSaida& saida);
    TRoteiroTEF RoteiroDe(const TRequisicaoTEF& req);

    std::string FPastaReq, FPastaResp;
    mutable std::mutex FMutex;
    int64_t FAgora = 0;
    bool FParado = false;
    int FNSU = 0;
    std::string FRequisicaoDeixada;
    std::map<std::string, std::deque<TRoteiroTEF>> FRoteiros;
    std::map<std::string, TRoteiroTEF> FPadroes;
    TEscolhaRoteiro FEscolha;
    std::vector<TSaida> FSaidas;
    TLivroTEF FLivro;
    std::vector<TRequisicaoTEF> FRequisicoes;
    // Identifications answered with a refusal.
    std::vector<std::string> FRecusadas;
    std::thread FThread;
    bool FRodando = false;
};
