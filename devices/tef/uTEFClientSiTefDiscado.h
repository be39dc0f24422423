#pragma once
// The client of a terminal whose card payments go through the SiTef program
// over the IntPos file exchange (client 1). It writes the requests of a card
// or digital-wallet sale, confirmation, undo, cancellation and the
// administrative functions, turns an approved reply into the card
// transaction's record and prints the receipts the program returns.
//
// Amounts travel as "0.00" with the system's decimal separator (a comma on
// a Brazilian system) and are read back the same way. An approved sale's
// reply stays in the reply folder as "IntPos." + payment id until the
// transaction is confirmed and its receipt printed (the sale confirms before
// it prints), or undone.
//
// At start-up the proxy settles the pending transactions; this client then
// settles the replies left behind: a card sale's reply naming no payment
// with a record is undone (a charge nobody recorded must not stand), the
// other approved ones are confirmed, and every one is deleted.

#include "sale/uIDispositivos.h"

#include "devices/tef/uTEF_Helpers.h"

#include <memory>
#include <string>
#include <vector>

class TBLLVenTEf;
class TDBConnection;

class TTEFClientSiTefDiscado : public ITEF {
public:
    // The folders come from the terminal row (caixaPDV); the connections are
    // the connection module's when nullptr.
    explicit TTEFClientSiTefDiscado(TDBConnection* pConnLocal = nullptr, TDBConnection* pConnRetaguarda = nullptr);
    ~TTEFClientSiTefDiscado() override;

    std::unique_ptr<TVenTef> AdicionarPagamento(TVenda* pVenda, TPagamento* pPagamento) override;
    bool CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) override;
    void ConfirmaPagamento(TVenTef* pVenTef) override;
    void NaoConfirmaPagamento(TVenTef* pVenTef) override;
    void ImprimirComprovante(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy) override;
    void FuncoesAdm(TImpressoraProxy* pImpressoraProxy) override;
    void TratarPendentes(TModelList<TVenTef>& pVenTefs) override;
    void DesfazerRespostaDoPagamento(int pVenTP_ID) override;
    std::string MensagemPendenteConfirmada(const TVenTef& pVenTef, int pStatus) override;

    // The record an approved reply gives for the payment (status 10, not
    // saved). A change (200-000) or discounted amount (210-081) that is
    // there and not a number raises the conversion error.
    static std::unique_ptr<TVenTef> RegistroDaResposta(const TArquivoIntPos& pResposta, int pVenTP_ID);
    // The reply's receipt: 028-000 lines of 029-NNN without their double
    // quotes, the paper cut at the line 028-001 names and after the last.
    static void ImprimirIntPos(const TArquivoIntPos& pResposta, TImpressoraProxy* pImpressoraProxy);

    const std::string& PastaReq() const { return FPastaReq; }
    const std::string& PastaResp() const { return FPastaResp; }

private:
    // Writes the request and waits for its acknowledgement (the SiTef wait,
    // which also takes the request away).
    void Enviar(const std::vector<std::string>& pLinhas, const std::string& pIdentificacao);
    TArquivoIntPos Trocar(const std::vector<std::string>& pLinhas, int pIdentificacao);
    // "CNF" or "NCN" for an identification, fiscal document and control
    // code.
    void Liquidar(const char* pOperacao, const std::string& pIdentificacao, const std::string& pDocumento,
                  const std::string& pFinalizacao);
    // Undoes an approved sale's reply and deletes it.
    void DesfazerResposta(const TArquivoIntPos& pResposta, const std::string& pArquivo);
    void ApagaGuardada(const std::string& pIdentificacao);
    // Every "IntPos.*" file of the reply folder and of its subfolders.
    std::vector<std::string> RespostasDeixadas() const;

    std::string FPastaReq;
    std::string FPastaResp;
    std::unique_ptr<TBLLVenTEf> FBLLVenTef;
};
