#include "nfce/uEstradaFiscalNFCe.h"

#include <string>

#include "nfce/uBLLNFCe.h"
#include "sale/uLiquidacaoVendas.h"
#include "platform/uPontosDeParada.h"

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
