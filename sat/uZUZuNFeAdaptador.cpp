// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "sat/uZUZuNFeAdaptador.h"

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeDANFEClass.h"

#include <map>

// Borrows the note it wraps: NFe() goes through the reference on every call, so a wrapper must not
// be used once its note has left the list.
class TZUZuNFeAdaptador::TNota : public INotaFiscal {
public:
    explicit TNota(NotaFiscal& ANota) : FNota(ANota) {}
    TNFe& NFe() override { return FNota.NFe(); }

private:
    NotaFiscal& FNota;
};

class TZUZuNFeAdaptador::TNotas : public INotasFiscais {
public:
    explicit TNotas(TNotasFiscais& ALista) : FLista(ALista) {}

    // The map is keyed by note address, so it is emptied together with the list; an entry left
    // behind would still refer to a note that is gone.
    void Clear() override
    {
        FLista.Clear();
        FNotas.clear();
    }
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe) override
    {
        return FLista.LoadFromString(AXMLString, AGerarNFe);
    }
    int Count() const override { return FLista.Count(); }
    // Asking again for the same note gives the same wrapper. The wrapper sits on the heap, so the
    // reference handed out stays good while the map grows, and ends with Clear.
    INotaFiscal& Items(int index) override
    {
        NotaFiscal& n = FLista.GetItem(index);
        std::unique_ptr<TNota>& w = FNotas[&n];
        if (!w) w = std::make_unique<TNota>(n);
        return *w;
    }

private:
    TNotasFiscais& FLista;
    // One wrapper per note, made on first use; notes leave the list only
    // through Clear.
    std::map<const NotaFiscal*, std::unique_ptr<TNota>> FNotas;
};

// TNotas keeps a reference into the component's list, so FComponente has to be built first. The
// order of the members in the class decides that, not the order written here.
TZUZuNFeAdaptador::TZUZuNFeAdaptador()
    : FComponente(std::make_unique<TZUZuNFe>()), FNotas(std::make_unique<TNotas>(FComponente->NotasFiscais()))
{
}

// The component lets go of the report first, then the wrappers go, and last the component whose
// list they refer to.
TZUZuNFeAdaptador::~TZUZuNFeAdaptador()
{
    if (FComponente) FComponente->SetDANFE(nullptr);
    FNotas.reset();
    FComponente.reset();
}

INotasFiscais& TZUZuNFeAdaptador::NotasFiscais() { return *FNotas; }

void TZUZuNFeAdaptador::SetPathSalvar(const std::string& APath)
{
    IZUZuNFe::SetPathSalvar(APath);
    FComponente->Configuracoes().Arquivos().SetPathSalvar(APath);
}

// The cast gives nullptr for a null ADANFE and for one that is not a report; the component's link
// is then cleared and the print methods fall back to those of IZUZuNFe.
void TZUZuNFeAdaptador::SetDANFE(IZUZuNFeDANFCEFR* ADANFE)
{
    IZUZuNFe::SetDANFE(ADANFE);
    auto* relatorio = dynamic_cast<TZUZuDFeDANFeReport*>(ADANFE);
    FComponente->SetDANFE(relatorio);
    FRelatorioVinculado = relatorio != nullptr;
}

void TZUZuNFeAdaptador::ImprimirNotas()
{
    if (!FRelatorioVinculado) return IZUZuNFe::ImprimirNotas();
    FComponente->NotasFiscais().Imprimir();
}

void TZUZuNFeAdaptador::ImprimirNotasPDF()
{
    if (!FRelatorioVinculado) return IZUZuNFe::ImprimirNotasPDF();
    FComponente->NotasFiscais().ImprimirPDF();
}

void TZUZuNFeAdaptador::LimparEventos()
{
    IZUZuNFe::LimparEventos();
    FComponente->EventoNFe().Evento.Clear();
}

// The base receives the text as given, the component what DocumentoDoEvento makes of it.
void TZUZuNFeAdaptador::LerEventoFromString(const std::string& AXML)
{
    IZUZuNFe::LerEventoFromString(AXML);
    FComponente->EventoNFe().LerXMLFromString(DocumentoDoEvento(AXML));
}

void TZUZuNFeAdaptador::ImprimirEvento()
{
    if (!FRelatorioVinculado) return IZUZuNFe::ImprimirEvento();
    FComponente->ImprimirEvento();
}

void TZUZuNFeAdaptador::ImprimirEventoPDF()
{
    if (!FRelatorioVinculado) return IZUZuNFe::ImprimirEventoPDF();
    FComponente->ImprimirEventoPDF();
}

void InstalarZUZuNFe()
{
    SetZUZuNFeFactory([] { return std::make_unique<TZUZuNFeAdaptador>(); });
}
