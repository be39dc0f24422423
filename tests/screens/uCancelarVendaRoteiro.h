#pragma once
// Issued sales for the sale-cancellation tests, made through the business
// layer on the fiscal device of the moment, and what the tests read back of
// a cancellation. Kept apart from the Qt tests: the CF-e headers cannot
// follow Qt's, whose "emit" macro they would meet.

#include <string>
#include <utility>
#include <vector>

class TBLLVenda;
class TTEFProxy;
class TImpressoraProxy;

// A sale of one unit of each product, paid by the (wallet, value) pairs,
// finished and issued in one local transaction, as the payment screen
// issues it. Card payments (wallet 2) go through the card proxy when one is
// given, and are confirmed and printed after the issue. Returns NVENDA.
int EmitirVendaTeste(TBLLVenda& pBLL, const std::vector<int>& pProdutos,
                     const std::vector<std::pair<int, double>>& pPagamentos, TTEFProxy* pTEF = nullptr,
                     TImpressoraProxy* pImpressora = nullptr);

// The same sale on an NFC-e terminal: finished, then stored as the issuer
// leaves an authorised note (model "65", key, number, status 40).
int EmitirNFCeTeste(TBLLVenda& pBLL, const std::vector<int>& pProdutos,
                    const std::vector<std::pair<int, double>>& pPagamentos, const std::string& pChave);

// A sale of one unit of each product paid in cash, left at that status
// (20, 30) or, with pEmitidaAberta, at 40 with SITREG "P" (issued, not
// finished). Returns NVENDA.
int VendaNaoFinalizadaTeste(TBLLVenda& pBLL, int pSTCOD, bool pEmitidaAberta);
