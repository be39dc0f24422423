#pragma once
// The printer proxy the program keeps in `impressoraProxy`: it knows the
// receipt printer's model and its last status, and tells its observers (the
// main menu's status bar) after every status read.

#include <string>
#include <vector>

#include "uIDispositivos.h"
#include "uIImpressoraProxy.h"

class TImpressoraProxyPadrao : public TImpressoraProxy {
public:
    // Prepares the printer `impressora`, reads its status, tells the
    // observers and releases the printer again (also when preparing raises;
    // the error then reaches the caller).
    TImpressoraProxyPadrao();

    // The printer driver's model name.
    std::string GetModelo() const;
    // The last status read: "On-line", "Off-line", "Pouco Papel", "Sem Papel"
    // or "Tampa Aberta" (empty for any other status).
    std::string GetStatus() const;
    TStatusImpressora Status() const { return FStatus; }
    // Reads the status again and tells the observers.
    void LerStatus();

    // The observer is told at once and after every status read; observers are
    // borrowed and must remove themselves before they go.
    void RegisterObserver(IObserverImpressora* observer);
    void RemoveObserver(IObserverImpressora* observer);

    // The cash receipts belong to the printing work that follows; until it
    // is in, asking for one raises so that a cash movement never looks
    // printed when it was not.
    void ImprimirAbertura(double pFundoDeTroco) override;
    void ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista) override;
    void Suprimento(TCaixaMovimento& pMovimento) override;
    void Sangria(TCaixaMovimento& pMovimento) override;

private:
    void Notificar();
    [[noreturn]] static void SemComprovante(const std::string& nome);

    TStatusImpressora FStatus = siDesconhecido;
    std::vector<IObserverImpressora*> FObservers;
};

// Status as the menu shows it ("" for an unknown one).
std::string TextoStatusImpressora(TStatusImpressora status);
