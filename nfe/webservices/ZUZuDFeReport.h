#pragma once
// Settings shared by the fiscal-document reports: where PDF files go and how
// they are named, printer, copies, preview and progress switches, logo, the
// system, user, site and e-mail texts, page margins in millimetres, and the
// formatting of quantities, unit values and rates.

#include <string>

// How quantities, unit values and rates are written: from digit counts or
// from masks.
enum TDetFormato { tdetInteger, tdetMascara };

class TCasasDecimais {
public:
    TDetFormato Formato = tdetInteger;

    int qCom() const { return FqCom; }
    void SetqCom(int AValue);  // 0..4
    int vUnCom() const { return FvUnCom; }
    void SetvUnCom(int AValue);  // 0..10
    int Aliquota() const { return FAliquota; }
    void SetAliquota(int AValue);  // 0..4

    std::string MaskqCom = ",0.00";
    std::string MaskvUnCom = ",0.00";
    std::string MaskAliquota = ",0.00";

private:
    int FqCom = 2;
    int FvUnCom = 2;
    int FAliquota = 2;
};

// Kept with the report's settings; the receipt reads none of them.
class TExpandeLogoMarcaConfig {
public:
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

// The mask of a digit count: "0" for none, else ",0." and the zeros.
std::string MascaraCasasDecimais(int ACasas);
// The value in the Brazilian form of a numeric picture mask (",0.00" by
// default): 1234.5 gives 1.234,50.
std::string FormatFloatBr(double AValue, const std::string& AMascara = ",0.00");

// The credit line a report prints when it is given no system name.
extern const char* const kSistemaPadraoRelatorio;

class TZUZuDFeReport {
public:
    TZUZuDFeReport() = default;
    virtual ~TZUZuDFeReport() = default;
    TZUZuDFeReport(const TZUZuDFeReport&) = delete;
    TZUZuDFeReport& operator=(const TZUZuDFeReport&) = delete;

    virtual std::string ClassName() const { return "TZUZuDFeReport"; }

    bool FormularioContinuo = false;

    // The folder of generated PDFs; a value with a file extension gives the
    // folder and the document's name.
    void SetPathPDF(const std::string& AValue);
    // The folder as stored (with its trailing delimiter).
    const std::string& PathPDFArmazenado() const { return FPathPDF; }
    // The folder PDFs go to: the stored one, else the program's folder +
    // "pdf/"; with UsaSeparadorPathPDF the archive sub-folders are added.
    std::string GetPathPDF();
    bool UsaSeparadorPathPDF = false;

    std::string Impressora;
    int NumCopias() const { return FNumCopias; }
    void SetNumCopias(int AValue);  // a negative count is ignored
    bool MostraSetup = false;
    bool MostraPreview = true;
    bool MostraStatus = true;
    // A file name, or the image data itself as text.
    std::string Logo;
    std::string Sistema = kSistemaPadraoRelatorio;
    std::string Usuario;
    std::string Site;
    std::string Email;

    double MargemInferior = 8.0;
    double MargemSuperior = 8.0;
    double MargemEsquerda = 6.0;
    double MargemDireita = 5.1;
    void SetMargemInferior(double AValue) { MargemInferior = AValue; }
    void SetMargemSuperior(double AValue) { MargemSuperior = AValue; }
    void SetMargemEsquerda(double AValue) { MargemEsquerda = AValue; }
    void SetMargemDireita(double AValue) { MargemDireita = AValue; }

    TCasasDecimais& CasasDecimais() { return FCasasDecimais; }
    const TCasasDecimais& CasasDecimais() const { return FCasasDecimais; }
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() { return FExpandeLogoMarcaConfig; }

    // The next PDF's file name; a folder in it moves to PathPDF, and a name
    // without extension gets ".pdf".
    const std::string& NomeDocumento() const { return FNomeDocumento; }
    void SetNomeDocumento(const std::string& AValue);

    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;

    // The full name of the last PDF written without a stream.
    const std::string& ArquivoPDF() const { return FArquivoPDF; }

    // Which note a print takes: 0 or less all of them, k the k-th (from 1).
    int ImprimirIndiceNota() const { return FIndiceNota; }
    void SetImprimirIndiceNota(int AValue) { FIndiceNota = AValue; }
    // Which event an event print takes, from 1 (0 is taken as 1).
    int ImprimirIndiceEvento() const { return FIndiceEvento; }
    void SetImprimirIndiceEvento(int AValue) { FIndiceEvento = AValue; }

    virtual std::string GetSeparadorPathPDF(const std::string& aInitialPath) { return aInitialPath; }
    virtual std::string FormatarQuantidade(double AValue, bool ForcarDecimais = true);
    virtual std::string FormatarValorUnitario(double AValue);
    virtual std::string FormatarAliquota(double AValue);

protected:
    std::string FArquivoPDF;

private:
    std::string FPathPDF;
    std::string FNomeDocumento;
    int FNumCopias = 1;
    TCasasDecimais FCasasDecimais;
    TExpandeLogoMarcaConfig FExpandeLogoMarcaConfig;
    int FIndiceNota = 0;
    int FIndiceEvento = 0;
};
