// This source is batched with the sources that reach the NF-e model: it names the NF-e's issue types, whose enumerators
// the terminal configuration's share.
#include "tests/sat/uSatProxyNFeRoteiro.h"

#include "platform/uSysUtils.h"

#include "nfe/model/pcnNFe.h"

namespace {

// The list and its single item are the same object: Items hands back the object itself, so one
// TNFe serves each load.
class TNotasRoteiro : public INotasFiscais, public INotaFiscal {
public:
    explicit TNotasRoteiro(TNotaRoteiro& n) : FN(n) {}
    void Clear() override { FCount = 0; }
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe) override
    {
        FN.texto = AXMLString;
        FN.gerar = AGerarNFe;
        // The numbers are read from FN at load time, so a test may still change the TNotaRoteiro
        // after the loader exists.
        FNFe.infNFe.ID = FN.id;
        FNFe.Ide.modelo = 65;
        FNFe.Ide.serie = FN.serie;
        FNFe.Ide.nNF = FN.numero;
        FNFe.Ide.dEmi = FN.dataEmissao;
        FNFe.Ide.tpEmis = FN.emissao == TNotaRoteiro::Normal    ? teNormal
                          : FN.emissao == TNotaRoteiro::OffLine ? teOffLine
                                                                : teSVCAN;
        FNFe.Ide.tpAmb = FN.producao ? taProducao : taHomologacao;
        // Set, not counted up: a second load without Clear replaces the note and the list still
        // holds one.
        FCount = 1;
        return true;
    }
    int Count() const override { return FCount; }
    INotaFiscal& Items(int index) override
    {
        if (index < 0 || index >= FCount) throw Exception("Índice fora da lista");
        return *this;
    }
    TNFe& NFe() override { return FNFe; }

private:
    // Held by reference and written back by LoadFromString, so the caller's TNotaRoteiro must
    // outlive this loader.
    TNotaRoteiro& FN;
    TNFe FNFe;
    int FCount = 0;
};

class TZUZuNFeRoteiro : public IZUZuNFe {
public:
    explicit TZUZuNFeRoteiro(TNotaRoteiro& n) : FNotas(n) {}
    INotasFiscais& NotasFiscais() override { return FNotas; }

private:
    TNotasRoteiro FNotas;
};

}  // namespace

std::unique_ptr<IZUZuNFe> CriaNFeRoteiro(TNotaRoteiro& nota) { return std::make_unique<TZUZuNFeRoteiro>(nota); }
