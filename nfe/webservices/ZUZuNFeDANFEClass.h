#pragma once
// The base of the fiscal receipt reports as the NF-e component sees it: the
// two-way link with the component (each side lets go of the other when it
// is destroyed), the print type a new note takes, the print index of notes
// and the print slots. A slot a report class does not fill raises its name
// followed by " não implementado em: " and the class name.
//
// The receipt report builds its settings, data sets and archive folders on
// top of this class.

#include <sstream>
#include <string>

#include "pcnConversao.h"
#include "pcnNFe.h"

class TZUZuNFe;

class TZUZuDFeDANFeReport {
public:
    TZUZuDFeDANFeReport() = default;
    virtual ~TZUZuDFeDANFeReport();
    TZUZuDFeDANFeReport(const TZUZuDFeDANFeReport&) = delete;
    TZUZuDFeDANFeReport& operator=(const TZUZuDFeDANFeReport&) = delete;

    virtual std::string ClassName() const { return "TZUZuDFeDANFeReport"; }

    // The linked NF-e component, or none. Setting it links both ways.
    TZUZuNFe* ZUZuNFe() const { return FZUZuNFe; }
    void SetZUZuNFe(TZUZuNFe* AValue);

    TZUZuTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(TZUZuTipoImpressao AValue) { FTipoDANFE = AValue; }

    // Which note of the linked component a print takes: 0 or less all of
    // them, k the k-th (from 1).
    int ImprimirIndiceNota() const { return FIndiceNota; }
    void SetImprimirIndiceNota(int AValue) { FIndiceNota = AValue; }

    // Print slots; a note of none means every note of the linked component.
    virtual void ImprimirDANFE(TNFe* NFE = nullptr);
    virtual void ImprimirDANFECancelado(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumido(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEPDF(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEPDF(std::stringstream& AStream, TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(std::stringstream& AStream, TNFe* NFE = nullptr);
    virtual void ImprimirEVENTO(TNFe* NFE = nullptr);
    virtual void ImprimirEVENTOPDF(TNFe* NFE = nullptr);
    virtual void ImprimirEVENTOPDF(std::stringstream& AStream, TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAO(TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(std::stringstream& AStream, TNFe* NFE = nullptr);

    bool Cancelada = false;

protected:
    // The component is going away: drop the link without touching it.
    void Notification(TZUZuNFe* AComponent);
    [[noreturn]] void NaoImplementado(const std::string& AOperacao) const;

private:
    friend class TZUZuNFe;
    TZUZuNFe* FZUZuNFe = nullptr;
    TZUZuTipoImpressao FTipoDANFE = tiRetrato;
    int FIndiceNota = 0;
};
