#pragma once
// The payment of one sale: the payment screen over the sale that the sale
// screen lends, payments on the back-office wallets (cards through the
// card-payment proxy, store credit against the customer's balance), the
// whole-sale discount, and giving the payment up. The screen runs modally
// inside the constructor; the sale is never freed here.
//
// Confirming checks that nothing is left to receive; issuing, finishing and
// printing the sale are not done on this screen yet, so the sale stays in
// payment until the operator gives it up.

#include <functional>
#include <memory>
#include <string>

#include "uIViewPagamento.h"

class TBLLVenda;
class TBLLVendaArquivo;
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

class TControllerPagamento : public IControllerPagamento {
public:
    // Raises "Informe a venda para chamar a tela de pagamentos" without a
    // sale. The connections are the sale logic's.
    TControllerPagamento(TVenda* pVenda, TSatProxy* pSatProxy, TBLLVendaArquivo* pBLLVendaArquivo,
                         TBLLVenda* pBLLVenda, char pKey,
                         const TCriadorViewPagamento& criarView = CriarViewPagamentoPadrao,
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

    // The screen's events.
    bool FormClose();
    void FormKeyUp(int& key);

    // What tests look at.
    double SaldoCliente() const { return FSaldoCliente; }
    int CarteiraCredito() const { return FCarteiraCredito; }
    const std::string& NumeroDeSerieSAT() const { return FNumeroDeSerieSAT; }

private:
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
};
