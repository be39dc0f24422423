#pragma once
// The NF-e component as the fiscal layer uses it: a note list loaded from
// the XML text of NF-e / NFC-e documents, each note giving its TNFe. The
// component itself belongs to the web-service layer; the program's entry
// installs the factory that makes it, and tests install their own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TNFe;

// One note of the list; its document lives as long as the component.
class INotaFiscal {
public:
    virtual ~INotaFiscal() = default;
    virtual TNFe& NFe() = 0;
};

// Whether the note was issued in offline contingency (ide.tpEmis).
bool EmitidaEmContingenciaOffLine(INotaFiscal& ANota);

class INotasFiscais {
public:
    virtual ~INotasFiscais() = default;
    virtual void Clear() = 0;
    // Splits the text into its NF-e documents and appends one note for each
    // (a leading byte-order mark and the XML declaration are dropped; an
    // nfeProc or procNFe wrapper is accepted). With AGerarNFe false a note
    // keeps the text as loaded. True when the list then holds a note; a text
    // that is not NF-e XML raises the reader's exception.
    virtual bool LoadFromString(const std::string& AXMLString, bool AGerarNFe) = 0;
    virtual int Count() const = 0;
    // Counted from 0; an index outside the list raises.
    virtual INotaFiscal& Items(int index) = 0;
};

// The receipt component the NF-e component prints NFC-e receipts and their
// events through (the NFC-e receipt report). Its settings are read at each
// print.
class IZUZuNFeDANFCEFR {
public:
    virtual ~IZUZuNFeDANFCEFR() = default;
    // The printer by name ("" = the system's default printer).
    virtual void SetImpressora(const std::string& AValue) = 0;
    virtual std::string Impressora() const = 0;
    // The folder of the PDF; a value that holds a file name is split into
    // the folder and the document name.
    virtual void SetPathPDF(const std::string& AValue) = 0;
    virtual std::string PathPDF() const = 0;
    // The PDF's file name; ".pdf" is added when it has no extension.
    virtual void SetNomeDocumento(const std::string& AValue) = 0;
    virtual std::string NomeDocumento() const = 0;
    // Copies of each print; a negative number is ignored.
    virtual void SetNumCopias(int AValue) = 0;
    virtual int NumCopias() const = 0;

    virtual void ImprimirDANFE(TNFe& ANFe) = 0;
    // Written to PathPDF + NomeDocumento.
    virtual void ImprimirDANFEPDF(TNFe& ANFe) = 0;
    // The event receipt of an event's XML text (a cancellation).
    virtual void ImprimirEvento(const std::string& AEventoXML) = 0;
    virtual void ImprimirEventoPDF(const std::string& AEventoXML) = 0;
};

class IZUZuNFe {
public:
    virtual ~IZUZuNFe() = default;
    virtual INotasFiscais& NotasFiscais() = 0;

    // The receipt component printing goes through (borrowed; nullptr
    // unlinks it).
    virtual void SetDANFE(IZUZuNFeDANFCEFR* ADANFE) { FDANFE = ADANFE; }
    IZUZuNFeDANFCEFR* DANFE() const { return FDANFE; }
    // Configuracoes.Arquivos.PathSalvar: where the component saves files.
    virtual void SetPathSalvar(const std::string& APath) { FPathSalvar = APath; }
    const std::string& PathSalvar() const { return FPathSalvar; }

    // NotasFiscais.Imprimir / ImprimirPDF: the receipt of every note of the
    // list through the receipt component; "Componente DANFE não
    // associado." without one.
    virtual void ImprimirNotas();
    virtual void ImprimirNotasPDF();

    // EventoNFe: the event list (Evento.Clear, LerXMLFromString) and its
    // receipt (ImprimirEvento, ImprimirEventoPDF) through the receipt
    // component. A text without an event element raises.
    virtual void LimparEventos() { FEventos.clear(); }
    virtual void LerEventoFromString(const std::string& AXML);
    // The event document a text carries: the text itself, or, for the raw
    // reply of the event service (a SOAP envelope, as the issuer keeps a
    // cancellation), the batch result retEnvEvento inside it, which the event
    // reader takes only as a document's root.
    static std::string DocumentoDoEvento(const std::string& AXML);
    int EventosCount() const { return int(FEventos.size()); }
    virtual void ImprimirEvento();
    virtual void ImprimirEventoPDF();

private:
    IZUZuNFeDANFCEFR& DANFEAssociado() const;
    IZUZuNFeDANFCEFR* FDANFE = nullptr;
    std::string FPathSalvar;
    std::vector<std::string> FEventos;
};

using TZUZuNFeFactory = std::function<std::unique_ptr<IZUZuNFe>()>;

// Installs the factory (an empty one removes it).
void SetZUZuNFeFactory(TZUZuNFeFactory AFactory);
// A new component with its default settings, owned by the caller; raises
// when no factory is installed.
std::unique_ptr<IZUZuNFe> CreateZUZuNFe();

using TZUZuNFeDANFCEFRFactory = std::function<std::unique_ptr<IZUZuNFeDANFCEFR>()>;
// The receipt component comes with the NFC-e receipt report, which installs
// its factory; without one a component prints nothing and says so.
void SetZUZuNFeDANFCEFRFactory(TZUZuNFeDANFCEFRFactory AFactory);
// nullptr when no factory is installed.
std::unique_ptr<IZUZuNFeDANFCEFR> CreateZUZuNFeDANFCEFR();
