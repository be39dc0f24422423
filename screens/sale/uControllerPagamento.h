#pragma once
// The payment of one sale: the payment screen over the sale that the sale
// screen lends, payments on the back-office wallets (cards through the
// card-payment proxy, store credit against the customer's balance), the
// whole-sale discount, and giving the payment up. The screen runs modally
// inside the constructor; the sale is never freed here.
//
// Confirming issues the fiscal document, finishes the sale and archives its
// files, then runs what follows an issued sale (drawer, printing, card
// transactions, store-credit debit) and closes the screen. The send, the
// status 40 and the finishing are one local transaction: an issued sale is
// never sent again and never undone here. A sale the device issued whose
// finishing could not be committed leaves the screen held, with its payments
// and card transactions, for the recovery of pending sales.

#include "sale/uConclusaoVenda.h"
#include "sale/uModelVendaArquivo.h"

#include "screens/sale/uIViewPagamento.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TBLLSatLog;
class TBLLVenda;
class TBLLVendaArquivo;
class TCFe;
class TCli_Credito_MovimBll;
class TDBConnection;
class TSatProxy;
class TUsuario;
class TVenda;

// Builds the screen bound to a controller and a sale; the wallet list is
// read from the back-office connection given.
using TCriadorViewPagamento =
    std::function<std::unique_ptr<IViewPagamento>(IControllerPagamento&, TVenda*, TDBConnection* pConnectionZIRADodu)>;
std::unique_ptr<IViewPagamento> CriarViewPagamentoPadrao(IControllerPagamento& controller, TVenda* pVenda,
                                                         TDBConnection* pConnectionZIRADodu);

// The supervisor authorisation: the identified user, nullptr when given up.
using TChamarSupervisorPagamento = std::function<std::unique_ptr<TUsuario>()>;
std::unique_ptr<TUsuario> ChamarSupervisorPadrao();

inline constexpr const char* MensagemSomenteSupervisorPagamento = "Operações, somente para usuários supervisor";

// The services the finishing of a sale uses in the program: the printer
// proxy, the report module's PDFs, the card-payment proxy (on a terminal
// with a card client), the wait window and the road's pauses.
TServicosConclusao ServicosConclusaoDoPrograma();

// The refusal of giving up or deleting the contingency copy of a sale
// before it is issued.
std::string MensagemCopiaContingencia(int pNVendaCopia, int pNVendaPrimeira);

// The operator's box listing the failures that followed an issued sale.
std::string TextoFalhasAposEmissao(int pNVenda, const std::vector<std::string>& pFalhas);
// The same for a sale whose cancellation was recorded.
std::string TextoFalhasAposCancelamento(int pNVenda, const std::vector<std::string>& pFalhas);

// The pauses that keep a message of the road on the wait window (2 s for
// the drawer, 3 s for the printing); tests replace it. nullptr restores the
// program's pause.
void SetPausaPagamento(std::function<void(int)> pPausa);

class TControllerPagamento : public IControllerPagamento {
public:
    // Raises "Informe a venda para chamar a tela de pagamentos" without a
    // sale. The connections are the sale logic's.
    TControllerPagamento(TVenda* pVenda, TSatProxy* pSatProxy, TBLLVendaArquivo* pBLLVendaArquivo, TBLLVenda* pBLLVenda,
                         char pKey, const TCriadorViewPagamento& criarView = CriarViewPagamentoPadrao,
                         const TChamarSupervisorPagamento& chamarSupervisor = ChamarSupervisorPadrao);
    ~TControllerPagamento() override;
    TControllerPagamento(const TControllerPagamento&) = delete;
    TControllerPagamento& operator=(const TControllerPagamento&) = delete;

    void AdicionaPagamento(int pCarCod, double pValor) override;
    void DarDesconto() override;
    void ConfirmaDesconto() override;
    void ConfirmaOperacaoPagamento() override;
    void AbortarOperacaoPagamento() override;
    bool TemComprovantesTEF() override;

    // Steps of the confirmation. FinalizarPagamento runs only on a paid sale
    // (25): it issues it, finishes it and runs what follows. The document
    // returned by TransmitirVendaParaSAT is the caller's; nullptr when the
    // sale is not paid.
    void FinalizarPagamento();
    std::unique_ptr<TCFe> TransmitirVendaParaSAT();

    // The screen's events.
    bool FormClose();
    void FormKeyUp(int& key);

    // What tests look at.
    double SaldoCliente() const { return FSaldoCliente; }
    int CarteiraCredito() const { return FCarteiraCredito; }
    const std::string& NumeroDeSerieSAT() const { return FNumeroDeSerieSAT; }

private:
    // The confirmation from the send, or (pResposta given) from a reply the
    // device already gave for this sale.
    void Confirmar(const std::string* pResposta);
    // The send (or the reply found), status 40 and the finishing in one
    // local transaction.
    std::unique_ptr<TCFe> EmitirEFinalizar(std::string& sXML);
    bool VendaTransmitida();
    // A card payment without its approved transaction (a stop before the
    // card program answered) is refused: it was never charged.
    void RecusarCartaoNaoCobrado();
    void Fechar();
    // The NFC-e send: the contingency question when the tax authority was
    // not reached, the copy in contingency, and the sale of unknown outcome
    // (its note signed at 35 and maybe authorised) kept as it is.
    std::unique_ptr<TCFe> EmitirNFCe(std::string& sXML);
    std::unique_ptr<TCFe> EmitirCopiaEmContingencia(std::string& sXML);
    bool PerguntarContingencia();
    // The sale's status as the database holds it (the issuer saves on its own).
    int StatusGravado();
    void MarcarIndefinida(const std::string& pMensagem);

    TVenda* FVenda;
    bool FCanClose = true;
    TBLLVenda* FBLLVenda;
    TBLLVendaArquivo* FBLLVendaArquivos;
    TSatProxy* FSatProxy;
    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
    std::unique_ptr<TCli_Credito_MovimBll> FBLLCredito;
    int FCarteiraCredito = 0;
    double FSaldoCliente = 0;
    std::string FNumeroDeSerieSAT;
    TChamarSupervisorPagamento FChamarSupervisor;
    std::unique_ptr<IViewPagamento> FTela;
    std::unique_ptr<TBLLSatLog> FBLLSatLog;
    // A reply of the device found for this sale before the Escape undid it.
    const std::string* FRespostaEncontrada = nullptr;
    // The issued document's XML (UTF-8), archived and then printed.
    std::string FXMLEmitido;
    // What failed after the sale was issued, shown once at the end.
    std::vector<std::string> FFalhas;
    // Issued and not finished: the screen closes with the sale held.
    bool FRetida = false;
    std::string FMensagemRetida;
    // The NFC-e's outcome is unknown: the sale stays at 35 with its payments
    // and the screen closes (with the message, when there is one).
    bool FIndefinida = false;
    std::string FMensagemIndefinida;
};
