// The payment road of the crash tests: a sale paid partly with store credit
// and the rest in cash or by card, confirmed on the payment controller (its
// screen scripted), and what the next start makes of a road stopped on the
// way.

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLCadEmp.h"
#include "sale/uBLLCaixaPDV.h"
#include "sale/uBLLConfiguracao.h"
#include "sale/uBLLProduto.h"
#include "sale/uBLLUsuario.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelProduto.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uSatEmuladorOffLine.h"
#include "sat/uSatProxy.h"

#include "devices/printer/uImpressoraNula.h"
#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFNulo.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sales/uControllerCancelarVenda.h"

#include "tools/crashdrive/uRoteiroDeParadas.h"
#include "tools/crashdrive/uTelaRoteiro.h"
#include "tools/demo/uInstalacaoDemo.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace Roteiro {
namespace {

TDBConnection* Local() { return DMConexao->GetLocalSatConnection(); }
TDBConnection* Retaguarda() { return DMConexao->GetZIRADoduConnection(); }

// The start-up of a terminal with no printer of its own (receipts on the
// null printer through the program's proxy) and, with a card client, the
// card program on the installation's folders.
struct TTerminal {
    TTerminal(const std::string& pPasta, int pCliente)
    {
        SetProgramFolder(pPasta);
        setenv("SATSIM_CONFIG", PathCombine(pPasta, "satsim.ini").c_str(), 1);
        CreateDMConexao(true);
        TBLLUsuario usuarios(Local(), Retaguarda());
        usuarios.Login(LoginOperadorDemo, usuarioLogado);
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(Retaguarda());
        parametros->SetUsuario(usuarioLogado->USUOPID);
        ValorMaximoVenda = parametros->GetDouble(106);
        QTDMaximaPermitida = parametros->GetDouble(171);
        {
            TBLLConfiguracao bll(Local(), Retaguarda());
            configuracao = bll.LoadConfiguracao(1);
        }
        caixaPDV = CarregarCaixaPDVDoTerminal(configuracao->NRCaixa, Local(), Retaguarda());
        {
            TBLLCadEmp bll(Local(), DMConexao->GetZIRADoduDestinoConnection());
            emitente = bll.GetCadEmp();
        }
        if (pCliente > 0) {
            // The credit card calls the card program on this terminal.
            ICommandPtr cmd = Retaguarda()->CreateCommand();
            cmd->SetCommandText("UPDATE CADCAR SET D6_ACIONA_TEF = 'S' WHERE CARCOD = " +
                                std::to_string(kCarteiraCartao));
            cmd->ExecuteCommand();
        }
        DMTBs = new TDMTBs(Retaguarda());
        DMTBs->DataModuleCreate();
        MenssagensDoSistema = std::make_shared<TStringList>();
        impressora = std::make_shared<TImpressoraNula>();
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        // The report templates lie beside the driver (the program folder
        // here is the installation's).
        DMFastReport = std::make_shared<TDMFastReport>(ExtractFilePath(ProgramPath()));
        sat = std::make_shared<TSatEmuladorOffLine>(PathCombine(pPasta, "libsatsim.so"));
        caixaPDV->H4_IMPRIME_NO_FIM = true;
        caixaPDV->H4_GAVETA = true;
        caixaPDV->TRANSMITIR_VENDA = true;
        if (pCliente > 0) {
            const std::string req = PathCombine(pPasta, "tef/req"), resp = PathCombine(pPasta, "tef/resp");
            ForceDirectories(req);
            ForceDirectories(resp);
            caixaPDV->H4_V9_ID = pCliente;
            caixaPDV->H4_TEF_PASTA_REQ = req;
            caixaPDV->H4_TEF_PASTA_RESP = resp;
            caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO = false;
            UsarRelogioDoCartao(req, resp);
            if (pCliente == 3) TEF = std::make_shared<TTEF_NTK_PayGo_Discado>();
            else
                TEF = std::make_shared<TTEFClientSiTefDiscado>();
        }
        SetPausaPagamento([](int) {});
    }
    ~TTerminal()
    {
        SetPausaPagamento(nullptr);
        TEFProxy.reset();
        TEF.reset();
        TTEF_Helpers::SetPausa(nullptr);
        sat.reset();
        DMFastReport.reset();
        impressoraProxy.reset();
        impressora.reset();
        delete DMTBs;
        DMTBs = nullptr;
        FreeDMConexao();
    }
};

void PagarNaTela(TBLLVenda& bll, TSatProxy& proxy, TVenda& venda,
                 const std::function<void(IControllerPagamento&)>& roteiro)
{
    auto supervisor = [] {
        auto u = std::make_unique<TUsuario>();
        u->USUOPID = usuarioLogado->USUOPID;
        u->USUNAME = usuarioLogado->USUNAME;
        u->SUPPDV = true;
        return u;
    };
    TControllerPagamento c(
        &venda, &proxy, &bll.BLLVendaArquivos(), &bll, 'D',
        [&](IControllerPagamento& ctl, TVenda*, TDBConnection*) {
            return std::make_unique<TTelaRoteiro>(roteiro, ctl);
        },
        supervisor);
}

}  // namespace

