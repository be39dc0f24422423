#include "uControllerPagamento.h"

#include "ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "uBLLVenda.h"
#include "uControllerChamaSupervisor.h"
#include "uDMTBs.h"
#include "uDialogs.h"
#include "uFuncoesUteis.h"
#include "uISat.h"
#include "uIViewVenda.h"
#include "uModelCaixaPDV.h"
#include "uModelCarteira.h"
#include "uModelPagamento.h"
#include "uModelUsuario.h"
#include "uModelVenda.h"
#include "uParametro.h"
#include "uSysUtils.h"
#include "uTeclado.h"
#include "uVariaveisGlobais.h"
#include "printing/uImpressoraProxy.h"
#include "tef/uTEFProxy.h"

namespace {

// The keyboard lock of one operation: released while the operator is asked
// something or the card program runs, taken again after, and released on
// every path out.
class TTrava {
public:
    TTrava() { Travar(); }
    ~TTrava() { Liberar(); }
    void Travar()
    {
        if (!FTravado && Teclado) Teclado->Bloquear();
        FTravado = true;
    }
    void Liberar()
    {
        if (FTravado && Teclado) Teclado->Desbloquear();
        FTravado = false;
    }
    TTrava(const TTrava&) = delete;
    TTrava& operator=(const TTrava&) = delete;

private:
    bool FTravado = false;
};

bool ContemPagamento(const TVenda& venda, const TPagamento* pagamento)
{
    for (const TPagamento* p : venda.Pagamentos)
        if (p == pagamento) return true;
    return false;
}

int Parametro(int id) { return parametros ? parametros->GetInteger(id) : 0; }

}  // namespace

std::unique_ptr<TUsuario> ChamarSupervisorPadrao()
{
    TControllerChamaSupervisor supervisor;
    return supervisor.ExtrairUsuario();
}

TControllerPagamento::TControllerPagamento(TVenda* pVenda, TSatProxy* pSatProxy, TBLLVendaArquivo* pBLLVendaArquivo,
                                           TBLLVenda* pBLLVenda, char pKey, const TCriadorViewPagamento& criarView,
                                           const TChamarSupervisorPagamento& chamarSupervisor)
    : FVenda(pVenda),
      FBLLVenda(pBLLVenda),
      FBLLVendaArquivos(pBLLVendaArquivo),
      FSatProxy(pSatProxy),
      FConnectionLocalSat(nullptr),
      FConnectionZIRADodu(nullptr),
      FChamarSupervisor(chamarSupervisor ? chamarSupervisor : ChamarSupervisorPadrao)
{
    TTrava trava;
    if (!FVenda) throw Exception("Informe a venda para chamar a tela de pagamentos");
    if (!FBLLVenda) throw Exception("Variável FBLLVenda não instânciada!");
    FCanClose = true;
    FConnectionLocalSat = FBLLVenda->ConnectionLocalSat();
    FConnectionZIRADodu = FBLLVenda->ConnectionZIRADodu();
    FBLLCredito = std::make_unique<TCli_Credito_MovimBll>(FConnectionZIRADodu,
                                                          usuarioLogado ? usuarioLogado->USUNAME : std::string());
    FCarteiraCredito = Parametro(307);
    FSaldoCliente = FBLLCredito->Saldo(FVenda->CODCLIE);
    FNumeroDeSerieSAT = status_sat ? status_sat->NSERIE : std::string();

    FTela = criarView(*this, FVenda, FConnectionZIRADodu);
    if (FVenda->Desconto_Previsto_No_Fechamento > 0)
        FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, FVenda->Desconto_Previsto_No_Fechamento, false);
    FVenda->notityObserves();
    TEventosViewPagamento eventos;
    eventos.CloseQuery = [this] { return FormClose(); };
    eventos.KeyUp = [this](int& key) { FormKeyUp(key); };
    FTela->SetEventos(std::move(eventos));
    FTela->SetFormaDePagamento(pKey);
    FBLLVenda->MudarStatus(FVenda, StatusVenda::EmPagamento);
    trava.Liberar();
    FTela->MostrarModal();
}

TControllerPagamento::~TControllerPagamento()
{
    if (FTela) FTela->RemoverRegistros();
}

bool TControllerPagamento::FormClose()
{
    if (FCanClose) return false;
    FTela->RemoverRegistros();
    return true;
}

void TControllerPagamento::FormKeyUp(int& key)
{
    if (key == tvF8) {
        key = 0;
        DarDesconto();
    }
}

