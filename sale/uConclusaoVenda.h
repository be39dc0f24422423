#pragma once
// What follows the commit that issued a sale (status 40) or cancelled it:
// the work that must be done once the fiscal device or the tax authority
// has signed, whatever stops the program in between. The payment screen,
// the recovery of pending sales, the cancellation screen and the start-up
// settlement (uLiquidacaoVendas.h) all run it through here.
//
// Every step may run again on a sale that went through it already: it finds
// its work done and does nothing. The steps a restart must find are owed in
// VEND_CONCLUSAO, written in the same local transaction as the commit that
// issued or cancelled the sale (TBLLVenda::FinalizarVenda,
// TBLLVenda::CancelarVenda) and deleted once the step is done:
//   "ARQUIVOS"       the XML and PDF (and the month's archive copy
//                    when the sale was posted before they were stored)
//   "ARQUIVOS_CANC"  the same for the cancellation
//   "CREDITO"        the store-credit debits of the credit-wallet payments
//   "TEF_CANC"       the cancellation of the card charges of a cancelled
//                    sale (written only when it has charges standing)
//   "TEF_ANTERIOR"   an earlier card of the sale being confirmed before the
//                    next one is asked (PayGo): its transaction at 50 is a
//                    confirmation under way, not an undo
// The rest is owed by the state it leaves: card transactions by their
// VENTEF status, the posting by STATUS_ENVIADO, a cancellation's refunds by
// VEND_ESTORNO, the printing by status 50.
//
// The fiscal documents, their PDF and the card program live above the sale
// logic: those layers implement the interfaces below and the program hands
// them in (TServicosConclusao).

#include "sale/uBLLVenda.h"
#include "sale/uModelVendaArquivo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TBLLVenda;
class TCFe;
class TCFeCanc;
class TCli_Credito_MovimBll;
class TDBConnection;
class TImpressoraProxy;
class TLiquidacaoVendas;
class TSatProxy;
class TVenda;

// A document the device (or the authority) signed for a sale: its XML in
// UTF-8 as signed, the device serial, and the tree the printers and the PDF
// take. The trees belong to the fiscal layer: a road that reads a document
// owns its tree in a subclass; a caller that holds the tree itself lends it.
class TDocumentoFiscal {
public:
    virtual ~TDocumentoFiscal() = default;
    std::string XML;
    std::string NumeroDeSerie;
    const TCFe* CFe = nullptr;          // an issue
    const TCFeCanc* CFeCanc = nullptr;  // a cancellation
    // The total (vCFe).
    double Total = 0;
    // A serial neither blank nor "0": a fiscal device signed it, and its
    // files are archived.
    bool Arquivavel() const;
};

// The PDF copies the fiscal archive keeps (the report module). The issue's
// XML is handed in the ANSI code page, as the module reads it.
class IGeradorPDFFiscal {
public:
    virtual ~IGeradorPDFFiscal() = default;
    virtual std::string GerarPDF(const TCFe& pCFe, const std::string& xml) = 0;
    virtual std::string GerarPDFCancelamento(const TCFeCanc& pCFeCanc) = 0;
};

// The card program's side of a sale (the card-payment proxy).
class ICartoesDaVenda {
public:
    virtual ~ICartoesDaVenda() = default;
    virtual void DocumentoFiscalEmitido(TVenda* pVenda) = 0;
    virtual bool ConfirmaPagamentos(TVenda* pVenda) = 0;
    virtual bool NaoConfirmaPagamentos(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy) = 0;
    virtual bool ImprimirComprovantes(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy) = 0;
    // Cancels every card charge of a cancelled sale still standing (the
    // operator confirms each); raises naming those left standing.
    virtual void CancelarPagamentos(TVenda* pVenda, TImpressoraProxy* pImpressoraProxy) = 0;
    // What an interrupted run left with the card program, settled again by
    // each sale's fiscal outcome as the journal now tells it: payments that
    // never got their approved transaction go, approved transactions are
    // confirmed (issued sale) or undone (sale not issued).
    virtual void LiquidarPendentes() = 0;
    // Why the last settlement of those leftovers failed ("" when it went
    // through, or none ran yet).
    virtual std::string Pendencia() const { return ""; }
};