namespace {

// A sale of the credit customer: two products, typed and saved.
std::unique_ptr<TVenda> NovaVendaDoCliente(TBLLVenda& bll, int pCliente)
{
    std::unique_ptr<TVenda> v = bll.NovaVenda(pCliente);
    for (const auto& [produto, qtd] : std::vector<std::pair<int, double>>{{1, 2.0}, {2, 1.0}}) {
        std::unique_ptr<TProduto> p = bll.BLLProduto().LoadProduto(produto);
        const double preco = p->GetPreco(1);
        bll.AdicionaItem(p, qtd, 0, v.get(), preco, "");
    }
    bll.Save(v.get());
    return v;
}

// Pays on the payment screen: store credit when asked, then the rest in
// cash or (a card client) in one or two card payments, and confirms.
void Pagar(TBLLVenda& bll, TSatProxy& proxy, TVenda& v, int pCliente, int pCartoes, bool pCredito)
{
    PagarNaTela(bll, proxy, v, [&](IControllerPagamento& c) {
        if (pCredito) c.AdicionaPagamento(kCarteiraCredito, kPagoComCredito);
        if (pCliente > 0 && pCartoes > 1) c.AdicionaPagamento(kCarteiraCartao, FM(v.GetFaltaReceber() / 2, 2));
        c.AdicionaPagamento(pCliente > 0 && pCartoes > 0 ? kCarteiraCartao : 1, v.GetFaltaReceber());
        Anunciar("pagamento.pago");
        c.ConfirmaOperacaoPagamento();
    });
}

// The cancellation screen without a window: confirmed as soon as it shows.
class TTelaCancelamentoRoteiro : public IViewCancelarVenda {
public:
    explicit TTelaCancelamentoRoteiro(IControllerCancelarVenda& pController) : FController(pController) {}
    void MostrarForm() override
    {
        try {
            FController.ConfirmarCancelamento();
        } catch (const std::exception& e) {
            std::printf("MENSAGEM %s\n", e.what());
            std::fflush(stdout);
        }
    }
    void FecharForm() override {}
    void Limpar() override {}
    void MostarVenda(const TVenda&) override {}

private:
    IControllerCancelarVenda& FController;
};

}  // namespace

void PercorrerPagamento(const std::string& pPasta, int pCliente, int pCartoes)
{
    TTerminal terminal(pPasta, pCliente);
    SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    if (pCliente > 0) TEFProxy = std::make_shared<TTEFProxy>(Local(), Retaguarda());

    Anunciar("venda.inicio");
    std::unique_ptr<TVenda> v = NovaVendaDoCliente(bll, kClienteComCredito);
    Pagar(bll, proxy, *v, pCliente, pCartoes, true);
    Anunciar("fim");
    SetObservadorPontosDeParada(nullptr);
    std::printf("STATUS %d\n", v->STCOD);
}

