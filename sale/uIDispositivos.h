#pragma once
// What the shell and the sale domain see of the peripheral devices: the
// receipt printer, the scale and the card-payment client, and the observers
// of the printer status. The drivers themselves live with the devices; the
// shell only holds their references.

#include <string>

class TStringList;

// Font of a printed piece of text.
enum TTipoFonte { tfNormal, tfComprimida, tfElite };
enum TCodigoBarras { tc128C, tcCode39 };
// Printer state; the printer proxy names each one for the status bars.
enum TStatusImpressora { siOnline, siOffLine, siPoucoPapel, siSemPapel, siTampaAberta };
// Drawer state; the drivers answer StatusDaGaveta as a Boolean instead.
enum TStatusGaveta { sgAberto, sgFechado };

// Receipt-printer driver held in the global `impressora`: one per run, chosen
// by the terminal row's printer model. Every printout reaches the printer
// through these operations only, so a new make is one more driver.
//
// A job is Preparar, print operations, CortaPapel at the end of each
// printout, Liberar. Failures raise with the operator's message. Text is
// UTF-8; each driver converts it to what its device expects. Barcode and
// QR-code data and image file names are byte strings.
class IImpressora {
public:
    virtual ~IImpressora() = default;
    // Each line as one line, without styles.
    virtual void ImprimirTexto(const TStringList& pTexto) = 0;
    // A piece of text without line end, styled on its own, so a bold label
    // and a plain value can share a line. Flags the device cannot render are
    // ignored.
    virtual void Imprimir(const std::string& pLinha, TTipoFonte fonte = tfNormal, bool negrito = false,
                          bool sublinhado = false, bool expandido = false) = 0;
    // The same followed by a line feed; an empty text is an empty line.
    virtual void ImprimirLn(const std::string& pLinha, TTipoFonte fonte = tfNormal, bool negrito = false,
                            bool sublinhado = false, bool expandido = false) = 0;
    // Ends a printout: text held back is printed and the paper cut (or fed
    // past the tear bar without a cutter).
    virtual void CortaPapel() = 0;
    virtual std::string GetModelo() = 0;
    virtual void AbrirGaveta() = 0;
    virtual bool StatusDaGaveta() = 0;
    virtual void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) = 0;
    virtual void ImprimirQRCode(const std::string& pDados) = 0;
    // Characters of one line in the font.
    virtual int getColunas_Por_Linha(TTipoFonte pTipoFonte) = 0;
    // Claims the printer for one job.
    virtual void Preparar() = 0;
    // Releases what Preparar claimed; may be called when nothing is claimed.
    virtual void Liberar() = 0;
    // Whether the printer cuts the paper by itself.
    virtual bool TemGuilhotina() = 0;
    // siOnline when the driver cannot read the state.
    virtual TStatusImpressora Status() = 0;
    // A bitmap file; drivers whose device prints no images accept the call.
    virtual void ImprimirImagem(const std::string& pFileName) = 0;
};

// Scale driver held in the global `balanca`.
class IBalanca {
public:
    virtual ~IBalanca() = default;
    // The weight in kilograms; 0 when the scale gave none, -2 for a negative
    // weight and -9 when no reply could be read (the sale screen refuses
    // them all).
    virtual double GetPeso() = 0;
    // "Sem balança" for a terminal without a scale.
    virtual std::string GetModelo() = 0;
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
    // Settles whatever reply the card program left behind in the reply
    // folder, once the proxy has settled the transactions an earlier run
    // left pending. pVenTefs are the transactions still pending (their
    // outcome is not known yet): their kept replies are left alone.
    virtual void TratarPendentes(TModelList<TVenTef>& pVenTefs) = 0;
    // Undoes the reply the card program gave for a payment that never got
    // its record (the kept "IntPos." + payment id, or a reply never read),
    // so that nothing stays charged for a payment about to be removed. No
    // reply, nothing to do; a failure raises and the payment stays.
    virtual void DesfazerRespostaDoPagamento(int /*pVenTP_ID*/) {}
    // The operator's message after the start-up confirmed (its sale was
    // issued) or undid a transaction an earlier run left pending, for the
    // status it had then; empty shows nothing.
    virtual std::string MensagemPendenteConfirmada(const TVenTef& pVenTef, int pStatus);
    virtual std::string MensagemPendenteDesfeita(const TVenTef& pVenTef, int pStatus);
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
