#pragma once
// The one entry point of every fiscal-device operation. Screens and business
// objects each make their own proxy; the proxy calls the process-wide driver
// `sat`. Around every device call it draws the session number, journals the
// request before the call and the reply after it, converts texts between
// UTF-8 and the ANSI code page where the device expects it, reads the reply
// line and raises the device's error with its text.
//
// For a sale it also runs the communication test (with the operator's
// retry), refuses a sale the journal already shows as sent, builds the CF-e
// input XML in the device's layout and updates the sale with the issued
// document's key and numbers. On an NFC-e terminal the sale goes to the
// NFC-e issuer and the NFC-e that comes back is read through the NF-e
// component.
//
// Byte strings handed in and out (sXML, replies) are in the ANSI code page,
// as the device layer speaks; the journal keeps everything as UTF-8.

#include "sat/uISat.h"

#include <memory>
#include <string>

class TBLLSatLog;
class TBLLVenda;
class TCFe;
class TCFeCanc;
class TVenda;
class ILayoutEntrada;
class IZUZuNFe;
class ISatNFCe;

// What the proxy asks and tells the operator. The screens implement it; the
// program's default shows message boxes and drives the keyboard lock.
class ISatProxyOperador {
public:
    virtual ~ISatProxyOperador() = default;
    // The communication failure box: captioned "ERRO", error icon, buttons
    // Retry and Cancel. True for Retry.
    virtual bool TentarNovamente(const std::string& texto) = 0;
    // An information box captioned "ATENÇÃO" (a warning of the device that
    // does not stop the emission).
    virtual void Atencao(const std::string& texto) = 0;
    // The keyboard lock, released while the failure box is up.
    virtual void LiberarTeclado() = 0;
    virtual void BloquearTeclado() = 0;
    // The pause before the next communication attempt.
    virtual void Aguardar(int milissegundos) = 0;
};

// Message boxes through the operator dialogs, the program's keyboard lock
// (when one exists) and a plain sleep.
class TSatProxyOperadorPadrao : public ISatProxyOperador {
public:
    bool TentarNovamente(const std::string& texto) override;
    void Atencao(const std::string& texto) override;
    void LiberarTeclado() override;
    void BloquearTeclado() override;
    void Aguardar(int milissegundos) override;
};

class TSatProxy {
public:
    // pBLLVenda (may be nullptr: the maintenance screen has no sale) is used
    // only to save the sale. pOperador is borrowed; nullptr takes the
    // program's default. Reads the device status (journalled); raises when
    // it does not answer 10000, so a screen that needs a proxy does not open.
    explicit TSatProxy(TBLLVenda* pBLLVenda, ISatProxyOperador* pOperador = nullptr);
    ~TSatProxy();
    TSatProxy(const TSatProxy&) = delete;
    TSatProxy& operator=(const TSatProxy&) = delete;

    // Issues the sale; sXML receives the document's XML (ANSI). The sale
    // reaches STCOD 40 and is saved inside the caller's transaction.
    std::unique_ptr<TCFe> EnviarDadosVenda(TVenda& pVenda, std::string& sXML);
    // The same send for a sale whose earlier document is being replaced by a
    // new one (an NFC-e kept in offline contingency issued again under a new
    // number): the journalled success of the earlier document does not stop
    // this one call. Everything else is as in EnviarDadosVenda.
    std::unique_ptr<TCFe> ReemitirDadosVenda(TVenda& pVenda, std::string& sXML);
    // Cancels the sale's coupon and saves the sale; its cancelled state is
    // set by the caller.
    std::unique_ptr<TCFeCanc> CancelarVenda(TVenda& pVenda, std::string& sXML);
    // Reads a sale reply (ANSI) into the issued document and updates and
    // saves the sale; also finishes a sale from a journalled reply.
    std::unique_ptr<TCFe> TrataRetornoEnviaDadosVenda(TVenda& pVenda, const std::string& pRetorno, std::string& sXML);
    std::unique_ptr<TCFeCanc> TrataRetonroCancelarVenda(TVenda& pVenda, const std::string& pRetorno, std::string& sXML);
    // The document of a sale reply (ANSI) read as the two above read it,
    // without touching the sale or the device: the fiscal archive's copy of
    // what the journal holds. pProtocolo receives the cancellation's
    // protocol.
    static std::unique_ptr<TCFe> LerRetornoEnviaDadosVenda(const std::string& pRetorno, std::string& sXML);
    // TrataRetorno... without a proxy (and so without the device, whose
    // status a proxy reads when it is made), saving through pBLLVenda: a
    // journalled reply applied to its sale. A device's warning is not shown.
    static std::unique_ptr<TCFe> AplicarRetornoEnviaDadosVenda(TBLLVenda& pBLLVenda, TVenda& pVenda,
                                                               const std::string& pRetorno, std::string& sXML);
    static std::unique_ptr<TCFeCanc> AplicarRetornoCancelarVenda(TBLLVenda& pBLLVenda, TVenda& pVenda,
                                                                 const std::string& pRetorno, std::string& sXML);
    static std::unique_ptr<TCFeCanc> LerRetornoCancelarVenda(const TVenda& pVenda, const std::string& pRetorno,
                                                             std::string& sXML, std::string& pProtocolo);

