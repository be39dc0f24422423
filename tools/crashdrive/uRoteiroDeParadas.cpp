/*
 * Drives the point-of-sale program without its windows: prepares a demo installation, sells, pays
 * by card, cancels and sets up a terminal, announcing named points on the way, and in other
 * actions finishes what an interrupted run left. An action opens a session, which fills the
 * program's global objects (user, configuration, terminal row, device, printer) and frees most of
 * them at its end. A sale then passes through typing, payment, the "paid" status, issue on the
 * fiscal device with its local transaction, and posting to the back office. Preparar comes first,
 * since the other sale actions need its databases; the recovery actions rely on the status and the
 * journal that the sale steps leave in the local database.
 */
#include "tools/crashdrive/uRoteiroDeParadas.h"

#include "platform/db/uSqlConnection.h"
#include "platform/uClasses.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uInstalacao.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLCadEmp.h"
#include "sale/uBLLCaixaControle.h"
#include "sale/uBLLCaixaPDV.h"
#include "sale/uBLLConfiguracao.h"
#include "sale/uBLLProduto.h"
#include "sale/uBLLUsuario.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uCaixaDaInstalacao.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uIImpressoraProxy.h"
#include "sale/uLiquidacaoVendas.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uEstradaFiscalSat.h"
#include "sat/uSatEmuladorOffLine.h"
#include "sat/uSatProxy.h"