void PercorrerCancelamento(const std::string& pPasta, int pCliente)
{
    TTerminal terminal(pPasta, pCliente);
    // The cancellation screen's card-payment proxy, on a terminal without a
    // card program.
    if (pCliente == 0) TEF = std::make_shared<TTEFNulo>();
    else
        TEFProxy = std::make_shared<TTEFProxy>(Local(), Retaguarda());
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    std::unique_ptr<TVenda> v;
    {
        TSatProxy proxy(&bll, &operador);
        v = NovaVendaDoCliente(bll, kClienteComCredito);
        Pagar(bll, proxy, *v, pCliente, 1, true);
        bll.EnviaVendaZIRADodu(v.get());
    }
    SetObservadorPontosDeParada(Anunciar);
    Anunciar("cancelamento.inicio");
    TControllerCancelarVenda cancelamento(v->NVENDA, false, nullptr, [](IControllerCancelarVenda& c) {
        return std::make_unique<TTelaCancelamentoRoteiro>(c);
    });
    Anunciar("fim");
    SetObservadorPontosDeParada(nullptr);
}

void VenderMisto(const std::string& pPasta, int pCliente, int pVendas)
{
    TTerminal terminal(pPasta, pCliente);
    SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    if (pCliente > 0) TEFProxy = std::make_shared<TTEFProxy>(Local(), Retaguarda());
    // Cash, card, store credit and cash, two cards: one after the other.
    for (int i = 0; i < pVendas; ++i) {
        const int forma = i % 4;
        std::unique_ptr<TVenda> v = NovaVendaDoCliente(bll, kClienteComCredito);
        Pagar(bll, proxy, *v, forma == 1 || forma == 3 ? pCliente : 0, forma == 3 ? 2 : 1, forma == 2);
        if (caixaPDV->TRANSMITIR_VENDA && v->STCOD >= StatusVenda::Emitida) {
            try {
                bll.EnviaVendaZIRADodu(v.get());
            } catch (const std::exception& e) {
                std::printf("MENSAGEM %s\n", e.what());
            }
        }
    }
    Anunciar("fim");
    SetObservadorPontosDeParada(nullptr);
}

void RecuperarPagamento(const std::string& pPasta, int pCliente, bool pAnunciar)
{
    TTerminal terminal(pPasta, pCliente);
    if (pAnunciar) SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    // The start-up: the card settlement of the card-payment proxy's creation,
    // then the settlement of the sales the device signed.
    if (pCliente > 0) TEFProxy = std::make_shared<TTEFProxy>(Local(), Retaguarda());
    LiquidarComoOPrograma();
    PontoDeParada("inicio.concluido");
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);

    // The cashier takes each sale left in payment or paid up on its payment
    // screen: paid, it is confirmed (a send the device may have signed is
    // settled first); with a card charge that cannot be undone any more it
    // is paid up in cash and confirmed; otherwise it is given up.
    for (TVenda* p : bll.GetVendasSTCOD_MenorOuIgual(StatusVenda::Finalizada)) {
        if (p->STCOD < StatusVenda::EmPagamento) continue;
        std::unique_ptr<TVenda> venda = bll.LoadVenda(p->NVENDA);
        if (venda->Pagamentos.Count() == 0) continue;
        PagarNaTela(bll, proxy, *venda, [&](IControllerPagamento& c) {
            auto confirmar = [&] {
                try {
                    c.ConfirmaOperacaoPagamento();
                } catch (const std::exception& e) {
                    std::printf("MENSAGEM %s\n", e.what());
                }
            };
            if (Centavos(venda->GetFaltaReceber()) == 0) confirmar();
            if (venda->STCOD >= StatusVenda::Emitida) return;
            try {
                c.AbortarOperacaoPagamento();
            } catch (const std::exception& e) {
                std::printf("MENSAGEM %s\n", e.what());
                c.AdicionaPagamento(1, venda->GetFaltaReceber());
                confirmar();
            }
        });
    }
    bll.EnviarVendasPendentes();
    PontoDeParada("fim");
    SetObservadorPontosDeParada(nullptr);
}

}  // namespace Roteiro
