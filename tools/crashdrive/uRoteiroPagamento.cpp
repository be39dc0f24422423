// The payment road of the crash tests: a sale paid partly with store credit
// and the rest in cash or by card, confirmed on the payment controller (its
// screen scripted), and what the next start makes of a road stopped on the
// way.

#include "uRoteiroDeParadas.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "uBLLCadEmp.h"
#include "uBLLCaixaPDV.h"
#include "uBLLProduto.h"
#include "uFuncoesUteis.h"
#include "uModelProduto.h"
#include "uBase64Codec.h"
#include "uEncoding.h"
#include "ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "uBLLConfiguracao.h"
#include "uBLLSatLog.h"
#include "uBLLUsuario.h"
#include "uBLLVenda.h"
#include "uBLLVendaArquivo.h"
#include "uCFe.h"
#include "uControllerPagamento.h"
#include "uDBCommand.h"
#include "uDMConexao.h"
#include "uDMTBs.h"
#include "uFiles.h"
#include "uInstalacaoDemo.h"
#include "uModelCaixaPDV.h"
#include "uModelConfiguracao.h"
#include "uModelUsuario.h"
#include "uModelVenda.h"
#include "uParametro.h"
#include "uPontosDeParada.h"
#include "uSatEmuladorOffLine.h"
#include "uSatProxy.h"
#include "uSysUtils.h"
#include "uVariaveisGlobais.h"
#include "printer/uImpressoraNula.h"
#include "printing/uDMFastReport.h"
#include "printing/uImpressoraProxy.h"
#include "tef/uTEFClientSiTefDiscado.h"
#include "tef/uTEFProxy.h"
#include "tef/uTEF_Helpers.h"
#include "tef/uTEF_NTK_PayGo_Discado.h"

namespace Roteiro {
namespace {

void Anunciar(const char* pNome)
{
    static int numero = 0;
    std::printf("PASSO %d %s\n", ++numero, pNome);
    std::fflush(stdout);
    std::string resposta;
    std::getline(std::cin, resposta);
}

class TOperadorAusente : public ISatProxyOperador {
public:
    bool TentarNovamente(const std::string&) override { return false; }
    void Atencao(const std::string&) override {}
    void LiberarTeclado() override {}
    void BloquearTeclado() override {}
    void Aguardar(int) override {}
};

TDBConnection* Local() { return DMConexao->GetLocalSatConnection(); }
TDBConnection* Retaguarda() { return DMConexao->GetZIRADoduConnection(); }

// The payment screen without a window: the script runs where the operator
// would type, and Fechar ends it when the controller lets it.
class TTelaRoteiro : public IViewPagamento {
public:
    explicit TTelaRoteiro(std::function<void(IControllerPagamento&)> pRoteiro, IControllerPagamento& pController)
        : FRoteiro(std::move(pRoteiro)), FController(pController)
    {
    }
    void SetCarCodDinheiro(int) override {}
    void SetCarCodCartao(int) override {}
    void SetCarCodCheque(int) override {}
    void SetTotalVenda(double) override {}
    void SetValorPago(double) override {}
    void SetValorQueFalta(double) override {}
    void SetValorTroco(double) override {}
    double GetDesconto() override { return 0; }
    void EnableDesconto() override {}
    void DisableDesconto() override {}
    void LimparTela() override {}
    void SetFormaDePagamento(char) override {}
    void SetEventos(TEventosViewPagamento pEventos) override { FEventos = std::move(pEventos); }
    void RemoverRegistros() override {}
    void MostrarModal() override
    {
        try {
            FRoteiro(FController);
        } catch (const std::exception& e) {
            std::printf("MENSAGEM %s\n", e.what());
            std::fflush(stdout);
        }
    }
    void Fechar() override
    {
        if (FEventos.CloseQuery && FEventos.CloseQuery()) Fechada = true;
    }
    bool Fechada = false;

private:
    std::function<void(IControllerPagamento&)> FRoteiro;
    IControllerPagamento& FController;
    TEventosViewPagamento FEventos;
};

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
            cmd->SetCommandText("UPDATE CADCAR SET D6_ACIONA_TEF = 'S' WHERE CARCOD = " + std::to_string(kCarteiraCartao));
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
            TTEF_Helpers::SetPausa(
                [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, ms / 20))); });
            if (pCliente == 3) TEF = std::make_shared<TTEF_NTK_PayGo_Discado>();
            else TEF = std::make_shared<TTEFClientSiTefDiscado>();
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
        [&](IControllerPagamento& ctl, TVenda*, TDBConnection*) { return std::make_unique<TTelaRoteiro>(roteiro, ctl); },
        supervisor);
}

}  // namespace

