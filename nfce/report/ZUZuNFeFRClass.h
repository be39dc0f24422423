#pragma once
// The engine of the NFC-e receipt report: it loads a template (the
// receipt, an event such as a cancellation, or a number voiding), fills the
// 18 named tables the templates read, prepares the report on the report
// engine and prints it, shows it or writes it as a PDF.
//
// The templates see a note only through the tables: a template addresses a
// table and a field by name, so the names, order, types and sizes below
// are fixed. The current note, event batch and voiding reply are borrowed
// from the linked NF-e component and valid until its lists change; every
// preparation sets them anew. User-interface thread only.

#include "platform/db/uClientDataSet.h"
#include "platform/uSysUtils.h"

#include "nfe/model/pcnNFe.h"
#include "nfe/webservices/ZUZuNFeInutilizacao.h"

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

class TReport;
class TEventoNFe;
class TZUZuDFeDANFeReport;

// Template, link, event and voiding errors of the receipt report.
class EZUZuNFeDANFEFR : public Exception {
public:
    using Exception::Exception;
};

enum TfrxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum TfrxZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;

class TZUZuNFeFRClass {
public:
    explicit TZUZuNFeFRClass(TZUZuDFeDANFeReport* AOwner);
    ~TZUZuNFeFRClass();
    TZUZuNFeFRClass(const TZUZuNFeFRClass&) = delete;
    TZUZuNFeFRClass& operator=(const TZUZuNFeFRClass&) = delete;

    TZUZuDFeDANFeReport& DANFEClassOwner() const { return *FDANFEClassOwner; }
    TNFe* NFe = nullptr;
    TEventoNFe* Evento = nullptr;
    const TRetInutNFe* Inutilizacao() const { return FTemInutilizacao ? &FInutilizacao : nullptr; }

    std::string FastFile, FastFileEvento, FastFileInutilizacao;
    TfrxPrintMode PrintMode = pmDefault;
    int PrintOnSheet = 0;
    bool ExibeCaptionButton = false;
    TfrxZoomMode ZoomModePadrao = zmDefault;
    TBorderIcons BorderIcon = {biSystemMenu, biMinimize, biMaximize};
    bool IncorporarFontesPdf = true;
    bool IncorporarBackgroundPdf = true;
    bool OtimizaImpressaoPdf = true;
    bool ThreadSafe = false;

    TReport& frxReport() { return *FReport; }
    // The file name of the last PDF export ("" after a preparation that
    // produced nothing).
    const std::string& ArquivoExportado() const { return FArquivoExportado; }

    // The table of that name ("Identificacao", "Parametros" ...).
    TClientDataSet& DataSet(const std::string& ANome);
    // The 18 tables, in the order the report lists them.
    std::vector<TClientDataSet*> DataSetsDoRelatorio();

    void SetDataSetsToFrxReport();
    bool PrepareReport(TNFe* ANFe = nullptr);
    bool PrepareReportEvento(TNFe* ANFe = nullptr);
    bool PrepareReportInutilizacao();

    void ImprimirDANFE(TNFe* ANFe = nullptr);
    void ImprimirDANFEResumido(TNFe* ANFe = nullptr);
    void ImprimirEVENTO(TNFe* ANFe = nullptr);
    void ImprimirINUTILIZACAO(TNFe* ANFe = nullptr);
    void ImprimirDANFEPDF(TNFe* ANFe = nullptr, std::stringstream* AStream = nullptr);
    void ImprimirEVENTOPDF(TNFe* ANFe = nullptr, std::stringstream* AStream = nullptr);
    void ImprimirINUTILIZACAOPDF(TNFe* ANFe = nullptr, std::stringstream* AStream = nullptr);

    // The report after a successful preparation of that kind, else none.
    TReport* GetPreparedReport();
    TReport* GetPreparedReportEvento();
    TReport* GetPreparedReportInutilizacao();

    void AjustaMargensReports();
    // Called for each named object about to be printed.
    void frxReportBeforePrint(const std::string& AObjeto);

    // ----------------------------------------------------- the tables
    void CarregaDadosNFe();
    void CarregaDadosEventos();
    void CarregaDadosInutilizacao();
    void CarregaIdentificacao();
    void CarregaEmitente();
    void CarregaDestinatario();
    void CarregaDadosProdutos();
    void CarregaParametros();
    void CarregaCalculoImposto();
    void CarregaTransportador();
    void CarregaVeiculo();
    void CarregaVolumes();
    void CarregaDuplicatas();
    void CarregaISSQN();
    void CarregaLocalRetirada();
    void CarregaLocalEntrega();
    void CarregaFatura();
    void CarregaPagamento();
    void CarregaInformacoesAdicionais();

    // Upper case without accents; see the definition for the characters kept.
    static std::string CollateBr(const std::string& Str);

private:
    enum TTipo { tpDANFE, tpEvento, tpInutilizacao };
    void CarregarModelo(TTipo ATipo);
    bool Preparar(bool ALimpar);
    void ImprimirOuMostrar(bool AOk);
    void ExportarPDF(bool AOk, TTipo ATipo, std::stringstream* AStream);
    bool IsNFCe() const;
    Currency Troco() const;

    TZUZuDFeDANFeReport* FDANFEClassOwner;
    std::unique_ptr<TReport> FReport;
    struct TDataSets;
    std::unique_ptr<TDataSets> FDataSets;
    TRetInutNFe FInutilizacao;
    bool FTemInutilizacao = false;
    std::string FArquivoExportado;
    // The kind whose preparation succeeded last (-1 none).
    int FPreparado = -1;
};

// The postal code as "00000-000"; the phone number in its Brazilian mask.
std::string FormatarCEPRelatorio(int ACEP);
std::string FormatarFoneRelatorio(const std::string& AFone);
