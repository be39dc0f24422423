#pragma once
// The sale side of card payments, built on the card-payment client `TEF`:
// every approved card transaction of a payment is recorded as a VENTEF row
// whose W1_AI_ID follows it (10 approved, 20 fiscal document issued, 30
// receipts accepted, 50 confirmation or undo under way, 60 confirmed, 70
// undone, 80 cancellation under way or declined, 90 cancelled). When the
// sale ends its transactions are confirmed or undone, their receipts
// printed, or, for a cancelled sale, cancelled; the card program's
// administrative functions run after an authorisation.
//
// Creating a proxy settles what an interrupted run left behind: payments
// flagged for the card program that never got their record are removed
// from their sales (the client first undoes a reply the card program gave
// them); each transaction still pending is confirmed when its sale was
// issued (its receipts printed first when they were not), undone when it
// was not (at 10 the record and its payment go), or left waiting while the
// sale's fiscal outcome is not known, which stops new card payments; then
// the client settles the replies left in its reply folder.
//
// The proxy keeps no state besides its business objects and the reason a
// settlement failed; every record is read anew at each call. Client errors
// ("TEF Não está ativo", ...) reach the caller with the status already
// saved.

#include "sale/uConclusaoVenda.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBLLVenda;
class TBLLVenTEf;
class TDBConnection;
class TImpressoraProxy;
class TPagamento;
class TUsuario;
class TVenda;
class TVenTef;

class TTEFProxy : public ICartoesDaVenda {
public:
    // Over the given local and back-office connections (the connection
    // module's when nullptr). Runs Trata_VenTP_Sem_VenTEF and then
    // PagamentosPendentes; a failure (the card program not answering) does
    // not raise: it is kept (Pendencia) and the next card operation settles
    // again first.
    explicit TTEFProxy(TDBConnection* pConnLocal = nullptr, TDBConnection* pConnRetaguarda = nullptr);
    ~TTEFProxy() override;
    TTEFProxy(const TTEFProxy&) = delete;
    TTEFProxy& operator=(const TTEFProxy&) = delete;

    // Runs the card transaction of a payment whose wallet calls for the card
    // program. Approved: records it at 10, takes its cash-back and NSU into
    // the payment and its discount into the sale's closing discount (under
    // the sale's discount rules). Refused: removes the payment from the sale
    // (pPagamento is then gone). When recording or the discount fails after
    // the approval, the charge is undone first and the error raised; the
    // payment is left for the caller to remove.
    void AdicionaPagamento(TVenda* pVenda, TPagamento* pPagamento);
    // The sale's fiscal document was issued: its transactions move to 20 and
    // take the document's number.
    void DocumentoFiscalEmitido(TVenda* pVenda) override;
    // Confirms the sale's transactions not yet confirmed; true when none is
    // left pending.
    bool ConfirmaPagamentos(TVenda* pVenda) override;
    // Undoes the sale's transactions not yet undone; refuses a sale holding
    // a confirmed one. True when none is left pending.
    bool NaoConfirmaPagamentos(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy) override;
    // Prints the receipts and answers whether they are accepted (the
    // operator is asked when the terminal wants it); accepted ones move to
    // 30.
    bool ImprimirComprovantes(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy) override;
    // Cancels every transaction of the sale neither cancelled nor undone. A
    // transaction the card program did not cancel stays at 80, the next one
    // is still tried, and one error after the last names those left.
    void CancelarPagamentos(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy) override;
    // Cancels one transaction after the operator's confirmation; true when
    // the card program cancelled it.
    bool CancelarPagamento(TVenTef* pVenTef, TImpressoraProxy* pImpressoraProxy);
    // What creating a proxy settles, run again: Trata_VenTP_Sem_VenTEF and
    // then PagamentosPendentes (the start-up settlement runs it once the
    // fiscal outcome of the sales left part-way is known). A payment whose
    // approval could not be undone is kept and reported as a failure; the
    // failure is kept until a run settles everything, and raised.
    void LiquidarPendentes() override;
    // Why the last settlement failed ("" when it went through): card
    // payments, cancellations and the administrative functions settle again
    // first and are refused with that message while it fails.
    std::string Pendencia() const override { return FPendencia; }
    // The card program's administrative functions, for a supervisor or the
    // operator logged in.
    void FuncoesAdm(TImpressoraProxy* pImpressoraProxy);

    // Who authorises the administrative functions: the supervisor dialog,
    // installed by the program; it answers nullptr when given up. Without
    // one nobody is identified and nothing runs.
    using TAutorizacao = std::function<std::unique_ptr<TUsuario>()>;
    static void SetAutorizacao(TAutorizacao pAutorizacao);

private:
    // The payments kept because their approval could not be undone: the
    // first failure ("" when none).
    std::string Trata_VenTP_Sem_VenTEF();
    void LiquidarSeDevido();
    void PagamentosPendentes();
    // What becomes of a transaction an earlier run left pending: confirmed
    // when its sale was issued (the journal holds the device's success),
    // left waiting while the sale's fiscal outcome is not known (an NFC-e
    // signed but not yet found authorised or voided, a SAT send without a
    // readable reply), undone otherwise (sale or payment gone included).
    enum class TDesfecho { Confirmar, Aguardar, Desfazer };
    TDesfecho DesfechoDaVenda(const TVenTef& pVenTef, std::unique_ptr<TVenda>& pVenda);
    void ConfirmarPendente(TVenTef& pVenTef, TImpressoraProxy* pImpressoraProxy, int pNVenda);
    void DesfazerPendente(TVenTef& pVenTef, TVenda* pVenda);
    void Avisar(const std::string& pMensagem);
    // A transaction of another sale still pending stops a new card payment.
    void RecusarComPendenteDeOutraVenda(const TVenda* pVenda);
    // The sale's card transactions, read anew.
    std::vector<std::unique_ptr<TVenTef>> Transacoes(const TVenda* pVenda);
    // Marks and saves rows read beforehand (a read inside the transaction
    // would run in one of its own and miss what it wrote) in one local
    // transaction: all or none.
    void GravarJuntas(std::vector<std::unique_ptr<TVenTef>>& pLinhas, const std::function<void(TVenTef&)>& pMarcar);
    // The status (and the fiscal document number, when there is one) saved.
    void GravarStatus(TVenTef& pVenTef, int pStatus, const TVenda* pVenda);
    // An approval that could not be recorded is undone at once.
    std::string DesfazerAprovacao(TVenTef& pVenTef);
    enum class TResultadoCancelamento { Cancelado, Recusado, Desistiu };
    TResultadoCancelamento Cancelar(TVenTef& pVenTef, TImpressoraProxy* pImpressoraProxy);

    TDBConnection* FConnLocal;
    TDBConnection* FConnRetaguarda;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TBLLVenTEf> FBLLVenTef;
    std::string FPendencia;
};
