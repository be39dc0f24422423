/*
 * Turns the replies kept in the device journal into fiscal documents and settles requests that got
 * no readable reply. Apurar walks the pending sales and the cancellations, and asks the device
 * about those without a reply. Emissao and Cancelamento then look up the stored reply and either
 * just read it or also apply it to the sale. Both wrap the resulting tree and its UTF-8 text in a
 * TDocumentoFiscalCFe. The journal is searched by sale number together with NCAIXA.
 */
#include "sat/uEstradaFiscalSat.h"

#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "sale/uBLLVenda.h"
#include "sale/uLiquidacaoVendas.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uISat.h"
#include "sat/uIde.h"
#include "sat/uIdeCanc.h"
#include "sat/uInfCFe.h"
#include "sat/uInfCFeCanc.h"
#include "sat/uSatProxy.h"
#include "sat/uTotal.h"

namespace {

// Fills the common view of a document from whichever tree is given. The pointers are borrowed, so
// the tree must outlive the result, and infCFe, ide and (for a sale) total must exist. A
// cancellation leaves Total at its default.
TDocumentoFiscal Documento(const TCFe* cfe, const TCFeCanc* canc, const std::string& xml)
{
    TDocumentoFiscal d;
    d.XML = xml;
    d.CFe = cfe;
    d.CFeCanc = canc;
    if (cfe) {
        d.NumeroDeSerie = Trim(cfe->infCFe->ide->nserieSAT);
        d.Total = cfe->infCFe->total->vCFe;
    } else if (canc) {
        d.NumeroDeSerie = Trim(canc->infCFe->ide->nserieSAT);
    }
    return d;
}

}  // namespace

TDocumentoFiscalCFe::TDocumentoFiscalCFe(std::unique_ptr<TCFe> pCFe, const std::string& pXMLUtf8)
    : FCFe(std::move(pCFe))
{
    // Assigns the base part only. It reads FCFe because pCFe is already empty after the move; the
    // base then points into the tree this object owns.
    static_cast<TDocumentoFiscal&>(*this) = Documento(FCFe.get(), nullptr, pXMLUtf8);
}

TDocumentoFiscalCFe::TDocumentoFiscalCFe(std::unique_ptr<TCFeCanc> pCFeCanc, const std::string& pXMLUtf8)
    : FCFeCanc(std::move(pCFeCanc))
{
    static_cast<TDocumentoFiscal&>(*this) = Documento(nullptr, FCFeCanc.get(), pXMLUtf8);
}

// Defined here, where TCFe and TCFeCanc are complete types; the header only declares them, and
// unique_ptr needs the full type to delete.
TDocumentoFiscalCFe::~TDocumentoFiscalCFe() = default;

TDocumentoFiscal DocumentoDoCFe(const TCFe& pCFe, const std::string& pXMLUtf8)
{
    return Documento(&pCFe, nullptr, pXMLUtf8);
}

TDocumentoFiscal DocumentoDoCFeCanc(const TCFeCanc& pCFeCanc, const std::string& pXMLUtf8)
{
    return Documento(nullptr, &pCFeCanc, pXMLUtf8);
}

TEstradaFiscalSat::TEstradaFiscalSat(TBLLVenda& pBLLVenda, TSatProxy* pProxy)
    : FBLLVenda(pBLLVenda),
      FJornal(std::make_unique<TBLLSatLog>(pBLLVenda.ConnectionLocalSat(), pBLLVenda.ConnectionZIRADodu())),
      FProxyEmprestado(pProxy)
{
}

TEstradaFiscalSat::~TEstradaFiscalSat() = default;

// A borrowed proxy wins; otherwise one is made at the first call and kept. If creation throws,
// FProxy stays null and the next call tries again.
TSatProxy& TEstradaFiscalSat::Proxy()
{
    if (FProxyEmprestado) return *FProxyEmprestado;
    if (!FProxy) FProxy = std::make_unique<TSatProxy>(&FBLLVenda);
    return *FProxy;
}

// Settles sends first, then cancellations. A failure is registered for its own sale, so the loops
// go on to the next.
void TEstradaFiscalSat::Apurar(TLiquidacaoVendas& pLiquidacao)
{
    for (int n : pLiquidacao.VendasPendentes()) ResolverSemResposta(pLiquidacao, n, false);
    for (int n : CancelamentosPorRegistrar()) ResolverSemResposta(pLiquidacao, n, true);
}

// A sale that cannot be loaded counts as having no such request.
bool TEstradaFiscalSat::RequisicaoSemResposta(int pNVenda, bool pCancelamento)
{
    std::unique_ptr<TVenda> venda = FBLLVenda.LoadVenda(pNVenda);
    return venda && FJornal->ExisteRequisicaoSemResposta(venda->NVENDA, venda->NCAIXA, pCancelamento);
}

