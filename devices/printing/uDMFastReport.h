#pragma once
// The report module of the terminal: the report templates that print on a
// printer by name (the CF-e extract on A4 and on the 80 mm roll, the CF-e
// cancellation, the cash printouts, the labels and the line report of the
// report-based printer drivers), the in-memory tables they read, the PDF
// copies of the fiscal archive, and the NFC-e receipts through the NF-e
// component and its receipt component.
//
// The templates are read from the program's folder (one XML file each,
// named after the template) at every print, so that a template replaced on
// disk prints at once. User-interface thread only; one print at a time (the
// module keeps the document it prints and its tables are shared).

#include "platform/db/uClientDataSet.h"
#include "platform/uVariant.h"

#include "persistence/uBaseData.h"

#include "devices/printing/uIDMFastReport.h"

#include <memory>
#include <string>

class TReport;
class TCaixaMovimento;
class IZUZuNFe;
class IZUZuNFeDANFCEFR;

class TDMFastReport : public IDMFastReport {
public:
    // pastaModelos: where the templates are ("" = the program's folder).
    explicit TDMFastReport(const std::string& pastaModelos = "");
    ~TDMFastReport() override;

    void ImprimirExtratoSat(const TCFe& pCFe) override;
    void ImprimirExtratoSat_8cm(const TCFe& pCFe) override;
    void ImprimirCancelamento(const TCFeCanc& pCFeCanc) override;
    void ImprimirDanfeNFCe(const std::string& xml) override;
    void ImprimirEtiqueta(const TVenda& pVenda) override;
    void ImprimirFechamentoCaixa(TUsuario& pOperador, const TModelList<TCaixaFechamento>& pFechamentos) override;
    void ImprimirExtratoCaixa(const TModelList<TCaixaFechamento>& pFechamentos) override;
    std::string GerarPDF(const TCFe& pCFe, const std::string& xml) override;
    std::string GerarPDFCancelamento(const TCFeCanc& pCFeCanc) override;

    void ImprimirAberturaCaixa(double pFundoTroco);
    void ImprimirRetirada(TCaixaMovimento& pMovimento);
    void ImprimirSuprimento(TCaixaMovimento& pMovimento);

    // The extract's tables filled from the document and the page sized for
    // it (80 mm wide, the height from the items, payments and blocks).
    void PreparaExtratoSat(const TCFe& pCFe, TReport& report);

    static std::string FormataChaveCFe(const std::string& pChave);
    static std::string FormataNumeroSerieSAT(const std::string& pnserieSAT);
    // "1" production, "2" homologation.
    static std::string GetAmbiente(int tpAmb);
    // The payment method's text by its NF-e code (the position in the
    // enumeration); empty for "no payment" and codes after "other".
    static std::string GetDescricaoPagamento(int pPag);

    // The NFC-e components: made on first use (the NF-e component by its
    // installed factory, the receipt component by its own when there is
    // one), or given here (tests).
    void SetComponentesNFCe(std::unique_ptr<IZUZuNFe> pNFe, std::unique_ptr<IZUZuNFeDANFCEFR> pDANFE);

    // The line table of the report-based printer drivers, and its report
    // printed on the terminal's printer from the rows after primeiraLinha
    // (Seq greater than it), on A4 with margins 0.
    TClientDataSet& cdsLInhaALinha() { return FLinhaALinha; }
    void RecriarLinhaALinha();
    void ImprimirLinhaALinha(int primeiraLinha);

    TClientDataSet& cdsItens() { return FItens; }
    TClientDataSet& cdsPagamentos() { return FPagamentos; }
    TClientDataSet& cdsExtratoCaixa() { return FExtratoCaixa; }
    TClientDataSet& cdsRelFechamento() { return FRelFechamento; }
    TClientDataSet& cdsEtiqueta() { return FEtiqueta; }

    // The file of a template: in the module's folder when it was given one,
    // otherwise in the first of the program's file folders that holds it
    // (beside the program first; a missing one names every file looked for).
    std::string ArquivoModelo(const std::string& nome) const;

private:
    std::unique_ptr<TReport> Carregar(const std::string& nome);
    void Vincular(TReport& report);
    IZUZuNFe& ZUZuNFe1();
    // The printer of the terminal row ("" = the default printer).
    static std::string ImpressoraDoTerminal();
    static void ImprimirSemDialogo(TReport& report, const std::string& impressora = ImpressoraDoTerminal());
    // The file of a PDF copy: the program's folder + Id + ".pdf", the Id
    // checked first.
    static std::string ArquivoPDF(const std::string& pId);
    static std::string LerERemoverPDF(const std::string& arquivo);
    void PreencherCancelamento(TReport& report, const TCFeCanc& pCFeCanc);
    static std::string NomeCarteira(int codigo);

    bool ValorExtrato(const std::string& nome, Variant& valor) const;
    bool ValorCancelamento(const std::string& nome, Variant& valor) const;
    bool ValorExtratoCaixa(const std::string& nome, Variant& valor) const;
    bool ValorFechamento(const std::string& nome, Variant& valor) const;
    bool ValorAbertura(const std::string& nome, Variant& valor) const;
    bool ValorSuprimento(const std::string& nome, Variant& valor) const;

    std::string FPastaModelos;
    const TCFe* FCFe = nullptr;
    const TCFeCanc* FCFeCanc = nullptr;
    const TCaixaMovimento* FCaixaMovimento = nullptr;
    double FFundoDeTroco = 0;
    bool FDivergencia = false;
    const TUsuario* FOperador = nullptr;

    TClientDataSet FItens, FPagamentos, FExtratoCaixa, FRelFechamento, FLinhaALinha, FEtiqueta;
    std::unique_ptr<IZUZuNFe> FZUZuNFe1;
    std::unique_ptr<IZUZuNFeDANFCEFR> FDANFE;
};

// The process-wide module as its class (nullptr when the module installed is
// another one or none), for the report-based printer drivers.
TDMFastReport* DMFastReportModulo();