// A fiscal road (the SAT device, the NFC-e issuer) as the finishing and the
// settlement see it. Implemented by the fiscal layers; the program registers
// one per kind of terminal (RegistrarEstradaFiscal).
class IEstradaFiscal {
public:
    virtual ~IEstradaFiscal() = default;
    // For the log: "SAT", "NFC-e".
    virtual std::string Nome() const = 0;
    // The road's own pass, first in the settlement: every send or
    // cancellation it left without a readable answer is settled with the
    // device or the authority (the SAT device's session, the NFC-e
    // consultation by key), and whatever else the road owes its sales. A
    // sale it cannot settle stays as it is, named in pLiquidacao with its
    // reason; nothing raises out of here.
    virtual void Apurar(TLiquidacaoVendas& pLiquidacao) = 0;
    // The signed issue document the road keeps for the sale (the device's
    // reply in the journal, the stored note); nullptr when it holds none.
    // With pAplicar the sale takes the document's fiscal fields (key,
    // numbers, date, status 40) and is saved inside the caller's local
    // transaction. Raises when what it holds cannot be read.
    virtual std::unique_ptr<TDocumentoFiscal> Emissao(TVenda& pVenda, bool pAplicar) = 0;
    // The same for the sale's cancellation; with pAplicar the sale takes the
    // cancellation's protocol and is saved.
    virtual std::unique_ptr<TDocumentoFiscal> Cancelamento(TVenda& pVenda, bool pAplicar) = 0;
    // Local sales not cancelled here that the road may hold a cancellation
    // for (a cancellation was asked of the device).
    virtual std::vector<int> CancelamentosPorRegistrar() = 0;
};

// The road saves through pBLLVenda; pProxy (may be nullptr) is a fiscal
// proxy the caller already holds on that sale logic, for the road to apply
// replies with.
using TCriadorEstradaFiscal = std::function<std::unique_ptr<IEstradaFiscal>(TBLLVenda& pBLLVenda, TSatProxy* pProxy)>;
// The road of the SAT terminals (pNFCe false) and of the NFC-e terminals;
// an empty creator removes it.
void RegistrarEstradaFiscal(bool pNFCe, TCriadorEstradaFiscal pCriador);
// The road of this terminal (SatEhNFCe picks), saving through pBLLVenda;
// nullptr when none is registered for it.
std::unique_ptr<IEstradaFiscal> CriarEstradaFiscal(TBLLVenda& pBLLVenda, TSatProxy* pProxy = nullptr);

// What the steps use from above the sale logic; all borrowed. A missing
// service makes its step fail (and stay owed), except the card program,
// whose absence means a terminal without card payments.
struct TServicosConclusao {
    IEstradaFiscal* Estrada = nullptr;
    IGeradorPDFFiscal* Relatorios = nullptr;
    ICartoesDaVenda* Cartoes = nullptr;
    TImpressoraProxy* Impressora = nullptr;
    // What the fiscal road owes once a sale is issued and its files stored
    // (an NFC-e contingency copy authorised on line withdraws its first
    // row's note); empty: nothing. It never raises.
    std::function<void(const TVenda&)> AposEmissao;
    // The wait window's message and the pause that keeps it up; empty: none.
    std::function<void(const std::string&)> Mensagem;
    std::function<void(int)> Pausa;
};

// Runs one step of the finishing: its failure is logged (pPrefixoLog and
// its message) and kept in pFalhas, and the next step still runs. True when
// it ran through.
bool PassoDaConclusao(std::vector<std::string>& pFalhas, const std::string& pPrefixoLog,
                      const std::function<void()>& pPasso);

// ---- the owed steps

namespace EtapaConclusao {
inline constexpr const char* Arquivos = "ARQUIVOS";
inline constexpr const char* ArquivosCancelamento = "ARQUIVOS_CANC";
inline constexpr const char* Credito = "CREDITO";
inline constexpr const char* CartoesCancelamento = "TEF_CANC";
inline constexpr const char* CartaoAnterior = "TEF_ANTERIOR";
}  // namespace EtapaConclusao

// Inside the caller's local transaction: the step owed by the sale (a row
// already there stays).
void RegistrarEtapaDevida(TDBConnection* pLocal, const TVenda& pVenda, const char* pEtapa);
bool EtapaDevida(TDBConnection* pLocal, int pNVenda, const char* pEtapa);
// The step done: its row goes (inside the caller's transaction when one is
// open).
void CumprirEtapa(TDBConnection* pLocal, int pNVenda, const char* pEtapa);
// The sales that owe a step, oldest first.
std::vector<int> VendasComEtapasDevidas(TDBConnection* pLocal);

// ---- the steps

// The documents of an issued sale: the XML and then the PDF, each in its
// own local transaction and only when the sale has no file of that kind; a
// document without device serial is not archived. When the sale was posted
// already, the month's archive gets the files as well. Then the step is
// done. Failures are appended ("Erro ao gravar arquivo xml" / "... pdf" +
// line break + cause) and the step stays owed. True when done.
bool ArquivarEmissao(TBLLVenda& pBLL, const TVenda& pVenda, const TDocumentoFiscal& pDocumento,
                     const TServicosConclusao& pServicos, std::vector<std::string>& pFalhas);
// The same for the cancellation's XML and PDF.
bool ArquivarCancelamento(TBLLVenda& pBLL, const TVenda& pVenda, const TDocumentoFiscal& pDocumento,
                          const TServicosConclusao& pServicos, std::vector<std::string>& pFalhas);
// The store-credit wallet (parameter 307), read now; 0 when the terminal
// takes no store credit. A read that fails raises "Não foi possível ler a
// carteira de crédito do cliente (parâmetro 307): " + the cause: it never
// means "no credit wallet", or a credit payment would go without its debit.
int CarteiraCreditoDoTerminal();