void TControllerPagamento::AdicionaPagamento(int pCarCod, double pValor)
{
    if (!(pValor > 0)) return;
    TTrava trava;
    const bool credito = FCarteiraCredito != 0 && pCarCod == FCarteiraCredito;
    // What the customer may still spend: the balance read on opening less the
    // credit payments already taken on this screen.
    if (credito && Centavos(pValor) > Centavos(FSaldoCliente)) throw Exception("Saldo insuficiente");

    struct TFinal {
        TBLLVenda* bll;
        TVenda* venda;
        ~TFinal()
        {
            try {
                bll->Totalizar(venda);
                venda->notityObserves();
            } catch (...) {
            }
        }
    } final{FBLLVenda, FVenda};

    TPagamento* pagamento = FBLLVenda->AdicionaPagamento(FVenda, pCarCod, pValor);
    if (!pagamento) return;
    if (credito) FSaldoCliente = FM(FSaldoCliente - FM(pValor, 2), 2);

    if (!caixaPDV || caixaPDV->H4_V9_ID <= 0) return;
    std::unique_ptr<TCarteira> carteira = DMTBs ? DMTBs->GetCarteira(pCarCod) : nullptr;
    if (!carteira || !carteira->D6_ACIONA_TEF) return;
    try {
        trava.Liberar();
        if (!TEFProxy) throw Exception("TEF Não está ativo");
        TEFProxy->AdicionaPagamento(FVenda, pagamento);
        trava.Travar();
    } catch (...) {
        trava.Travar();
        // A refused transaction has already taken its payment away.
        if (ContemPagamento(*FVenda, pagamento)) FBLLVenda->RemovePagamento(FVenda, pagamento);
        throw;
    }
}

void TControllerPagamento::DarDesconto()
{
    if (FVenda->Pagamentos.Count() > 0) throw Exception("Pagamento já iniciado, desconto não permitido");
    FTela->EnableDesconto();
}

void TControllerPagamento::ConfirmaDesconto()
{
    const double desconto = FTela->GetDesconto();
    switch (Parametro(303)) {
    case 1: FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, false); break;
    case 2: {
        std::string recusa;
        try {
            FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, false);
        } catch (const std::exception& e) {
            recusa = e.what();
        }
        if (recusa.empty()) break;
        ShowMessageBox(recusa, "ERRO", mtError, mbOK, mbOK);
        std::unique_ptr<TUsuario> usuario = FChamarSupervisor();
        if (usuario && usuario->SUPPDV) FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, true);
        break;
    }
    case 3: FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, true); break;
    default: break;
    }
    FVenda->notityObserves();
    FTela->DisableDesconto();
}

void TControllerPagamento::ConfirmaOperacaoPagamento()
{
    if (!FVenda) throw Exception("Variável FVenda não instâncidada!");
    if (!FSatProxy) throw Exception("Variável FSatProxy não instânciada!");
    if (!FBLLVenda) throw Exception("Variável FBLLVenda não instânciada!");
    if (Centavos(FVenda->GetFaltaReceber()) != 0) return;
    // Issuing, finishing and printing the sale start here; until they are
    // part of the program the sale stays in payment on this screen.
}

void TControllerPagamento::AbortarOperacaoPagamento()
{
    TTrava trava;
    if (FBLLVenda->TemComprovantesTEF(FVenda)) {
        trava.Liberar();
        ShowMessageBox(std::string("Existem transações TEF pendentes para esta venda.") + sLineBreak +
                           "Informe a senha do supervisor para cancelar as transações",
                       "ATENÇÃO", mtWarning, mbOK, mbOK);
        std::unique_ptr<TUsuario> usuario = FChamarSupervisor();
        if (!usuario) Abort();
        if (!usuario->SUPPDV) throw Exception(MensagemSomenteSupervisorPagamento);
        trava.Travar();
    }
    if (TEFProxy) {
        // The undo only hands the printer proxy on; a printer that cannot be
        // reached must not keep the operator from giving the payment up.
        std::unique_ptr<TImpressoraProxy> proprio;
        try {
            proprio = std::make_unique<TImpressoraProxyPadrao>();
        } catch (const std::exception&) {
        }
        trava.Liberar();
        try {
            TEFProxy->NaoConfirmaPagamentos(FVenda, proprio ? proprio.get() : impressoraProxy.get());
        } catch (...) {
            trava.Travar();
            throw;
        }
        trava.Travar();
    }
    FBLLVenda->CancelarPagamentos(FVenda);
    FCanClose = false;
    FTela->Fechar();
}

bool TControllerPagamento::TemComprovantesTEF() { return FBLLVenda->TemComprovantesTEF(FVenda); }
