// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "sat/uIZUZuNFe.h"

#include "platform/uSysUtils.h"

#include "nfe/model/pcnNFe.h"
#include "nfe/xml/ZUZuXmlDocument.h"

namespace {
TZUZuNFeFactory& Factory()
{
    static TZUZuNFeFactory f;
    return f;
}
TZUZuNFeDANFCEFRFactory& FactoryDANFE()
{
    static TZUZuNFeDANFCEFRFactory f;
    return f;
}
}  // namespace

void SetZUZuNFeFactory(TZUZuNFeFactory AFactory) { Factory() = std::move(AFactory); }

std::unique_ptr<IZUZuNFe> CreateZUZuNFe()
{
    if (!Factory()) throw Exception("Componente de NF-e não instalado");
    return Factory()();
}

void SetZUZuNFeDANFCEFRFactory(TZUZuNFeDANFCEFRFactory AFactory) { FactoryDANFE() = std::move(AFactory); }

std::unique_ptr<IZUZuNFeDANFCEFR> CreateZUZuNFeDANFCEFR()
{
    if (!FactoryDANFE()) return nullptr;
    return FactoryDANFE()();
}

IZUZuNFeDANFCEFR& IZUZuNFe::DANFEAssociado() const
{
    if (!FDANFE) throw Exception("Componente DANFE não associado.");
    return *FDANFE;
}

void IZUZuNFe::ImprimirNotas()
{
    IZUZuNFeDANFCEFR& danfe = DANFEAssociado();
    INotasFiscais& notas = NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i) danfe.ImprimirDANFE(notas.Items(i).NFe());
}

void IZUZuNFe::ImprimirNotasPDF()
{
    IZUZuNFeDANFCEFR& danfe = DANFEAssociado();
    INotasFiscais& notas = NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i) danfe.ImprimirDANFEPDF(notas.Items(i).NFe());
}

void IZUZuNFe::LerEventoFromString(const std::string& AXML)
{
    // An event is read whole; a text that holds none (an empty column, a
    // sale's XML in place of its cancellation) is refused before anything
    // prints.
    // The raw reply of the tax authority (retEvento) counts: it is what the
    // issuer keeps of a cancellation.
    if (AXML.find("<evento") == std::string::npos && AXML.find(":evento") == std::string::npos &&
        AXML.find("<retEvento") == std::string::npos && AXML.find(":retEvento") == std::string::npos)
        throw Exception("Arquivo de evento inválido: nenhum evento encontrado");
    FEventos.push_back(DocumentoDoEvento(AXML));
}

std::string IZUZuNFe::DocumentoDoEvento(const std::string& AXML)
{
    if (AXML.find("Envelope") == std::string::npos) return AXML;
    try {
        TZUZuXmlDocument documento;
        documento.LoadFromXml(AXML);
        const TZUZuXmlNode raiz = documento.DocumentElement();
        if (!raiz || raiz.LocalName() != "Envelope") return AXML;
        // Envelope, Body, the operation's result element, retEnvEvento.
        std::vector<TZUZuXmlNode> nivel{raiz};
        for (int profundidade = 0; profundidade < 4 && !nivel.empty(); ++profundidade) {
            std::vector<TZUZuXmlNode> abaixo;
            for (const TZUZuXmlNode& no : nivel) {
                if (no.LocalName() == "retEnvEvento") return no.OuterXml();
                for (const TZUZuXmlNode& filho : no.Childrens()) abaixo.push_back(filho);
            }
            nivel = std::move(abaixo);
        }
    } catch (const std::exception&) {
        // A text that does not parse is the reader's to refuse.
    }
    return AXML;
}

void IZUZuNFe::ImprimirEvento()
{
    IZUZuNFeDANFCEFR& danfe = DANFEAssociado();
    for (const std::string& e : FEventos) danfe.ImprimirEvento(e);
}

void IZUZuNFe::ImprimirEventoPDF()
{
    IZUZuNFeDANFCEFR& danfe = DANFEAssociado();
    for (const std::string& e : FEventos) danfe.ImprimirEventoPDF(e);
}

bool EmitidaEmContingenciaOffLine(INotaFiscal& ANota) { return ANota.NFe().Ide.tpEmis == teOffLine; }
