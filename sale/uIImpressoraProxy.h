#pragma once
// The printer proxy held in the global `impressoraProxy`: the one object
// through which screens, business objects and card clients print. It opens
// and releases the printer `impressora` around every job, keeps the last
// printer status for the status bars, pulses the drawer, ends printouts with
// the cut, writes every receipt layout, hands the jobs of the report-based
// printers and of the NFC-e to the report module, and flags sales as printed.
//
// Callers know only this class. The proxy that drives the printer lives with
// the devices; tests put a recording one in its place. The documents are
// declared here only by name, since the fiscal ones live above this layer.
//
// Every printout releases the printer also on failure; printer errors reach
// the caller after the release.

#include "persistence/uBaseData.h"

#include <string>
#include <vector>

class IObserverImpressora;
class TCFe;
class TCFeCanc;
class TVenda;
class TUsuario;
class TCaixaFechamento;
class TCaixaMovimento;

// The printer status as something screens observe.
class IObservableImpressora {
public:
    virtual ~IObservableImpressora() = default;
    // The observer (borrowed; it removes itself before it goes) is told at
    // once and after every status read. One registered twice is told twice.
    virtual void RegisterObserver(IObserverImpressora* observer) = 0;
    // Removes its first registration; nothing when it has none.
    virtual void RemoveObserver(IObserverImpressora* observer) = 0;
    // Tells every observer, in registration order.
    virtual void notityObserves() = 0;
};

// The observers are kept here, the same for every proxy; the printing is the
// implementer's.
class TImpressoraProxy : public IObservableImpressora {
public:
    void RegisterObserver(IObserverImpressora* observer) override;
    void RemoveObserver(IObserverImpressora* observer) override;
    void notityObserves() override;

    // ---- printer jobs and status

    // The driver's Preparar, then its status is read and the observers told.
    virtual void Preparar() = 0;
    // The status is read and the observers told, then the driver's Liberar.
    virtual void Liberar() = 0;
    // The driver's model text, read at every call.
    virtual std::string GetModelo() = 0;
    // The last status read ("On-line", "Off-line", "Pouco Papel", "Sem
    // Papel", "Tampa Aberta"); it does not ask the printer.
    virtual std::string GetStatus() = 0;
    virtual void AbrirGaveta() = 0;
    virtual bool StatusDaGaveta() = 0;
    // The driver's cut; on a printer without cutter the operator is given
    // time to tear the paper off.
    virtual void CortaPapel() = 0;

    // ---- fiscal receipts

    // The sale's fiscal document; the sale is flagged printed afterwards.
    virtual void ImprimirExtratoSAT(const TCFe& pCFe) = 0;
    virtual void ImprimirExtratoSATResumido(const TCFe& pCFe) = 0;
    virtual void ImprimirCancelamento(const TCFeCanc& pCFeCanc) = 0;
    // The NFC-e receipt of the note's XML text.
    virtual void ImprimirNFCe(const std::string& xml) = 0;

    // ---- non-fiscal printouts

    // The sale receipt of a terminal without fiscal device.
    virtual void ImprimirExtratoNaoFiscal(const TVenda& pVenda) = 0;
    // One voucher for the debtor to sign per payment on such a wallet.
    virtual void ImprimirCupomVinculado(const TVenda& pVenda) = 0;
    virtual void ImprimirEtiqueta(const TVenda& pVenda) = 0;
    virtual void ImprimirSeparacao(const TVenda& pVenda) = 0;
    virtual void ImprimirVendaExcluida(const TVenda& pVenda) = 0;

    // ---- cash receipts

    // Opening receipt of the open session with its change fund.
    virtual void ImprimirAbertura(double pFundoDeTroco) = 0;
    // Closing report: one row per wallet, totals, and the value left for the
    // next operator.
    virtual void ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista) = 0;
    // "SUPRIMENTO DE CAIXA" receipt of a supply.
    virtual void Suprimento(TCaixaMovimento& pMovimento) = 0;
    // "RETIRADA DE CAIXA" receipt of a withdrawal.
    virtual void Sangria(TCaixaMovimento& pMovimento) = 0;

    // ---- printed flags of the local sale table

    // The sale whose access key is pChave (with or without its "CFe" or
    // "NFe" prefix).
    virtual void MarcaQueJaImprimiu(const std::string& pChave) = 0;
    virtual void MarcaQueJaImprimiuNaoFiscal(int pNVenda) = 0;

private:
    std::vector<IObserverImpressora*> FObservers;
};
