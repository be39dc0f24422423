#pragma once
// The NF-e component as the fiscal layer sees it: IZUZuNFe over a real
// TZUZuNFe, whose note list loads the stored NF-e / NFC-e texts and hands
// out their trees. The program installs it at start-up with
// InstalarZUZuNFe.

#include "sat/uIZUZuNFe.h"

#include <memory>

class TZUZuNFe;

class TZUZuNFeAdaptador : public IZUZuNFe {
public:
    TZUZuNFeAdaptador();
    ~TZUZuNFeAdaptador() override;

    INotasFiscais& NotasFiscais() override;
    void SetPathSalvar(const std::string& APath) override;

    // A receipt component that is also a fiscal report is linked to the
    // component itself (both ways), and the prints below go through the
    // component's note list and event batch to its print slots.
    void SetDANFE(IZUZuNFeDANFCEFR* ADANFE) override;
    void ImprimirNotas() override;
    void ImprimirNotasPDF() override;
    void LimparEventos() override;
    void LerEventoFromString(const std::string& AXML) override;
    void ImprimirEvento() override;
    void ImprimirEventoPDF() override;

    // The component behind it, with its default settings.
    TZUZuNFe& Componente() { return *FComponente; }

private:
    class TNota;
    class TNotas;
    // Kept behind a pointer so that this header does not bring the
    // fiscal document enumerations into the screens' units.
    std::unique_ptr<TZUZuNFe> FComponente;
    std::unique_ptr<TNotas> FNotas;
    bool FRelatorioVinculado = false;
};

// SetZUZuNFeFactory with a factory of TZUZuNFeAdaptador.
void InstalarZUZuNFe();
