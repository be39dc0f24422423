#pragma once
// The contingency copy of an NFC-e sale. A sale whose note could not reach
// the tax authority is issued again as a copy in offline contingency: the
// first row keeps status 35 and its items and is marked with the copy's
// number (VEND.C2_NVENDA_COPIA_CONTINGENCIA); the copy takes the first row's
// payment rows with their ids, so that card records, the card program's
// kept replies and its identifications stay with them. A marked first row
// is never recovered, listed as pending or waited for by the cash closing.

#include <vector>

class TDBConnection;
class TVenda;

// Inside the caller's transaction: drops the copy's own payment rows, moves
// the first row's ones to the copy and marks the first row. The copy's
// payments in memory take the first row's ids (pIdsPrimeira, in the order of
// pCopia->Pagamentos).
void TransferirParaCopiaContingencia(TDBConnection* pConnectionLocalSat, int pNVendaPrimeira, TVenda* pCopia,
                                     const std::vector<int>& pIdsPrimeira);
// The copy a first row was marked with (0: not marked).
int NVendaCopiaContingencia(TDBConnection* pConnectionLocalSat, int pNVenda);
// The first row of which the sale is the contingency copy (0: none).
int NVendaPrimeiraDaCopia(TDBConnection* pConnectionLocalSat, int pNVenda);