void TEstradaFiscalSat::ResolverSemResposta(TLiquidacaoVendas& pLiquidacao, int n, bool pCancelamento)
{
    try {
        std::unique_ptr<TVenda> venda = FBLLVenda.LoadVenda(n);
        // Returning before Proxy() is called keeps the device out of it for sales with nothing to
        // settle.
        if (!venda || !FJornal->ExisteRequisicaoSemResposta(venda->NVENDA, venda->NCAIXA, pCancelamento)) return;
        std::string resposta;
        // The result selects the text registered, signed or not signed; either outcome counts as
        // settled, and only an exception leads to the pending message.
        const bool assinada = Proxy().ResolverEnvioPendente(*venda, pCancelamento, resposta);
        pLiquidacao.Registrar(n,
                              std::string(pCancelamento ? "cancelamento" : "envio") + " sem resposta apurado no " +
                                  Nome() + ": " + (assinada ? "assinado" : "não assinado"),
                              false);
    } catch (const std::exception& e) {
        pLiquidacao.Registrar(n, std::string(e.what()) + ". A venda " + IntToStr(n) + " fica pendente.", true);
    }
}

// Returns nullptr when the journal holds no transmitted sale. With pAplicar the reply is also
// applied to pVenda; without it the reply is only read.
std::unique_ptr<TDocumentoFiscal> TEstradaFiscalSat::Emissao(TVenda& pVenda, bool pAplicar)
{
    std::string resposta;
    if (!FJornal->ExisteVendaTransmitida(pVenda.NVENDA, pVenda.NCAIXA, resposta)) return nullptr;
    if (pAplicar) {
        std::string sXML;
        // Without a borrowed proxy the static function does the work, so applying a reply never
        // creates a proxy or contacts the device for one.
        std::unique_ptr<TCFe> cfe = FProxyEmprestado
                                        ? FProxyEmprestado->TrataRetornoEnviaDadosVenda(pVenda, resposta, sXML)
                                        : TSatProxy::AplicarRetornoEnviaDadosVenda(FBLLVenda, pVenda, resposta, sXML);
        return std::make_unique<TDocumentoFiscalCFe>(std::move(cfe), TextoUTF8(sXML));
    }
    std::string sXML;
    std::unique_ptr<TCFe> cfe = TSatProxy::LerRetornoEnviaDadosVenda(resposta, sXML);
    return std::make_unique<TDocumentoFiscalCFe>(std::move(cfe), TextoUTF8(sXML));
}

// Follows the same path as Emissao for cancellations, except that applying goes through the static
// function even when a proxy was lent.
std::unique_ptr<TDocumentoFiscal> TEstradaFiscalSat::Cancelamento(TVenda& pVenda, bool pAplicar)
{
    std::string resposta;
    if (!FJornal->ExisteCancelamentoTransmitido(pVenda.NVENDA, pVenda.NCAIXA, resposta)) return nullptr;
    if (pAplicar) {
        std::string sXML;
        std::unique_ptr<TCFeCanc> canc = TSatProxy::AplicarRetornoCancelarVenda(FBLLVenda, pVenda, resposta, sXML);
        return std::make_unique<TDocumentoFiscalCFe>(std::move(canc), TextoUTF8(sXML));
    }
    // protocolo is required by the call but not used here.
    std::string sXML, protocolo;
    std::unique_ptr<TCFeCanc> canc = TSatProxy::LerRetornoCancelarVenda(pVenda, resposta, sXML, protocolo);
    return std::make_unique<TDocumentoFiscalCFe>(std::move(canc), TextoUTF8(sXML));
}

std::vector<int> TEstradaFiscalSat::CancelamentosPorRegistrar()
{
    ICommandPtr cmd = FBLLVenda.ConnectionLocalSat()->CreateCommand();
    // Distinct, because a sale may have several journal rows. The reply is not examined, so
    // unanswered cancellation requests are listed too, which Apurar relies on. Sales whose SITREG
    // is '*' are left out.
    cmd->SetCommandText("select distinct a.NVENDA from SATLOG a join VEND b on b.NVENDA = a.NVENDA and"
                        " b.NCAIXA = a.NCAIXA where a.FUNCAO = 'CancelarUltimaVenda' and b.SITREG <> '*'"
                        " order by a.NVENDA");
    std::vector<int> vendas;
    for (const auto& row : cmd->ExecuteReader().Rows)
        if (!row[0].IsNull()) vendas.push_back(row[0].AsInteger());
    return vendas;
}

std::unique_ptr<IEstradaFiscal> EstradaFiscalDoTerminal(TBLLVenda& pBLLVenda, TSatProxy* pProxy)
{
    // The registered road takes precedence, and the journal's road is the fallback when the
    // factory returns null; both get the same borrowed proxy.
    if (std::unique_ptr<IEstradaFiscal> registrada = CriarEstradaFiscal(pBLLVenda, pProxy)) return registrada;
    return std::make_unique<TEstradaFiscalSat>(pBLLVenda, pProxy);
}
