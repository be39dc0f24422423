#pragma once
// The card program simulator as a program a cashier tries the terminal
// with: what it answers is asked for by the amount typed for the card
// payment, and what becomes of each transaction is told line by line.
//
//   cents ,51  the card is declined ("TRANSACAO NEGADA")
//   cents ,52  the card program never answers (the terminal gives up after
//              its seven attempts: "TEF Não está ativo")
//   any other  approved, with a receipt of the card program
//
// Confirmations, undos, cancellations and the administrative functions are
// always answered.

#include "tools/tefsim/uSimuladorTEF.h"

#include <string>
#include <vector>

enum class TDesfechoTEF { Aprovada, Recusada, SemResposta };

// The outcome a sale of that amount asks for (003-000 as the terminal
// writes it: "10,51" for SiTef, "1051" cents for PayGo).
TDesfechoTEF DesfechoPeloValor(const std::string& valor);

// The script of a request by that rule; the amount "R$ 10,51" as the
// receipt and the lines print it.
TRoteiroTEF RoteiroPorValor(const TRequisicaoTEF& req);

// The lines that tell what happened since the last call: each request
// taken with what was answered, each transaction confirmed, undone or
// cancelled, each confirmation or undo that matched nothing.
class TRelatoTEF {
public:
    std::vector<std::string> Novidades(const std::vector<TRequisicaoTEF>& requisicoes, const TLivroTEF& livro);

private:
    size_t FRequisicoes = 0;
    std::vector<std::pair<TTransacaoSimulada::TEstado, bool>> FEstados;
    size_t FFalhas = 0;
};
