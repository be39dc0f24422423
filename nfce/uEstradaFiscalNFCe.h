#pragma once
// The fiscal road of an NFC-e terminal (IEstradaFiscal) for the finishing
// and the start-up settlement: the issuer's replies in the journal are the
// documents, as on the SAT road, and the tax authority tells what became of
// the notes a stop left between "signed" and "finished".
//
// Its own pass, first in the settlement: the note numbers a stop left
// drawn are accounted for (TBLLNFCe::ConferirNumerosReservados), the sales
// left at status 35 are settled by their stored keys
// (TBLLNFCe::AcertarPendentes), the old numbers of re-issued sales still
// owed are voided, then the cancellations asked without a readable answer
// are settled by the authority's consultation. Once the authority is found
// out of reach, the steps after that need it wait for the next start.

#include "sat/uEstradaFiscalSat.h"

#include "nfce/uBLLNFCe.h"

#include <memory>

class TEstradaFiscalNFCe : public TEstradaFiscalSat {
public:
    // pNFCe: the NFC-e business object (borrowed; the process's singleton).
    TEstradaFiscalNFCe(TBLLVenda& pBLLVenda, TSatProxy* pProxy, TBLLNFCe& pNFCe);
    ~TEstradaFiscalNFCe() override;
    std::string Nome() const override { return "NFC-e"; }
    // From here until the road goes (the end of the settlement), once a
    // request finds the tax authority out of reach, every later step that
    // needs it waits for the next start (TBLLNFCe::TAcertoDoInicio): one
    // time-out at most, told once.
    void Apurar(TLiquidacaoVendas& pLiquidacao) override;

private:
    TBLLNFCe& FNFCe;
    std::unique_ptr<TBLLNFCe::TAcertoDoInicio> FAcerto;
};
