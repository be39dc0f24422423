#include "ZUZuNFeDANFEClass.h"

#include "ZUZuDFeException.h"
#include "ZUZuNFe.h"

TZUZuDFeDANFeReport::~TZUZuDFeDANFeReport()
{
    if (FZUZuNFe) {
        TZUZuNFe* c = FZUZuNFe;
        FZUZuNFe = nullptr;
        c->Notification(this);
    }
}

void TZUZuDFeDANFeReport::SetZUZuNFe(TZUZuNFe* AValue)
{
    if (AValue == FZUZuNFe) return;
    TZUZuNFe* antigo = FZUZuNFe;
    FZUZuNFe = AValue;
    if (antigo && antigo->DANFE()) antigo->SetDANFE(nullptr);
    if (AValue) AValue->SetDANFE(this);
}

void TZUZuDFeDANFeReport::Notification(TZUZuNFe* AComponent)
{
    if (AComponent && AComponent == FZUZuNFe) FZUZuNFe = nullptr;
}

void TZUZuDFeDANFeReport::NaoImplementado(const std::string& AOperacao) const
{
    throw EZUZuNFeException(AOperacao + " não implementado em: " + ClassName());
}

void TZUZuDFeDANFeReport::ImprimirDANFE(TNFe*) { NaoImplementado("ImprimirDANFE"); }

void TZUZuDFeDANFeReport::ImprimirDANFECancelado(TNFe* NFE)
{
    Cancelada = true;
    try {
        ImprimirDANFE(NFE);
    } catch (...) {
        Cancelada = false;
        throw;
    }
    Cancelada = false;
}

void TZUZuDFeDANFeReport::ImprimirDANFEResumido(TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TZUZuDFeDANFeReport::ImprimirDANFEPDF(TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZUZuDFeDANFeReport::ImprimirDANFEPDF(std::stringstream&, TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZUZuDFeDANFeReport::ImprimirDANFEResumidoPDF(TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TZUZuDFeDANFeReport::ImprimirDANFEResumidoPDF(std::stringstream&, TNFe*)
{
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TZUZuDFeDANFeReport::ImprimirEVENTO(TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TZUZuDFeDANFeReport::ImprimirEVENTOPDF(TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZUZuDFeDANFeReport::ImprimirEVENTOPDF(std::stringstream&, TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZUZuDFeDANFeReport::ImprimirINUTILIZACAO(TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TZUZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TZUZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::stringstream&, TNFe*)
{
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}