void PercorrerPagamento(const std::string& pPasta, int pCliente)
{
    TTerminal terminal(pPasta, pCliente);
    SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    if (pCliente > 0) TEFProxy = std::make_shared<TTEFProxy>(Local(), Retaguarda());

    Anunciar("venda.inicio");
    std::unique_ptr<TVenda> v = bll.NovaVenda(kClienteComCredito);
    for (const auto& [produto, qtd] : std::vector<std::pair<int, double>>{{1, 2.0}, {2, 1.0}}) {
        std::unique_ptr<TProduto> p = bll.BLLProduto().LoadProduto(produto);
        const double preco = p->GetPreco(1);
        bll.AdicionaItem(p, qtd, 0, v.get(), preco, "");
    }
    bll.Save(v.get());
    PagarNaTela(bll, proxy, *v, [&](IControllerPagamento& c) {
        c.AdicionaPagamento(kCarteiraCredito, kPagoComCredito);
        c.AdicionaPagamento(pCliente > 0 ? kCarteiraCartao : 1, v->GetFaltaReceber());
        Anunciar("pagamento.pago");
        c.ConfirmaOperacaoPagamento();
    });
    Anunciar("fim");
    SetObservadorPontosDeParada(nullptr);
    std::printf("STATUS %d\n", v->STCOD);
}

void RecuperarPagamento(const std::string& pPasta, int pCliente)
{
    TTerminal terminal(pPasta, pCliente);
    TBLLVenda bll(Local(), Retaguarda());
    bll.ConcluirPendenciasDaRetaguarda();
    // The card settlement of the start-up.
    if (pCliente > 0) TEFProxy = std::make_shared<TTEFProxy>(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    TCli_Credito_MovimBll credito(Retaguarda(), usuarioLogado->USUNAME);
    const int carteiraCredito = parametros->GetInteger(307);

    // A sale left in payment or paid goes back to its payment screen: a
    // confirmation settles a send the device may have signed; a sale the
    // journal shows issued is finished from its reply by the Escape.
    for (TVenda* p : bll.GetVendasSTCOD_MenorOuIgual(StatusVenda::Finalizada)) {
        if (p->STCOD < StatusVenda::EmPagamento) continue;
        std::unique_ptr<TVenda> venda = bll.LoadVenda(p->NVENDA);
        if (venda->Pagamentos.Count() == 0) continue;
        PagarNaTela(bll, proxy, *venda, [&](IControllerPagamento& c) {
            if (Centavos(venda->GetFaltaReceber()) == 0) {
                try {
                    c.ConfirmaOperacaoPagamento();
                } catch (const std::exception& e) {
                    std::printf("MENSAGEM %s\n", e.what());
                }
            }
            if (venda->STCOD < StatusVenda::Emitida) c.AbortarOperacaoPagamento();
        });
    }
    // An issued sale whose later steps may not all have run: they run again,
    // each one only where it did not happen.
    std::vector<int> emitidas;
    for (int status : {StatusVenda::Emitida, StatusVenda::Impressa})
        for (TVenda* p : bll.GetVendasPorSTCOD(status)) emitidas.push_back(p->NVENDA);
    for (int n : emitidas) {
        std::unique_ptr<TVenda> venda = bll.LoadVenda(n);
        TBLLSatLog journal(Local(), Retaguarda());
        std::string resposta;
        std::unique_ptr<TCFe> cfe = journal.GetCFe(venda->NVENDA, venda->NCAIXA, resposta);
        TVendaEmitida emitida;
        emitida.Venda = venda.get();
        emitida.CFe = cfe.get();
        // The document as the device signed it (field 7 of its reply).
        emitida.XML = cfe ? DecodeBase64(CampoRetornoSat(AnsiToUtf8(resposta), 7)) : std::string();
        emitida.Arquivar = true;
        emitida.BLLVenda = &bll;
        emitida.BLLCredito = &credito;
        emitida.CarteiraCredito = carteiraCredito;
        emitida.NumeroDeSerieSAT = venda->NUM_SERIE_EQUIP;
        emitida.Postar = true;
        for (const std::string& f : ConcluirVendaEmitida(emitida)) std::printf("FALHA %s\n", f.c_str());
    }
    bll.EnviarVendasPendentes();
}

}  // namespace Roteiro
