#pragma once
// The NFC-e receipt component: the receipt settings of the fiscal report
// base, printed through the receipt engine and our templates. The NF-e
// component reaches it through its print slots (linked with SetDANFE); the
// report module reaches it through IZUZuNFeDANFCEFR.
//
// Template names ending in ".fr3" are files; a relative one is taken from
// the program's folder. Any other text is the template itself.

#include "sat/uIZUZuNFe.h"

#include "nfce/report/ZUZuNFeDANFCEClass.h"
#include "nfce/report/ZUZuNFeFRClass.h"
#include "nfce/report/uInstalarZUZuNFeDANFCEFR.h"

#include <memory>

class TReport;

class TZUZuNFeDANFCEFR : public TZUZuNFeDANFCEClass, public IZUZuNFeDANFCEFR {
public:
    TZUZuNFeDANFCEFR();
    ~TZUZuNFeDANFCEFR() override;

    std::string ClassName() const override { return "TZUZuNFeDANFCEFR"; }

    TZUZuNFeFRClass& Engine() { return *FFastReportNFe; }

    std::string& FastFile() { return FFastReportNFe->FastFile; }
    std::string& FastFileEvento() { return FFastReportNFe->FastFileEvento; }
    std::string& FastFileInutilizacao() { return FFastReportNFe->FastFileInutilizacao; }
    TfrxPrintMode& PrintMode() { return FFastReportNFe->PrintMode; }
    int& PrintOnSheet() { return FFastReportNFe->PrintOnSheet; }
    TBorderIcons& BorderIcon() { return FFastReportNFe->BorderIcon; }
    bool& ExibeCaptionButton() { return FFastReportNFe->ExibeCaptionButton; }
    TfrxZoomMode& ZoomModePadrao() { return FFastReportNFe->ZoomModePadrao; }
    bool& IncorporarBackgroundPdf() { return FFastReportNFe->IncorporarBackgroundPdf; }
    bool& IncorporarFontesPdf() { return FFastReportNFe->IncorporarFontesPdf; }
    bool& OtimizaImpressaoPdf() { return FFastReportNFe->OtimizaImpressaoPdf; }
    bool& ThreadSafe() { return FFastReportNFe->ThreadSafe; }

    TReport* PreparedReport() { return FFastReportNFe->GetPreparedReport(); }
    TReport* PreparedReportEvento() { return FFastReportNFe->GetPreparedReportEvento(); }
    TReport* PreparedReportInutilizacao() { return FFastReportNFe->GetPreparedReportInutilizacao(); }

    void ImprimirDANFE(TNFe* NFE = nullptr) override;
    void ImprimirDANFEResumido(TNFe* NFE = nullptr) override;
    void ImprimirDANFEPDF(TNFe* NFE = nullptr) override;
    void ImprimirDANFEPDF(std::stringstream& AStream, TNFe* NFE = nullptr) override;
    void ImprimirEVENTO(TNFe* NFE = nullptr) override;
    void ImprimirEVENTOPDF(TNFe* NFE = nullptr) override;
    void ImprimirEVENTOPDF(std::stringstream& AStream, TNFe* NFE = nullptr) override;
    void ImprimirINUTILIZACAO(TNFe* NFE = nullptr) override;
    void ImprimirINUTILIZACAOPDF(TNFe* NFE = nullptr) override;
    void ImprimirINUTILIZACAOPDF(std::stringstream& AStream, TNFe* NFE = nullptr) override;

    // ------------------------------------------ as the report module sees it
    void SetImpressora(const std::string& AValue) override { TZUZuDFeReport::Impressora = AValue; }
    std::string Impressora() const override { return TZUZuDFeReport::Impressora; }
    void SetPathPDF(const std::string& AValue) override { TZUZuDFeReport::SetPathPDF(AValue); }
    std::string PathPDF() const override { return PathPDFArmazenado(); }
    void SetNomeDocumento(const std::string& AValue) override { TZUZuDFeReport::SetNomeDocumento(AValue); }
    std::string NomeDocumento() const override { return TZUZuDFeReport::NomeDocumento(); }
    void SetNumCopias(int AValue) override { TZUZuDFeReport::SetNumCopias(AValue); }
    int NumCopias() const override { return TZUZuDFeReport::NumCopias(); }
    void ImprimirDANFE(TNFe& ANFe) override { ImprimirDANFE(&ANFe); }
    void ImprimirDANFEPDF(TNFe& ANFe) override { ImprimirDANFEPDF(&ANFe); }
    // The event is read into the linked component's batch and printed.
    void ImprimirEvento(const std::string& AEventoXML) override;
    void ImprimirEventoPDF(const std::string& AEventoXML) override;

private:
    TZUZuNFe& Vinculado();
    std::unique_ptr<TZUZuNFeFRClass> FFastReportNFe;
};

// The receipt component of the report module, as the program has it: the
// report module's settings and the three templates beside the program.
std::unique_ptr<TZUZuNFeDANFCEFR> CriarZUZuNFeDANFCEFR();
