// The non-fiscal printouts: the sale receipt without fiscal device, the
// credit vouchers, the deleted sale, the goods separation and the cash
// receipts.

#include "uImpressoraProxy.h"

#include "uIDMFastReport.h"
#include "uSysUtils.h"

namespace {

// Until these printouts are written, asking for one raises, so that nothing
// looks printed when it was not.
[[noreturn]] void SemComprovante(const std::string& nome)
{
    throw Exception("Comprovante de " + nome + " não disponível nesta versão");
}

}  // namespace

void TImpressoraProxyPadrao::ImprimirExtratoNaoFiscal(const TVenda&) { SemComprovante("venda não fiscal"); }

void TImpressoraProxyPadrao::ImprimirCupomVinculado(const TVenda&) { SemComprovante("cupom vinculado"); }

void TImpressoraProxyPadrao::ImprimirSeparacao(const TVenda&) { SemComprovante("separação de mercadoria"); }

void TImpressoraProxyPadrao::ImprimirVendaExcluida(const TVenda&) { SemComprovante("venda excluída"); }

void TImpressoraProxyPadrao::ImprimirAbertura(double) { SemComprovante("abertura do caixa"); }

void TImpressoraProxyPadrao::ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista)
{
    if (GetModelo() == "Windows") {
        ModuloRelatorios().ImprimirFechamentoCaixa(pUsuario, pLista);
        return;
    }
    SemComprovante("fechamento do caixa");
}

void TImpressoraProxyPadrao::Suprimento(TCaixaMovimento&) { SemComprovante("suprimento de caixa"); }

void TImpressoraProxyPadrao::Sangria(TCaixaMovimento&) { SemComprovante("retirada de caixa"); }
