#include "tests/devices/uDMFastReportStub.h"

#include "platform/uSysUtils.h"

#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"

void TDMFastReportStub::Registrar(std::string chamada)
{
    Chamadas.push_back(std::move(chamada));
    if (!Falha.empty()) throw Exception(Falha);
}

void TDMFastReportStub::ImprimirExtratoSat(const TCFe& pCFe) { Registrar("ImprimirExtratoSat:" + pCFe.infCFe->Id); }

void TDMFastReportStub::ImprimirExtratoSat_8cm(const TCFe& pCFe)
{
    Registrar("ImprimirExtratoSat_8cm:" + pCFe.infCFe->Id);
}

void TDMFastReportStub::ImprimirCancelamento(const TCFeCanc& pCFeCanc)
{
    Registrar("ImprimirCancelamento:" + pCFeCanc.infCFe->Id);
}

void TDMFastReportStub::ImprimirDanfeNFCe(const std::string& xml) { Registrar("ImprimirDanfeNFCe:" + xml); }

void TDMFastReportStub::ImprimirEtiqueta(const TVenda& pVenda)
{
    Registrar("ImprimirEtiqueta:" + IntToStr(pVenda.NVENDA));
}

void TDMFastReportStub::ImprimirFechamentoCaixa(TUsuario& pOperador, const TModelList<TCaixaFechamento>& pFechamentos)
{
    Registrar("ImprimirFechamentoCaixa:" + pOperador.USUNAME + ":" + IntToStr(pFechamentos.Count()));
}

void TDMFastReportStub::ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>& pFechamentos)
{
    Registrar("ImprimirExtratoCaixa:" + IntToStr(pFechamentos.Count()));
}

std::string TDMFastReportStub::GerarPDF(const TCFe& pCFe, const std::string& xml)
{
    Registrar("GerarPDF:" + pCFe.infCFe->Id);
    return "%PDF-";
}

std::string TDMFastReportStub::GerarPDFCancelamento(const TCFeCanc& pCFeCanc)
{
    Registrar("GerarPDFCancelamento:" + pCFeCanc.infCFe->Id);
    return "%PDF-";
}