#include "devices/printer/uImpressoraNula.h"
#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uIDMFastReport.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "tools/configuracao/uConfiguracaoTerminal.h"
#include "tools/crashdrive/uTelaRoteiro.h"
#include "tools/demo/uInstalacaoDemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Roteiro {
namespace {

// A session number the terminal never draws (it draws from 0 to 999 998).
constexpr int kSessaoDaPreparacao = 999999;

// The back office as the road needs it on top of the demo installation:
// a default and a credit customer, the tax code of the demo products, the
// cash wallet taking payments, a store-credit wallet, stock under control,
// and an order with reserved stock. Written over whatever the set-up seeds
// already (MATCHING), so that a richer demo set-up changes nothing here.
const char* const kSementes[] = {
    "UPDATE OR INSERT INTO CADCLI (CLICOD, CLINOME, CLICGC, CLIUF) VALUES (1, 'CONSUMIDOR FINAL', '', 'SP')"
    " MATCHING (CLICOD)",
    "UPDATE OR INSERT INTO CADCLI (CLICOD, CLINOME, CLICGC, CLIUF, CLICREDITO) VALUES (2, 'MARIA DA SILVA',"
    " '12345678909', 'SP', 100) MATCHING (CLICOD)",
    "UPDATE CADEMP SET DEFAULT_CLICOD = 1",
    "UPDATE OR INSERT INTO TB005 (I5_COD_CST, I5_TRIBUTADO, I5_CST_CSOSN_PDV, I5_CST_ATIVO, I5_GRAVA_CEST_NFE,"
    " I5_CFOP_PDV) VALUES ('102', 'N', NULL, 'S', 'N', NULL) MATCHING (I5_COD_CST)",
    "UPDATE OR INSERT INTO TB003 (I3_COD_CST, I3_CST_ATIVO, I3_TIPO_CFOP, I3_TRIBUTADO) VALUES ('01', 'S', 'S', 'S')"
    " MATCHING (I3_COD_CST)",
    "UPDATE OR INSERT INTO CADUND (UNDCOD, UNDNOME, CASADEC) VALUES ('UN', 'Unidade', 0) MATCHING (UNDCOD)",
    "UPDATE OR INSERT INTO CADUND (UNDCOD, UNDNOME, CASADEC) VALUES ('KG', 'Quilo', 3) MATCHING (UNDCOD)",
    "UPDATE CADCAR SET CARDEBCRE = 'C' WHERE CARCOD = 1",
    "UPDATE OR INSERT INTO CADCAR (CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, D6_S9_CMP, D6_ACIONA_TEF,"
    " D6_DISPONIVEL_PDVSIST) VALUES (4, 'CREDITO DE CLIENTE', 'C', 'N', '05', 'N', 'S') MATCHING (CARCOD)",
    "UPDATE PARAMETRO SET M6_VALOR = '4' WHERE M6_ID = 307",
    "UPDATE CADPRO SET PROCONTRESTOQUE = 'S', PROSAI = 0, PROPEND = 0",
    "UPDATE CADPRO SET PROPEND = 3 WHERE PROCOD IN (3, 4)",
    "UPDATE OR INSERT INTO PEDRES (PEDNUM, CLICOD, PEDDATA, PEDHORA, VALDESCONT, SITUACAO, BAIXAEST)"
    " VALUES (501, 2, CURRENT_DATE, '0930', 0, 'P', 'S') MATCHING (PEDNUM)",
    "UPDATE OR INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PDESC) VALUES (501, 1, 3, 1, 17.98, 'CAFE')"
    " MATCHING (PNUM, PSEQ)",
    "UPDATE OR INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PDESC) VALUES (501, 2, 4, 2, 4.79, 'LEITE')"
    " MATCHING (PNUM, PSEQ)",
};

// Runs statements on a database file of the installation with the embedded
// engine, before the program's connections exist.
void Executar(const std::string& pArquivo, const std::vector<std::string>& pComandos)
{
    // The statements run in list order on one connection, and later seeds count on earlier ones:
    // PROPEND is set to 0 on all products before products 3 and 4 get 3, and order 501 is written
    // before its items.
    TSQLConnectionSettings s;
    s.Database = pArquivo;
    s.UserName = "SYSDBA";
    s.Password = "masterkey";
    TSQLConnection c(s);
    c.Open();
    for (const std::string& sql : pComandos) c.Execute(sql);
    c.Close();
}

// No printer on the demo terminal: receipts go nowhere.
class TSemImpressora : public TImpressoraProxy {
public:
    void Preparar() override {}
    void Liberar() override {}
    std::string GetModelo() override { return "Nenhuma"; }
    // A fixed answer, so that code asking for the printer's state before a receipt finds one that
    // is ready.
    std::string GetStatus() override { return "On-line"; }
    void AbrirGaveta() override {}
    bool StatusDaGaveta() override { return false; }
    void CortaPapel() override {}
    void ImprimirExtratoSAT(const TCFe&) override {}
    void ImprimirExtratoSATResumido(const TCFe&) override {}
    void ImprimirCancelamento(const TCFeCanc&) override {}
    void ImprimirNFCe(const std::string&) override {}
    void ImprimirExtratoNaoFiscal(const TVenda&) override {}
    void ImprimirCupomVinculado(const TVenda&) override {}
    void ImprimirEtiqueta(const TVenda&) override {}
    void ImprimirSeparacao(const TVenda&) override {}
    void ImprimirVendaExcluida(const TVenda&) override {}
    // This mark and the next do nothing either: a receipt that went nowhere is not recorded as
    // printed by this class.
    void MarcaQueJaImprimiu(const std::string&) override {}
    void MarcaQueJaImprimiuNaoFiscal(int) override {}
    void ImprimirAbertura(double) override {}
    void ImprimirFechamento(TUsuario&, const TModelList<TCaixaFechamento>&) override {}
    void Suprimento(TCaixaMovimento&) override {}
    void Sangria(TCaixaMovimento&) override {}
};

// Both connections are asked of DMConexao at each call, so these two work only between
// CreateDMConexao in Iniciar and FreeDMConexao in Encerrar.
TDBConnection* Local() { return DMConexao->GetLocalSatConnection(); }
TDBConnection* Retaguarda() { return DMConexao->GetZIRADoduConnection(); }

// The start-up of the program, without its windows.
void Iniciar(const std::string& pPasta)
{
    // The folder and the simulator's configuration hold for the whole process and are set before
    // the connections and the device library are made. The final 1 replaces a SATSIM_CONFIG
    // inherited from the environment, which could belong to another installation.
    SetProgramFolder(pPasta);
    setenv("SATSIM_CONFIG", PathCombine(pPasta, "satsim.ini").c_str(), 1);
    CreateDMConexao(true);
    TBLLUsuario usuarios(Local(), Retaguarda());
    // The log-in fills usuarioLogado, whose USUOPID the parameters take just below, so it has to
    // come before them.
    usuarios.Login(LoginOperadorDemo, usuarioLogado);
    parametros = std::make_shared<TParametro>();
    parametros->SetConnection(Retaguarda());
    parametros->SetUsuario(usuarioLogado->USUOPID);
    ValorMaximoVenda = parametros->GetDouble(106);
    QTDMaximaPermitida = parametros->GetDouble(171);
    // Finishes a set-up stopped just before the local configuration took its terminal number. It
    // has to run before the configuration is loaded, because NRCaixa then chooses the terminal row
    // and is compared with the installation holding it.
    ConcluirNumeroDoCaixa(Local());
    {
        TBLLConfiguracao bll(Local(), Retaguarda());
        configuracao = bll.LoadConfiguracao(1);
    }
    caixaPDV = CarregarCaixaPDVDoTerminal(configuracao->NRCaixa, Local(), Retaguarda());
    // An empty text means that there is nothing to report. A warning is only printed and the
    // start-up goes on.
    const std::string aviso = VerificarCaixaDaInstalacao(Retaguarda(), configuracao->NRCaixa, IdentidadeDaInstalacao());
    if (!aviso.empty()) {
        std::printf("AVISO %s\n", aviso.c_str());
        std::fflush(stdout);
    }
    {
        TBLLCadEmp bll(Local(), DMConexao->GetZIRADoduDestinoConnection());
        emitente = bll.GetCadEmp();
    }
    // Sales refused by the back office are reported here, not sent again; as above, an empty
    // message prints nothing.
    const std::string recusadas = MensagemVendasRecusadas(
        VendasRecusadasPelaRetaguarda(Local(), DMConexao->GetZIRADoduDestinoConnection(), IdentidadeDaInstalacao()),
        IdentidadeDaInstalacao());
    if (!recusadas.empty()) {
        std::printf("AVISO %s\n", recusadas.c_str());
        std::fflush(stdout);
    }
    // A plain owning pointer, unlike the shared ones around it: Encerrar has to delete it.
    DMTBs = new TDMTBs(Retaguarda());
    DMTBs->DataModuleCreate();
    MenssagensDoSistema = std::make_shared<TStringList>();
    impressoraProxy = std::make_shared<TSemImpressora>();
    // The PDF copies of the archive, with the templates beside the driver.
    DMFastReport = std::make_shared<TDMFastReport>(ExtractFilePath(ProgramPath()));
    // The library is taken from the installation's own folder, so each installation runs its own
    // copy of the simulator.
    sat = std::make_shared<TSatEmuladorOffLine>(PathCombine(pPasta, "libsatsim.so"));
}

void Encerrar()
{
    // The objects go in the reverse order of their making, and the connections last: DMTBs was
    // built on the back-office connection and must be gone before FreeDMConexao.
    sat.reset();
    DMFastReport.reset();
    impressoraProxy.reset();
    delete DMTBs;
    DMTBs = nullptr;
    FreeDMConexao();
}

// Ties the start-up and the shutdown to a scope, so that an exception in an action still closes
// the connections. It has to be declared before the objects built on those connections: locals are
// destroyed in reverse order, so they are gone when Encerrar runs.
struct TSessao {
    explicit TSessao(const std::string& pPasta) { Iniciar(pPasta); }
    ~TSessao() { Encerrar(); }
};

// Items by product code and quantity at the product's price, then the
// payments that settle the sale and the payment screen's "paid".
void Digitar(TBLLVenda& bll, TVenda& venda, const std::vector<std::pair<int, double>>& pItens)
{
    // The pairs {1, 2.0} and {2, 1.0} give two units of product 1 and one of product 2, each at
    // the price GetPreco(1) answers. Only items are added here: the callers read VALTOTAL
    // afterwards to size the payment they add themselves.
    for (const auto& [produto, qtd] : pItens) {
        std::unique_ptr<TProduto> p = bll.BLLProduto().LoadProduto(produto);
        const double preco = p->GetPreco(1);
        bll.AdicionaItem(p, qtd, 0, &venda, preco, "");
    }
    bll.Save(&venda);
}

void Pago(TBLLVenda& bll, TVenda& venda)
{
    // The payments must be on the sale by now. From this save on Recuperar takes the sale up after
    // a stop; below this status it leaves it alone.
    venda.STCOD = StatusVenda::Pago;
    bll.Save(&venda);
}

// The payment screen's step: finishing, issuing and storing the coupon in
// one local transaction.
// The store credit a sale was paid with, debited once after its issue, as
// the payment screen does.
void DebitarCreditoDaVenda(TBLLVenda& bll, const TVenda& venda)
{
    // A failed debit is printed as a warning and not raised: the coupon is already issued, and the
    // caller still has to post the sale.
    TCli_Credito_MovimBll credito(Retaguarda(), usuarioLogado ? usuarioLogado->USUNAME : std::string());
    std::vector<std::string> falhas;
    if (!DebitarCredito(bll, credito, venda, falhas))
        for (const std::string& f : falhas) std::printf("AVISO %s\n", f.c_str());
}

void Emitir(TBLLVenda& bll, TSatProxy& proxy, TVenda& venda)
{
    // Finishes the sale, has the device sign it and stores the signed XML under one local
    // transaction, so that the finished status and the file are kept together or not at all. The
    // device stands outside that transaction: a rollback does not undo a signature, which is why
    // an already transmitted sale has a branch of its own.
    TDBConnection* local = Local();
    const int t = local->StarTransaction();
    try {
        // A sale taken up again may already be finished; it then goes straight to the device.
        if (venda.STCOD < StatusVenda::Finalizada) bll.FinalizarVenda(&venda);
        std::string xml;
        std::unique_ptr<TCFe> cfe;
        try {
            cfe = proxy.EnviarDadosVenda(venda, xml);
        } catch (const Exception& e) {
            // Signed before the program stopped: the sale is finished from
            // the journalled reply, as the recovery of a pending sale does.
            if (std::string(e.what()).find("Venda já transmitida") == std::string::npos) throw;
            // The branch is chosen by the text of the message, so the wording raised by the proxy
            // and the one compared here must change together. Without a reply in the journal there
            // is nothing to finish from, and the bare throw passes on the proxy's error.
            TBLLSatLog journal(Local(), Retaguarda());
            std::string resposta;
            if (!journal.ExisteVendaTransmitida(venda.NVENDA, venda.NCAIXA, resposta)) throw;
            cfe = proxy.TrataRetornoEnviaDadosVenda(venda, resposta, xml);
        }
        bll.BLLVendaArquivos().GuardarArquivo(venda, xml, XML_Cfe_Normal);
        // The coupon is signed and its XML written, but the local transaction is still open: a
        // stop here undoes the local writes and not the signature. Issuing the sale again is what
        // the journal branch above is for.
        PontoDeParada("emissao.local.gravada");
        local->Commit(t);
    } catch (...) {
        // The transaction may have ended before the error arrived, for instance in a commit that
        // failed half-way; asking first keeps a second error from hiding the one passed on.
        if (local->HasTransaction(t)) local->Rollback(t);
        throw;
    }
}

// The fiscal device's cancellation as the cancellation screen drives it,
// storing the cancellation's XML in the same transaction.
class TCancelamentoSat : public ICancelamentoFiscal {
public:
    // Keeps references only, so the sale logic and the proxy must outlive it; the callers make it
    // after both, in the same scope or an inner one.
    TCancelamentoSat(TBLLVenda& bll, TSatProxy& proxy) : FBLL(bll), FProxy(proxy) {}
    void CancelarVenda(TVenda* pVenda) override
    {
        std::string xml;
        // The device comes first: when it raises, no cancellation file is stored for the sale.
        FProxy.CancelarVenda(*pVenda, xml);
        FBLL.BLLVendaArquivos().GuardarArquivo(*pVenda, xml, XML_CFe_Cancelado);
    }

private:
    TBLLVenda& FBLL;
    TSatProxy& FProxy;
};

// A card terminal: the terminal row points at the installation's card
// folders and names the client; receipts go to the null printer. The card
// exchange waits on a quicker clock than the card programs need.
struct TSessaoCartao {
    // The session is started in the initialiser list because the body already needs the terminal
    // row that Iniciar loads.
    TSessaoCartao(const std::string& pPasta, int pCliente) : FSessao(pPasta)
    {
        const std::string req = PathCombine(pPasta, "tef/req"), resp = PathCombine(pPasta, "tef/resp");
        ForceDirectories(req);
        ForceDirectories(resp);
        // These values change only the row in memory and are not saved here, so a recovery has to
        // be given the same card client as the run it follows.
        caixaPDV->H4_V9_ID = pCliente;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        caixaPDV->H4_TEF_CONFIRMA_IMPRESSAO = false;
        impressora = std::make_shared<TImpressoraNula>();
        UsarRelogioDoCartao(req, resp);
        // Client 3 talks through the PayGo class, and any other number, 0 included, through the
        // SiTef one.
        if (pCliente == 3) TEF = std::make_shared<TTEF_NTK_PayGo_Discado>();
        else
            TEF = std::make_shared<TTEFClientSiTefDiscado>();
    }
    ~TSessaoCartao()
    {
        // The body of a destructor runs before its members are destroyed: the card client, the
        // printer and the clock go while FSessao still holds the connections open.
        TEF.reset();
        impressora.reset();
        TTEF_Helpers::SetPausa(nullptr);
    }
    TSessao FSessao;
};

}  // namespace

