#pragma once
// The NFC-e roads of the crash tests, on a demo installation made an NFC-e
// terminal of a São Paulo company in production, issuing through the NFC-e
// issuer to the tax-authority simulator the test runs (its endpoint table,
// CA, the company certificate and the transport time-outs in the
// installation's "sefaz.ini", section [SEFAZ]: TABELA, CA, SCHEMAS, PFX,
// SENHA, TIMEOUT, TIMEOUT_TRANSMISSAO in milliseconds).
//
// Roads (pEstrada):
//   normal        a sale paid in cash on the payment controller, authorised,
//                 finished, archived, printed, then posted as the sale
//                 screen posts it;
//   contingencia  the terminal in offline contingency: the same sale issued
//                 offline (the operator says yes), posted, then sent from
//                 the contingency list;
//   copia         the authority keeps its answers past the time-out: the
//                 first send is left unsure, the operator says yes to
//                 contingency, the copy is issued offline and posted, then
//                 sent (with the transmission's longer time-out), which
//                 withdraws the first note;
//   reemissao     a sale issued offline, issued again under a new number in
//                 normal emission (the old number voided);
//   refazer       a sale issued offline, its note rebuilt and sent.
// Every point where a stop may fall is announced as in the other roads.
//
// Recovery is the restart: the start-up's settlement, the pending sales
// taken back to their payment screen, the contingency list sent by the
// operator, the numbers listed as skipped voided one by one as the voiding
// screen voids them ("INUTILIZADO <series>/<number>"), the posting of
// pending sales and the closing of the cash session ("FECHAMENTO OK", or
// "FECHAMENTO <reason>").

#include <string>

namespace Roteiro {

// Makes a prepared installation (Preparar) an NFC-e terminal.
void PrepararNFCe(const std::string& pPasta);
void PercorrerNFCe(const std::string& pPasta, const std::string& pEstrada);
// pAnunciar: the recovery's own points are announced too (a stop during
// the start-up's settlement, then a second start).
// With pRetomada the points of the pending sales' recovery are announced
// as well (a copy sent on line withdraws its first note there).
void RecuperarNFCe(const std::string& pPasta, bool pAnunciar, bool pRetomada = false);

}  // namespace Roteiro
