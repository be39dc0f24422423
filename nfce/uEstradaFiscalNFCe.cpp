/*
 * Settles what a stop left open on an NFC-e terminal, at start-up, by handing one callback to the
 * NFC-e object's steps so that their findings land in the same settlement record. Numbers and
 * pending notes are dealt with first. Sends and cancellations without a reply come after them and
 * go through the methods inherited from the SAT road.
 */
#include "nfce/uEstradaFiscalNFCe.h"

#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "sale/uLiquidacaoVendas.h"

#include "nfce/uBLLNFCe.h"

#include <string>

TEstradaFiscalNFCe::TEstradaFiscalNFCe(TBLLVenda& pBLLVenda, TSatProxy* pProxy, TBLLNFCe& pNFCe)
    : TEstradaFiscalSat(pBLLVenda, pProxy), FNFCe(pNFCe)
{
}

TEstradaFiscalNFCe::~TEstradaFiscalNFCe() = default;

void TEstradaFiscalNFCe::Apurar(TLiquidacaoVendas& pLiquidacao)
{
    if (!FAcerto) FAcerto = std::make_unique<TBLLNFCe::TAcertoDoInicio>(FNFCe);
    const TBLLNFCe::TRegistroAcerto registrar = [&](int n, const std::string& texto, bool avisar) {
        pLiquidacao.Registrar(n, texto, avisar);
    };
    FNFCe.ConferirNumerosReservados(registrar);
    FNFCe.AcertarPendentes(registrar);
    PontoDeParada("nfce.acerto.pendentes");
    FNFCe.InutilizarAntigosDevidos(registrar);
    // The issuer settles its own sends (nothing is asked here); a
    // cancellation left without its reply is asked of the authority.
    for (int n : pLiquidacao.VendasPendentes()) ResolverSemResposta(pLiquidacao, n, false);
    for (int n : CancelamentosPorRegistrar()) {
        if (!FNFCe.SefazAguardada()) {
            ResolverSemResposta(pLiquidacao, n, true);
            continue;
        }
        // With the authority already out of reach, a failure of this check is recorded against its
        // sale, and the loop goes on to the remaining cancellations.
        try {
            if (RequisicaoSemResposta(n, true)) pLiquidacao.Registrar(n, TBLLNFCe::TextoSefazAguardada(), true);
        } catch (const std::exception& e) {
            pLiquidacao.Registrar(n, std::string(e.what()) + ". A venda " + IntToStr(n) + " fica pendente.", true);
        }
    }
}