void UsarRelogioDoCartao(const std::string& pPastaReq, const std::string& pPastaResp)
{
    // The folders are worked out once and captured by value, since the function given to SetPausa
    // is called long after this one has returned.
    const std::string req = TTEF_Helpers::PastaTEF(pPastaReq), resp = TTEF_Helpers::PastaTEF(pPastaResp);
    // Only the variable's presence counts: set to 0, or to nothing, it still means that no card
    // program will answer.
    const bool parado = std::getenv("KIVO_TEF_PARADO") != nullptr;
    TTEF_Helpers::SetPausa([req, resp, parado](int ms) {
        // Pauses are cut to a twentieth, and to no less than 1 ms: 1000 ms become 50, while 10 ms
        // would give 0 and become 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, ms / 20)));
        // With nobody to answer, the wait below would hold each pause for its full minute; leaving
        // here lets the program's own waiting run out on the short clock.
        if (parado) return;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // Since time runs twenty times faster, a card program at normal speed could miss the
        // deadline. The pause therefore lasts until the request has left its folder or a status
        // file has come back, with one minute as its limit.
        while (!ListFolder(req).empty() && TTEF_Helpers::LocalizaArquivo(resp, TTEF_Helpers::ArquivoStatus).empty() &&
               std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
}

void LiquidarComoOPrograma()
{
    // The services are lent as plain pointers: the globals keep owning them and must stay in place
    // until Executar has returned.
    TServicosConclusao servicos;
    servicos.Impressora = impressoraProxy.get();
    servicos.Relatorios = DMFastReport.get();
    // Card services are given only to a terminal whose row names a card client; with client 0 the
    // field keeps its initial value.
    if (caixaPDV && caixaPDV->H4_V9_ID > 0) servicos.Cartoes = TEFProxy.get();
    TLiquidacaoVendas liquidacao(Local(), Retaguarda(), servicos,
                                 [](TBLLVenda& bll, TSatProxy* proxy) { return EstradaFiscalDoTerminal(bll, proxy); });
    liquidacao.Executar();
    // The warnings gather while Executar runs, so they are read after it.
    for (const std::string& a : liquidacao.Avisos()) std::printf("AVISO %s\n", a.c_str());
    std::fflush(stdout);
}

void PercorrerCartao(const std::string& pPasta, int pCliente)
{
    TSessaoCartao sessao(pPasta, pCliente);
    // Set once the session is up, so points passed during the start-up are not announced.
    SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    TTEFProxy tef(Local(), Retaguarda());

    Anunciar("venda.inicio");
    std::unique_ptr<TVenda> v = bll.NovaVenda(1);
    Digitar(bll, *v, {{1, 2.0}, {2, 1.0}});
    TPagamento* cartao = bll.AdicionaPagamento(v.get(), kCarteiraCartao, v->VALTOTAL);
    // The card proxy gets the payment before the sale is marked paid: an exception here leaves the
    // sale below Pago, and no coupon is issued for it.
    tef.AdicionaPagamento(v.get(), cartao);
    Pago(bll, *v);
    Emitir(bll, proxy, *v);
    Anunciar("venda.emitida");
    tef.DocumentoFiscalEmitido(v.get());
    // The order depends on the client. Client 3 prints first, and the payment is confirmed only if
    // the receipts came out, otherwise it is undone; the others confirm first, and the result of
    // printing changes nothing.
    if (pCliente == 3) {
        if (tef.ImprimirComprovantes(v.get(), impressoraProxy.get())) tef.ConfirmaPagamentos(v.get());
        else
            tef.NaoConfirmaPagamentos(v.get(), impressoraProxy.get());
    } else {
        tef.ConfirmaPagamentos(v.get());
        tef.ImprimirComprovantes(v.get(), impressoraProxy.get());
    }
    Anunciar("fim");
    // Removed while the session is still open, so that closing it announces nothing.
    SetObservadorPontosDeParada(nullptr);
}

void RecuperarCartao(const std::string& pPasta, int pCliente)
{
    TSessaoCartao sessao(pPasta, pCliente);
    TBLLVenda bll(Local(), Retaguarda());
    // What is pending with the back office is finished before the card side is looked at.
    bll.ConcluirPendenciasDaRetaguarda();
    // No method of this proxy is called: the card part of the recovery rests on what its
    // construction does.
    TTEFProxy tef(Local(), Retaguarda());
}

void Preparar(const std::string& pPasta)
{
    TOpcoesDemo opcoes = OpcoesDemoPadrao(pPasta);
    opcoes.GravacaoForcada = false;
    CriarInstalacaoDemo(opcoes);
    // The seeds go in before the session opens because Iniciar loads the company record, which one
    // of them changes.
    Executar(PathCombine(pPasta, "ZIRADODU.FDB"), std::vector<std::string>(std::begin(kSementes), std::end(kSementes)));

    TSessao sessao(pPasta);
    TBLLCaixaControle caixa(Local(), Retaguarda(), DMConexao->GetZIRADoduDestinoConnection());
    // Percorrer does not open the cash register itself, so copies of this installation must start
    // with it open.
    caixa.AbrirCaixa(*usuarioLogado, 50);
    // The emulated device makes its key pair at its first use, as a device
    // leaves the factory with one: made here once, every copy of this
    // installation starts with it instead of drawing a new RSA key.
    sat->ConsultarStatusOperacional(kSessaoDaPreparacao, caixaPDV->CODIGO_ATIVACAO_SAT);
}

void Percorrer(const std::string& pPasta)
{
    TSessao sessao(pPasta);
    SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);

    Anunciar("venda.inicio");
    std::unique_ptr<TVenda> a = bll.NovaVenda(1);
    Digitar(bll, *a, {{1, 2.0}, {2, 1.0}});
    // Pays 10 more than the total, so this sale also goes through the handling of change: 30 due
    // would be paid with 40.
    bll.AdicionaPagamento(a.get(), 1, a->VALTOTAL + 10);
    Pago(bll, *a);
    Anunciar("venda.paga");
    Emitir(bll, proxy, *a);
    bll.EnviaVendaZIRADodu(a.get());

    std::unique_ptr<TVenda> b;
    bll.BuscaDePedido(kPedido, b);
    bll.AdicionaPagamento(b.get(), kCarteiraCredito, kPagoComCredito);
    // GetFaltaReceber has to be asked after the credit payment is on the sale, or it would answer
    // the whole total. The seeded order comes to 1 x 17.98 + 2 x 4.79 = 27.56; wallet 1 takes what
    // the credit leaves of its sale.
    bll.AdicionaPagamento(b.get(), 1, b->GetFaltaReceber());
    Pago(bll, *b);
    Anunciar("pedido.pago");
    Emitir(bll, proxy, *b);
    // The debit comes between issue and posting, so credit is taken only for a sale whose coupon
    // exists; Recuperar keeps the same order.
    DebitarCreditoDaVenda(bll, *b);
    bll.EnviaVendaZIRADodu(b.get());

    TCancelamentoSat cancelamento(bll, proxy);
    bll.CancelarVendaNoDispositivo(b, cancelamento);
    // The first posting carried the sale as sold; this second one takes its cancellation to the
    // back office.
    bll.EnviaVendaZIRADodu(b.get());
    Anunciar("fim");
    SetObservadorPontosDeParada(nullptr);
}

void Recuperar(const std::string& pPasta)
{
    TSessao sessao(pPasta);
    TBLLVenda bll(Local(), Retaguarda());
    // The start-up: what a stop left half-done between the databases, and
    // every sale the device signed or cancelled brought where it belongs.
    LiquidarComoOPrograma();

    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    TBLLSatLog journal(Local(), Retaguarda());
    // The recovery of the sale that was being issued: paid or finished,
    // with a request in the journal.
    for (TVenda* v : bll.GetVendasSTCOD_MenorOuIgual(StatusVenda::Finalizada)) {
        // The list also holds sales still being typed, which nobody has paid; these are passed
        // over and stay as they are.
        if (v->STCOD < StatusVenda::Pago) continue;
        // The list serves to find the numbers; each sale is loaded again by its number before it
        // is issued.
        std::unique_ptr<TVenda> venda = bll.LoadVenda(v->NVENDA);
        Emitir(bll, proxy, *venda);
        DebitarCreditoDaVenda(bll, *venda);
    }
    // The cancellation that was under way and never reached the device: the
    // cashier confirms it again.
    {
        ICommandPtr cmd = Local()->CreateCommand();
        // A sale can have several cancellation requests in the journal, and distinct brings it
        // once. A SITREG of '*' leaves it out, and so does a null one, because the comparison is
        // then unknown.
        cmd->SetCommandText("select distinct a.NVENDA from SATLOG a join VEND b on b.NVENDA = a.NVENDA"
                            " where a.FUNCAO = 'CancelarUltimaVenda' and b.SITREG <> '*'");
        for (const auto& row : cmd->ExecuteReader().Rows) {
            std::unique_ptr<TVenda> venda = bll.LoadVenda(row[0].AsInt64());
            TCancelamentoSat cancelamento(bll, proxy);
            bll.CancelarVendaNoDispositivo(venda, cancelamento);
        }
    }
    // The pending-sales job.
    bll.EnviarVendasPendentes();
}

void Configurar(const std::vector<std::string>& pArgumentos)
{
    // Nobody answers the set-up's question: only --assumir takes a number
    // held by another installation.
    class TSemResposta : public IConfiguracaoOperador {
    public:
        void Informar(const std::string& pTexto) override
        {
            std::printf("%s\n", pTexto.c_str());
            std::fflush(stdout);
        }
        bool Confirmar(const std::string& pPergunta) override
        {
            std::printf("PERGUNTA %s\n", pPergunta.c_str());
            return false;
        }
    } operador;
    TOpcoesTerminal opcoes = LerOpcoesTerminal(pArgumentos);
    opcoes.Senha = LerSenhaDoArquivo(opcoes.ArquivoSenha);
    // Without an archive account the set-up uses the back office's, so no second password file is
    // read.
    if (!opcoes.UsuarioArquivos.empty()) opcoes.SenhaArquivos = LerSenhaDoArquivo(opcoes.ArquivoSenhaArquivos);
    // No session is opened here: the installation may not exist yet, and the set-up works from its
    // options alone.
    SetObservadorPontosDeParada(Anunciar);
    if (opcoes.Criar) CriarInstalacao(opcoes, operador);
    else
        ConfigurarTerminal(opcoes, operador);
    SetObservadorPontosDeParada(nullptr);
}

void Vender(const std::string& pPasta, int pVendas)
{
    TSessao sessao(pPasta);
    // Lets the action be run again on the same folder: an open cash register is kept as it is.
    if (!configuracao->CaixaAberto) {
        TBLLCaixaControle caixa(Local(), Retaguarda(), DMConexao->GetZIRADoduDestinoConnection());
        caixa.AbrirCaixa(*usuarioLogado, 50);
        TBLLConfiguracao bll(Local(), Retaguarda());
        // The configuration loaded by Iniciar still says that the register is closed, so it is
        // read again after the opening.
        configuracao = bll.LoadConfiguracao(1);
    }
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    int falhas = 0;
    for (int i = 0; i < pVendas; ++i) {
        std::unique_ptr<TVenda> v = bll.NovaVenda(1);
        // The second product goes round 2, 3 and 4: sale 0 takes 2, sale 2 takes 4, sale 3 takes 2
        // again.
        Digitar(bll, *v, {{1, 1.0}, {2 + i % 3, 2.0}});
        bll.AdicionaPagamento(v.get(), 1, v->VALTOTAL);
        Pago(bll, *v);
        Emitir(bll, proxy, *v);
        // Only the posting is guarded. Its failure leaves an issued sale in the local database, is
        // counted, and the next sale goes on; an error in typing or issuing ends the run.
        try {
            bll.EnviaVendaZIRADodu(v.get());
        } catch (const std::exception& e) {
            ++falhas;
            std::printf("FALHA venda %d: %s\n", v->NVENDA, e.what());
        }
    }
    // Printed even when the count is 0, so a reader can tell a run without failures from one that
    // ended early.
    std::printf("FALHAS %d\n", falhas);
}

void VenderComReinicios(const std::string& pPasta, int pVendas)
{
    // Unlike Vender, this action does not open the cash register; Preparar leaves it open.
    TSessao sessao(pPasta);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);
    // A failure on one line, as the test reads it.
    auto falha = [](const std::string& pNome, const std::exception& e) {
        std::string msg = e.what();
        // Database messages can span several lines, and each break becomes a space.
        for (char& c : msg)
            if (c == '\r' || c == '\n') c = ' ';
        std::printf("FALHA %s: %s\n", pNome.c_str(), msg.c_str());
        std::fflush(stdout);
    };
    // Gives a step a second try after reporting the first failure. The second call stands outside
    // the try block, so another failure ends the run. A step must therefore bear being run twice,
    // also when its first run did part of the work.
    auto passo = [&](const std::string& pNome, const std::function<void()>& pFazer) {
        try {
            pFazer();
        } catch (const std::exception& e) {
            falha(pNome, e);
            pFazer();
        }
    };
    for (int i = 0; i < pVendas; ++i) {
        Anunciar("servidor.venda");
        std::unique_ptr<TVenda> v;
        passo("abrir", [&] { v = bll.NovaVenda(1); });
        for (const auto& [produto, qtd] : std::vector<std::pair<int, double>>{{1, 1.0}, {2 + i % 3, 2.0}}) {
            // The pair's names are copied into new captures because C++17 does not let a lambda
            // capture structured bindings by default. The product is loaded inside the step, so a
            // second try starts from a fresh one.
            passo("item", [&, produto = produto, qtd = qtd] {
                std::unique_ptr<TProduto> p = bll.BLLProduto().LoadProduto(produto);
                bll.AdicionaItem(p, qtd, 0, v.get(), p->GetPreco(1), "");
            });
            Anunciar("servidor.item");
        }
        passo("gravar", [&] { bll.Save(v.get()); });
        // The first try may have added the payment before it failed; the count keeps the second
        // from adding it again and paying the sale twice.
        passo("pagamento", [&] {
            if (v->Pagamentos.Count() == 0) bll.AdicionaPagamento(v.get(), 1, v->VALTOTAL);
        });
        passo("pago", [&] { Pago(bll, *v); });
        Anunciar("servidor.paga");
        // Can be repeated because Emitir rolls its transaction back on an error and finishes a
        // sale already transmitted from the journal.
        passo("emitir", [&] { Emitir(bll, proxy, *v); });
        Anunciar("servidor.emitida");
        // Posting gets no second try here: the failure is reported and the sale waits for the
        // pending-sales job at the end.
        try {
            bll.EnviaVendaZIRADodu(v.get());
        } catch (const std::exception& e) {
            falha("envio", e);
        }
    }
    Anunciar("servidor.pendentes");
    // Called without a guard: an error raised here ends the action as a failure.
    bll.EnviarVendasPendentes();
}

}  // namespace Roteiro
