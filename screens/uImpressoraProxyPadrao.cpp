/*
 * Keeps the last known state of the shared `impressora` driver and passes it to observers. Each
 * read prepares the driver, stores its status, releases it and only then notifies, so an observer
 * runs with the printer already free. The cash receipt calls print nothing and end in
 * SemComprovante, which raises.
 */
#include "uImpressoraProxyPadrao.h"

#include <algorithm>

#include "uSysUtils.h"
#include "uVariaveisGlobais.h"

std::string TextoStatusImpressora(TStatusImpressora status)
{
    switch (status) {
    case siOnLine: return "On-line";
    case siOffLine: return "Off-line";
    case siPoucoPapel: return "Pouco Papel";
    case siSemPapel: return "Sem Papel";
    case siTampaAberta: return "Tampa Aberta";
    default: return "";
    }
}

TImpressoraProxyPadrao::TImpressoraProxyPadrao() { LerStatus(); }

std::string TImpressoraProxyPadrao::GetModelo() const { return impressora ? impressora->GetModelo() : std::string(); }

std::string TImpressoraProxyPadrao::GetStatus() const { return TextoStatusImpressora(FStatus); }

// FStatus changes only once Status() has returned. If Preparar raises, the earlier value stays and
// the observers are not told.
void TImpressoraProxyPadrao::LerStatus()
{
    if (!impressora) throw Exception("Impressora não inicializada");
    // The driver is released whatever happens, so the next job can open it.
    try {
        impressora->Preparar();
        FStatus = impressora->Status();
    } catch (...) {
        // A second error from Liberar is swallowed here, so that the caller gets the first one,
        // which tells why the read failed.
        try {
            impressora->Liberar();
        } catch (...) {
        }
        throw;
    }
    impressora->Liberar();
    Notificar();
}

// Duplicates are kept: an observer registered twice is told twice per read.
void TImpressoraProxyPadrao::RegisterObserver(IObserverImpressora* observer)
{
    if (!observer) return;
    FObservers.push_back(observer);
    observer->UpdateImpressora();
}

// Takes out one entry per call, the earliest, and ignores an observer that is not in the list.
void TImpressoraProxyPadrao::RemoveObserver(IObserverImpressora* observer)
{
    auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    if (it != FObservers.end()) FObservers.erase(it);
}

void TImpressoraProxyPadrao::Notificar()
{
    // An observer may remove itself while told.
    const auto observers = FObservers;
    for (IObserverImpressora* o : observers) o->UpdateImpressora();
}

void TImpressoraProxyPadrao::SemComprovante(const std::string& nome)
{
    throw Exception("Comprovante de " + nome + " não disponível nesta versão");
}

void TImpressoraProxyPadrao::ImprimirAbertura(double) { SemComprovante("abertura do caixa"); }

void TImpressoraProxyPadrao::ImprimirFechamento(TUsuario&, const TModelList<TCaixaFechamento>&)
{
    SemComprovante("fechamento do caixa");
}

void TImpressoraProxyPadrao::Suprimento(TCaixaMovimento&) { SemComprovante("suprimento de caixa"); }

void TImpressoraProxyPadrao::Sangria(TCaixaMovimento&) { SemComprovante("retirada de caixa"); }
