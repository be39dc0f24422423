#pragma once
// The cash receipts of the printer proxy held in the global `impressoraProxy`:
// the opening receipt, the closing report and the supply and withdrawal
// receipts. The cash business objects print only through these operations;
// the proxy that drives the receipt printer derives this class, and tests
// put a recording one in its place.
//
// Every operation prepares the printer and releases it again, also on
// failure; printer errors reach the caller.

#include "uBaseData.h"
#include "uModelCaixaFechamento.h"
#include "uModelCaixaMovimento.h"
#include "uModelUsuario.h"

class TImpressoraProxy {
public:
    virtual ~TImpressoraProxy() = default;

    // Opening receipt of the open session with its change fund.
    virtual void ImprimirAbertura(double pFundoDeTroco) = 0;
    // Closing report: one row per wallet, totals, and the value left for the
    // next operator.
    virtual void ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista) = 0;
    // "SUPRIMENTO DE CAIXA" receipt of a supply.
    virtual void Suprimento(TCaixaMovimento& pMovimento) = 0;
    // "RETIRADA DE CAIXA" receipt of a withdrawal.
    virtual void Sangria(TCaixaMovimento& pMovimento) = 0;
};
