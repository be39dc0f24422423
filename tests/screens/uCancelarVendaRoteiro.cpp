/*
 * Builds sales through the business layer for the cancellation tests and hands back their numbers.
 * Each public function starts from the same helper, which adds the items, saves the sale and moves
 * it to status 20, and then takes it a different distance: issued on the device, stored as an
 * authorised note, or left at a given status. Where a sale is finished, finishing and storing the
 * issue share one local transaction, so a failure undoes both and the exception reaches the
 * caller.
 */
#include "tests/screens/uCancelarVendaRoteiro.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenda.h"

#include "sat/uCFe.h"
#include "sat/uSatProxy.h"

#include "devices/tef/uTEFProxy.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TVenda> NovaVendaTeste(TBLLVenda& bll, const std::vector<int>& produtos)
{
    std::unique_ptr<TVenda> v = bll.NovaVenda(0);
    for (int procod : produtos) {
        auto p = bll.BLLProduto().LoadProduto(procod);
        const double preco = p->ProTab1;
        bll.AdicionaItem(p, 1, 0, v.get(), preco, "");
    }
    // The sale is saved before its status is moved, so a stored row exists for the change.
    bll.Save(v.get());
    bll.MudarStatus(v.get(), 20);
    return v;
}

// Paid: the payment screen's step before the sale is finished.
void Pago(TBLLVenda& bll, TVenda& v)
{
    v.STCOD = StatusVenda::Pago;
    bll.Save(&v);
}

}  // namespace

int EmitirVendaTeste(TBLLVenda& pBLL, const std::vector<int>& pProdutos,
                     const std::vector<std::pair<int, double>>& pPagamentos, TTEFProxy* pTEF,
                     TImpressoraProxy* pImpressora)
{
    std::unique_ptr<TVenda> v = NovaVendaTeste(pBLL, pProdutos);
    for (const auto& [carteira, valor] : pPagamentos) {
        TPagamento* p = pBLL.AdicionaPagamento(v.get(), carteira, valor);
        // The card proxy gets the payment object the business layer has just made, so the two stay
        // linked.
        if (pTEF && carteira == 2) pTEF->AdicionaPagamento(v.get(), p);
    }
    Pago(pBLL, *v);
    TSatProxy proxy(&pBLL);
    TDBConnection* local = pBLL.ConnectionLocalSat();
    const int t = local->StarTransaction();
    try {
        pBLL.FinalizarVenda(v.get());
        std::string xml;
        proxy.EnviarDadosVenda(*v, xml);
        local->Commit(t);
    } catch (...) {
        // The failure may come from the commit itself, so the transaction is rolled back only if
        // it is still open. The original exception then goes on.
        if (local->HasTransaction(t)) local->Rollback(t);
        throw;
    }
    // The card steps come after the commit, so no card is confirmed for a sale whose issue was
    // rolled back.
    if (pTEF) {
        pTEF->DocumentoFiscalEmitido(v.get());
        pTEF->ConfirmaPagamentos(v.get());
        pTEF->ImprimirComprovantes(v.get(), pImpressora);
    }
    return v->NVENDA;
}

int EmitirNFCeTeste(TBLLVenda& pBLL, const std::vector<int>& pProdutos,
                    const std::vector<std::pair<int, double>>& pPagamentos, const std::string& pChave)
{
    std::unique_ptr<TVenda> v = NovaVendaTeste(pBLL, pProdutos);
    for (const auto& [carteira, valor] : pPagamentos) pBLL.AdicionaPagamento(v.get(), carteira, valor);
    Pago(pBLL, *v);
    TDBConnection* local = pBLL.ConnectionLocalSat();
    const int t = local->StarTransaction();
    try {
        pBLL.FinalizarVenda(v.get());
        v->MODELO_DOC = "65";
        v->CHAVE_ACESSO = pChave;
        v->NUM_SERIE_EQUIP = "9999";
        v->NRCUPFISCAL = 981;
        v->STCOD = 40;
        // Saved without a transaction of its own, because the one opened above must cover the
        // finishing and these fields together.
        pBLL.SaveNoTransaction(v.get());
        local->Commit(t);
    } catch (...) {
        if (local->HasTransaction(t)) local->Rollback(t);
        throw;
    }
    return v->NVENDA;
}

int VendaNaoFinalizadaTeste(TBLLVenda& pBLL, int pSTCOD, bool pEmitidaAberta)
{
    std::unique_ptr<TVenda> v = NovaVendaTeste(pBLL, {1});
    pBLL.AdicionaPagamento(v.get(), 1, v->VALTOTAL);
    // Goes on with the sale as stored, not the object just built, before forcing the status.
    v = pBLL.LoadVenda(v->NVENDA);
    v->STCOD = pSTCOD;
    if (pEmitidaAberta) {
        v->SITREG = "P";
        v->CHAVE_ACESSO = "35261261099008000141650040000009901000009905";
        v->MODELO_DOC = "65";
        v->NRCUPFISCAL = 990;
    }
    pBLL.Save(v.get());
    return v->NVENDA;
}