// How a sale's store credit is debited.
struct TDebitoCredito {
    // The credit wallet as the payment screen knew it when it took the
    // payments; unset: read now (CarteiraCreditoDoTerminal), and a failed
    // read keeps the step owed with its reason.
    std::optional<int> Carteira;
    // The balance check is the payment screen's: it passed when the credit
    // payment was taken. A debit owed since (the settlement) is written
    // even when the balance went below it meanwhile.
    bool VerificarSaldo = true;
};
// The store-credit debit of each payment on the credit wallet, "Venda <n>
// cx <terminal>", each once: a debit already written for the sale is not
// written again. Then the step is done. True when done. pSaldoNegativo
// (when given) is set when a debit left the customer's balance below zero,
// with the balance read after it.
bool DebitarCredito(TBLLVenda& pBLL, TCli_Credito_MovimBll& pCredito, const TVenda& pVenda,
                    std::vector<std::string>& pFalhas, const TDebitoCredito& pComo = {},
                    std::optional<double>* pSaldoNegativo = nullptr);

// The card charges of a cancelled sale still standing (neither cancelled
// nor undone), as the operator reads them: "NSU <nsu> de R$ <value>".
std::vector<std::string> CartoesCobradosDaVenda(TDBConnection* pLocal, int pNVenda);
// The card step of a cancelled sale: its charges still standing cancelled
// through the card program (pServicos.Cartoes), then the step is done. A
// charge left standing (refused, the card program not answering, the
// operator declining, no card program on the terminal) keeps the step owed
// and its reason goes to pFalhas. pCancelados gets the charges cancelled
// here. True when done.
bool CancelarCartoesDaVenda(TBLLVenda& pBLL, TVenda& pVenda, const TServicosConclusao& pServicos,
                            std::vector<std::string>& pFalhas, std::vector<std::string>* pCancelados = nullptr);

// One file of the sale stored in its own local transaction, only when the
// sale has no file of that kind yet; a failure rolls back and raises pErro +
// line break + the cause.
void GuardarArquivoSeFaltar(TDBConnection* pLocal, TBLLVenda& pBLL, const TVenda& pVenda, TTipoArquivo pTipo,
                            const char* pErro, const std::function<std::string()>& pConteudo);

// ---- sales the road shows issued or cancelled

// Inside the caller's local transaction, a sale the road shows issued is
// finished from the road's document without a new send: the document's
// fiscal fields (status 40), a payment on the cash wallet (parameter 55) for
// what the payments lack of the document's total (no payment at all, or a
// card payment removed because it was never charged), the finishing with
// its owed steps. The document comes back; nullptr when the road holds none
// (nothing is written then).
std::unique_ptr<TDocumentoFiscal> FinalizarEmitidaPelaEstrada(TBLLVenda& pBLL, IEstradaFiscal& pEstrada,
                                                              TVenda& pVenda);

// The road's journalled cancellation as the sale logic applies it
// (TBLLVenda::CancelarVendaNoDispositivo): the sale takes the cancellation's
// fields; the document is kept for its files and its receipt. Raises
// "O equipamento fiscal não cancelou a venda <n>" when the road holds no
// cancellation for it.
class TCancelamentoDaEstrada : public ICancelamentoFiscal {
public:
    explicit TCancelamentoDaEstrada(IEstradaFiscal& pEstrada) : FEstrada(pEstrada) {}
    void CancelarVenda(TVenda* pVenda) override;
    std::unique_ptr<TDocumentoFiscal> Documento;

private:
    IEstradaFiscal& FEstrada;
};

// ---- the road after an issued sale

// What follows the finishing of an issued sale, in this order: when asked,
// the documents; the drawer; the printing at the end (status 50 once it
// ran); the card transactions (the SiTef client confirms and then prints
// their receipts; the PayGo client prints first and confirms when they were
// accepted, otherwise undoes them); the store-credit debit and, when asked,
// the posting to the back office. A failing step is logged and does not keep
// the later ones from running; the failures come back as the operator's
// texts, in order.
struct TVendaEmitida {
    TVenda* Venda = nullptr;
    // The issued document (nullptr on a terminal without fiscal device).
    const TDocumentoFiscal* Documento = nullptr;
    bool Arquivar = false;
    TBLLVenda* BLLVenda = nullptr;
    TCli_Credito_MovimBll* BLLCredito = nullptr;
    // The credit wallet the payment screen read when it took the payments
    // (unset: read at the debit).
    std::optional<int> CarteiraCredito;
    // The device's serial as the terminal read it ("0": no fiscal device).
    std::string NumeroDeSerieSAT;
    bool Postar = false;
    // The drawer opens (when the terminal has one).
    bool AbrirGaveta = true;
    // The printing at the end: unset follows the terminal's setting.
    std::optional<bool> Imprimir;
    TServicosConclusao Servicos;
};
std::vector<std::string> ConcluirVendaEmitida(const TVendaEmitida& pVenda);
