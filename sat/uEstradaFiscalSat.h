#pragma once
// The fiscal road of the sales the fiscal proxy issues (IEstradaFiscal,
// sale/uConclusaoVenda.h), read from the device journal (SATLOG): the
// device's signed replies are the documents, and a request left without a
// readable reply is settled with the device's session consultation. The
// NFC-e road builds on it (the journal holds the issuer's replies the same
// way) and adds what only the tax authority can tell.
//
// The documents are read, and applied to their sales, from the journal
// alone; the fiscal proxy (which reads the device's status when it is made)
// is needed only to ask the device, and is made on first use, so that a
// device that does not answer at start-up costs only the sales that need it.

#include "sale/uConclusaoVenda.h"

#include <memory>
#include <string>
#include <vector>

class TBLLSatLog;
class TBLLVenda;
class TCFe;
class TCFeCanc;
class TSatProxy;

// A document read by the road, owning its tree.
class TDocumentoFiscalCFe : public TDocumentoFiscal {
public:
    TDocumentoFiscalCFe(std::unique_ptr<TCFe> pCFe, const std::string& pXMLUtf8);
    TDocumentoFiscalCFe(std::unique_ptr<TCFeCanc> pCFeCanc, const std::string& pXMLUtf8);
    ~TDocumentoFiscalCFe() override;

private:
    std::unique_ptr<TCFe> FCFe;
    std::unique_ptr<TCFeCanc> FCFeCanc;
};

// The document of a tree the caller keeps (borrowed): its XML (UTF-8) and
// the device serial of the tree.
TDocumentoFiscal DocumentoDoCFe(const TCFe& pCFe, const std::string& pXMLUtf8);
TDocumentoFiscal DocumentoDoCFeCanc(const TCFeCanc& pCFeCanc, const std::string& pXMLUtf8);

class TEstradaFiscalSat : public IEstradaFiscal {
public:
    // Saves the sales through pBLLVenda (borrowed), on its connections;
    // applies replies through pProxy (borrowed, made on pBLLVenda; nullptr:
    // one of its own, made on first use).
    explicit TEstradaFiscalSat(TBLLVenda& pBLLVenda, TSatProxy* pProxy = nullptr);
    ~TEstradaFiscalSat() override;

    std::string Nome() const override { return "SAT"; }
    // The pending sales' sends and the cancellations asked of the device
    // whose reply cannot be read, settled by the device's session.
    void Apurar(TLiquidacaoVendas& pLiquidacao) override;
    std::unique_ptr<TDocumentoFiscal> Emissao(TVenda& pVenda, bool pAplicar) override;
    std::unique_ptr<TDocumentoFiscal> Cancelamento(TVenda& pVenda, bool pAplicar) override;
    std::vector<int> CancelamentosPorRegistrar() override;

protected:
    // The fiscal proxy on the road's sale logic; raises what its creation
    // raises (a device that does not answer).
    TSatProxy& Proxy();
    TBLLSatLog& Jornal() { return *FJornal; }
    TBLLVenda& BLLVenda() { return FBLLVenda; }
    // One sale's send (or cancellation) left without a readable reply,
    // settled with the device; what became of it, or why it could not be
    // settled, is registered (the sale stays pending).
    void ResolverSemResposta(TLiquidacaoVendas& pLiquidacao, int pNVenda, bool pCancelamento);
    // Whether the journal holds such a request of the sale.
    bool RequisicaoSemResposta(int pNVenda, bool pCancelamento);

private:
    TBLLVenda& FBLLVenda;
    std::unique_ptr<TBLLSatLog> FJornal;
    TSatProxy* FProxyEmprestado;
    std::unique_ptr<TSatProxy> FProxy;
};

// The road registered for this terminal (RegistrarEstradaFiscal), or this
// journal's road when none is.
std::unique_ptr<IEstradaFiscal> EstradaFiscalDoTerminal(TBLLVenda& pBLLVenda, TSatProxy* pProxy = nullptr);
