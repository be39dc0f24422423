#pragma once
// What the printer proxy hands to the report module `DMFastReport`: the
// fiscal receipts of the report-based printers ("Windows", "Windows
// Bobina"), every NFC-e receipt and cancellation, the cash closing and the
// cash statement on a "Windows" printer and the product labels, and the PDF
// copies of the fiscal archive. The module prints them on the terminal's
// printer through its report templates.

#include "persistence/uBaseData.h"

#include "sale/uConclusaoVenda.h"

#include <memory>
#include <string>

class TCFe;
class TCFeCanc;
class TVenda;
class TUsuario;
class TCaixaFechamento;

class IDMFastReport : public IGeradorPDFFiscal {
public:
    virtual ~IDMFastReport() = default;
    // The CF-e extract on A4 (model "Windows").
    virtual void ImprimirExtratoSat(const TCFe& pCFe) = 0;
    // The CF-e extract on the 80 mm roll (model "Windows Bobina").
    virtual void ImprimirExtratoSat_8cm(const TCFe& pCFe) = 0;
    // The CF-e cancellation, or the NFC-e cancellation event (model "65").
    virtual void ImprimirCancelamento(const TCFeCanc& pCFeCanc) = 0;
    // The NFC-e receipt of the note's XML text.
    virtual void ImprimirDanfeNFCe(const std::string& xml) = 0;
    virtual void ImprimirEtiqueta(const TVenda& pVenda) = 0;
    virtual void ImprimirFechamentoCaixa(TUsuario& pOperador, const TModelList<TCaixaFechamento>& pFechamentos) = 0;
    // The cash statement of a "Windows" printer: one row per closing line.
    virtual void ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>& pFechamentos) = 0;

    // The PDF copy the fiscal archive keeps of a sale document (its XML
    // text given for an NFC-e) and of a cancellation: the file's bytes; no
    // file is left behind.
    std::string GerarPDF(const TCFe& pCFe, const std::string& xml) override = 0;
    std::string GerarPDFCancelamento(const TCFeCanc& pCFeCanc) override = 0;
};

// The process-wide module, created at start-up; empty until then.
extern std::shared_ptr<IDMFastReport> DMFastReport;

// The module, or "Módulo de relatórios não disponível" when there is none,
// so a printout that needs it fails instead of passing as printed.
IDMFastReport& ModuloRelatorios();
