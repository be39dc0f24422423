#include "uEstradaFiscalNFCe.h"

#include <string>

#include "uBLLNFCe.h"
#include "uLiquidacaoVendas.h"
#include "uPontosDeParada.h"

TEstradaFiscalNFCe::TEstradaFiscalNFCe(TBLLVenda& pBLLVenda, TSatProxy* pProxy, TBLLNFCe& pNFCe)
    : TEstradaFiscalSat(pBLLVenda, pProxy), FNFCe(pNFCe)
{
}

void TEstradaFiscalNFCe::Apurar(TLiquidacaoVendas& pLiquidacao)
{
    const TBLLNFCe::TRegistroAcerto registrar = [&](int n, const std::string& texto, bool avisar) {
        pLiquidacao.Registrar(n, texto, avisar);
    };
    FNFCe.AcertarPendentes(registrar);
    PontoDeParada("nfce.acerto.pendentes");
    FNFCe.InutilizarAntigosDevidos(registrar);
    TEstradaFiscalSat::Apurar(pLiquidacao);
}
