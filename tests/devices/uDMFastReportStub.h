#pragma once
// The report module for the printer-proxy tests: records what the proxy
// hands over, one text per call ("<operation>:<document>"), and fails on
// request.

#include "devices/printing/uIDMFastReport.h"

#include <string>
#include <vector>

class TDMFastReportStub : public IDMFastReport {
public:
    void ImprimirExtratoSat(const TCFe& pCFe) override;
    void ImprimirExtratoSat_8cm(const TCFe& pCFe) override;
    void ImprimirCancelamento(const TCFeCanc& pCFeCanc) override;
    void ImprimirDanfeNFCe(const std::string& xml) override;
    void ImprimirEtiqueta(const TVenda& pVenda) override;
    void ImprimirFechamentoCaixa(TUsuario& pOperador, const TModelList<TCaixaFechamento>& pFechamentos) override;
    void ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>& pFechamentos) override;
    std::string GerarPDF(const TCFe& pCFe, const std::string& xml) override;
    std::string GerarPDFCancelamento(const TCFeCanc& pCFeCanc) override;

    std::vector<std::string> Chamadas;
    std::string Falha;

private:
    void Registrar(std::string chamada);
};
