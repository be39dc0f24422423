#pragma once
// What the shell and the sale domain see of the peripheral devices: the
// receipt printer, the scale and the card-payment client, and the observers
// of the printer status. The drivers themselves live with the devices; the
// shell only holds their references.

#include <string>

enum TTipoFonte { tfNormal, tfComprimida, tfElite };
enum TCodigoBarras { tc128C, tcCode39 };
enum TStatusImpressora { siOnLine, siOffLine, siPoucoPapel, siSemPapel, siTampaAberta, siDesconhecido };

// Receipt-printer driver held in the global `impressora`.
class IImpressora {
public:
    virtual ~IImpressora() = default;
    // Opens the printer for a print job.
    virtual void Preparar() = 0;
    virtual std::string GetModelo() = 0;
    virtual void ImprimirLn(const std::string& pLinha, TTipoFonte fonte = tfNormal, bool negrito = false,
                            bool sublinhado = false, bool expandido = false) = 0;
    // pDados: the bytes to encode.
    virtual void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) = 0;
    virtual void ImprimirQRCode(const std::string& pDados) = 0;
    virtual void CortaPapel() = 0;
    virtual TStatusImpressora Status() = 0;
    // Ends the print job; also called after a failure.
    virtual void Liberar() = 0;
};

// Scale driver held in the global `balanca`.
class IBalanca {
public:
    virtual ~IBalanca() = default;
};

// Card-payment client held in the global `TEF`: the one object that speaks
// to the card program, chosen at start-up by caixaPDV.H4_V9_ID. Failures are
// raised with the operator's message ("TEF Não está ativo", ...).
#include <memory>

class TVenda;
class TPagamento;
class TVenTef;
class TImpressoraProxy;
template <class T>
class TModelList;

class ITEF {
public:
    virtual ~ITEF() = default;
    // Runs the card transaction of one payment: the new card-transaction
    // record when the card program approved it, nullptr when it refused.
    // The caller owns the record.
    virtual std::unique_ptr<TVenTef> AdicionarPagamento(TVenda* pVenda, TPagamento* pPagamento) = 0;
    // Has the card program cancel a recorded transaction and prints its
    // receipt; true only when the cancellation was approved.
    virtual bool CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) = 0;
    // Tells the card program to confirm the transaction.
    virtual void ConfirmaPagamento(TVenTef* pVenTef) = 0;
    // Tells the card program to undo the transaction.
    virtual void NaoConfirmaPagamento(TVenTef* pVenTef) = 0;
    // Prints the receipt kept for the transaction.
    virtual void ImprimirComprovante(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) = 0;
    // The card program's administrative menu.
    virtual void FuncoesAdm(TImpressoraProxy* pImpressoraProxy) = 0;
    // Settles the transactions neither confirmed nor undone by an earlier
    // run, and whatever reply the card program left behind.
    virtual void TratarPendentes(TModelList<TVenTef>& pVenTefs) = 0;
};

// Told after every status read of the printer proxy.
class IObserverImpressora {
public:
    virtual ~IObserverImpressora() = default;
    virtual void UpdateImpressora() = 0;
};

// Status of a card transaction (VENTEF.W1_AI_ID) as the card-payment clients
// write it.
enum TStatusVenTef {
    stfAprovada = 10,
    stfDocumentoFiscalEmitido = 20,
    stfComprovantesImpressos = 30,
    stfPendenteEmConfirmacao = 40,
    stfConfirmacaoEnviada = 50,
    stfConfirmada = 60,
    stfNaoConfirmada = 70,
    stfCancelamentoSolicitado = 80,
    stfCancelada = 90
};
