#pragma once
// The card-payment client of a terminal that works without the card program:
// it never reaches one, so every card payment counts as refused. It sends
// nothing, so it cancels nothing either: a cancellation answers false and the
// transaction stays on record as not cancelled.

#include "sale/uIDispositivos.h"
#include "sale/uModelVenTef.h"

#include <memory>

class TTEFNulo : public ITEF {
public:
    std::unique_ptr<TVenTef> AdicionarPagamento(TVenda*, TPagamento*) override { return nullptr; }
    bool CancelarPagamento(TVenTef*, TImpressoraProxy*) override { return false; }
    void ConfirmaPagamento(TVenTef*) override {}
    void NaoConfirmaPagamento(TVenTef*) override {}
    void ImprimirComprovante(TVenTef*, TImpressoraProxy*) override {}
    void FuncoesAdm(TImpressoraProxy*) override {}
    void TratarPendentes(TModelList<TVenTef>&) override {}
};