    // Settles the sale's (or, with pCancelamento, the cancellation's)
    // journalled requests that have no readable reply, before the sale is
    // sent again: the device is asked what it answered for that session.
    // True when it had issued the document: pRetorno receives that reply
    // (ANSI), now journalled for the request. False when the device never had
    // the session (or refused the request), so the send may go. Raises when
    // the device's answer does not tell (the send must not go). Only SAT
    // devices are asked about a sale; the null driver and the NFC-e issuer
    // answer False for it.
    // On the NFC-e issuer a cancellation is asked about instead through the
    // issuer's consultation of the note (ISatNFCe::ConsultarNFCe): a
    // registered cancellation event found is journalled as the request's
    // reply and handed back.
    // The sale, the cancellation, the payment screen's Escape, the recovery
    // of a sale and the deletion of a pending sale all go through here.
    bool ResolverEnvioPendente(TVenda& pVenda, bool pCancelamento, std::string& pRetorno);

    TStatusSat GetStatus();
    std::string ConsultarStatusOperacional();
    std::string ConsultaSat();
    std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    // DadosVenda: a CF-e input XML in UTF-8. Answers the decoded test CF-e.
    std::string TesteFimAFim(const std::string& DadosVenda);
    // The decoded device log.
    std::string ExtrairLogs();
    std::string AtualizarSoftwareSAT();
    std::string GetModelo();
    std::string GetVersaoLayoutEntrada();
    // The input XML of the sale from the layout chosen at creation (ANSI).
    std::string GetXMLEnviaDadosVenda(TVenda& pVenda);
    std::string NumeroDeSerie();
    // Returns once the device answers its query; raises "Processo
    // interrompido pelo usuário" when the operator gives up.
    void TestaComunicacaoComSAT();

    // The text between the first "<tag>" and the first "</tag>"; empty when
    // either is missing.
    static std::string ExtrairValorTag(const std::string& xml, const std::string& tag);
    static std::string ExtrairNProt(const std::string& xml) { return ExtrairValorTag(xml, "nProt"); }

private:
    // The cancellation input XML of the sale (ANSI); refuses a sale of
    // another cash session.
    std::string GetXMLCancelaVenda(const TVenda& pVenda);
    std::unique_ptr<TCFe> Enviar(TVenda& pVenda, std::string& sXML, bool pReemissao);
    std::string TrataRetornoConsultaSat(const std::string& pRetorno);
    std::string TrataRetornoTesteFimAFim(const std::string& pRetorno);
    std::string TrataRetornoExtrairLogs(const std::string& pRetorno);
    bool ResolverCancelamentoNFCe(ISatNFCe& pEmissor, TVenda& pVenda, std::string& pRetorno);
    static std::unique_ptr<TCFe> AplicarRetorno(TBLLVenda& pBLLVenda, TVenda& pVenda, const std::string& pRetorno,
                                                std::string& sXML, std::unique_ptr<IZUZuNFe>& pComponente);
    // With pVenda the sale takes the reply's fiscal fields.
    static std::unique_ptr<TCFe> LerRetorno(TVenda* pVenda, const std::string& pRetorno, std::string& sXML,
                                            std::unique_ptr<IZUZuNFe>& pComponente);
    static std::unique_ptr<TCFe> LerNFCe(std::unique_ptr<IZUZuNFe>& pComponente, TVenda* pVenda,
                                         const std::string& sXML, const std::string& pRetorno);
    static std::string CodigoAtivacao();

    TBLLVenda* FBLLVenda;
    ISatProxyOperador* FOperador;
    TSatProxyOperadorPadrao FOperadorPadrao;
    std::unique_ptr<TBLLSatLog> FBLLSatLog;
    std::string FVersaoLayoutEntrada;
    std::unique_ptr<ILayoutEntrada> FLayoutEntrada;
    std::unique_ptr<IZUZuNFe> ZUZuNFe;
};
