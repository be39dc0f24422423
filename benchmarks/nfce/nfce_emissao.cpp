// One paid sale of 20 items issued on an NFC-e terminal through the fiscal
// proxy and the NFC-e issuer against the tax-authority simulator on
// loopback: the CF-e input, the mapping onto the NFC-e, numbering and batch
// counters in the back office, signing, the sale saved at 35, the HTTPS
// exchange (the simulator checks schema and signature), the send log, the
// reply line and its reading back into the sale at 40. The databases are
// embedded, with forced writes off (argument 0) or on (1, as on a
// terminal), and the anchor of each setting (a prepared insert and its
// commit) is measured in the same run.
//
// Each run warms up with 2 sales, then times 30: a fixed count, so that the
// figure does not depend on how long the run is (the simulator and the
// databases hold more the longer it runs).
//
// Goals: under 150 ms with forced writes on; at most half of what the build
// of commit 4b5a4f7 (2026-12-17) takes for the same 30 sales, measured side
// by side in one window with forced writes off (that build made its
// databases so).

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "persistence/uDMConexao.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVenda.h"
#include "sale/uTipoSat.h"

#include "sat/uCFe.h"
#include "sat/uSatProxy.h"
#include "sat/uZUZuNFeAdaptador.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uSatNFCe.h"

#include "tests/nfce/uNFCeSefaz.h"
#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uAncoraBanco.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

class TOperadorMudo : public ISatProxyOperador {
public:
    bool TentarNovamente(const std::string&) override { return false; }
    void Atencao(const std::string&) override {}
    void LiberarTeclado() override {}
    void BloquearTeclado() override {}
    void Aguardar(int) override {}
};

struct TTerminalNFCe {
    explicit TTerminalNFCe(TTestDatabases::TWrites AEscrita) : db(true, AEscrita) { Preparar(); }
    TTestDatabases db;
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    std::shared_ptr<void> saoPaulo = CriarTerminalSaoPaulo();
    std::string tabela;
    int timeOutMs = 10000;
    TTempFolder pasta;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;
    std::unique_ptr<TSefazDeTeste> sefaz;
    std::shared_ptr<TSatNFCe> emissor;
    std::unique_ptr<TSatProxy> proxy;
    TOperadorMudo operador;

    void Preparar()
    {
        dm.WriteIniFor(db, true);
        CreateDMConexao(false);
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        InstalarZUZuNFe();
        const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
        WriteFileBytes(pasta.File("empresa.pfx"), cert.Pfx);
        caixaPDV->MODELO_SAT = 11;
        caixaPDV->H4_NFCE_CERTIFICADO_PATH = pasta.File("empresa.pfx");
        caixaPDV->H4_NFCE_CERTIFICADO_SENHA = cert.Senha;
        caixaPDV->H4_NFCE_AMBIENTE = 2;
        caixaPDV->H4_NFCE_SERIE = 1;
        caixaPDV->SetH4_NFCE_TPEMIS(1);
        emitente->EMPCOD = 1;
        emitente->EMPCGC = "11222333000181";
        emitente->EMPIE = "110042490114";
        emitente->EMPNOME = "KIVO COMERCIO DE ALIMENTOS LTDA";
        emitente->NOMEABREVIADO = "MERCADO KIVO";
        emitente->EMPFONE = "1133334444";
        emitente->EMPCEP = "01310100";
        emitente->EMPEND = "AVENIDA PAULISTA";
        emitente->EMPENDNR = 1000;
        emitente->EMPBAIRRO = "BELA VISTA";
        emitente->CIDNOME = "SAO PAULO";
        emitente->CIDIBGE = 3550308;
        emitente->E4_NFCE_HOMOLOGACAO_ID_TOKEN = 1;
        emitente->E4_NFCE_HOMOLOGACAO_COD_SEG = "0123456789ABCDEF0123456789ABCDEF";
        MenssagensDoSistema = std::make_shared<TStringList>();
        TTestDatabases::Exec(db.BackOffice(),
                             "INSERT INTO CAIXAPDV (NRCAIXA, IDENTIFICACAO, CONTROLAFTROCO, SITREG, MODELO_SAT, "
                             "H4_NFCE_AMBIENTE, H4_NFCE_NNF, H4_NFCE_SERIE, H4_NFCE_TPEMIS) "
                             "VALUES (3, 'CAIXA 3', 'N', 'F', 11, 2, 0, 1, 1);"
                             "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) "
                             "VALUES (500, 'Inicio IBS/CBS', 1, '', 'x', 1);");
        auto s = std::make_unique<TCaixaControle>();
        s->S1_ID = 1;
        s->S1_SITUACAO = "A";
        s->S1_DATA_ABERTURA = Date();
        s->S1_NRCAIXA = 3;
        configuracao->CaixaAberto = true;
        configuracao->SetCaixaControle(std::move(s));

        sefaz = std::make_unique<TSefazDeTeste>();
        tabela = sefaz->ArquivoTabela();
        ApontarParaSefaz(*sefaz, &tabela, &timeOutMs);
        emissor = std::make_shared<TSatNFCe>();
        MarcarSatNFCe(emissor);
        sat = emissor;
        bll = std::make_unique<TBLLVenda>(DMConexao->GetLocalSatConnection(), DMConexao->GetZIRADoduConnection());
        proxy = std::make_unique<TSatProxy>(bll.get(), &operador);
    }
    ~TTerminalNFCe()
    {
        proxy.reset();
        MarcarSatNFCe(nullptr);
        sat.reset();
        emissor.reset();
        TBLLNFCe::LiberarInstancia();
        TSatNFCe::SetAjusteComponente(nullptr);
        sefaz.reset();
        bll.reset();
        DMTBs = nullptr;
        tbs.reset();
    }

    std::unique_ptr<TVenda> VendaPaga(int itens)
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(1);
        for (int k = 0; k < itens; ++k) {
            std::unique_ptr<TProduto> p = bll->BLLProduto().LoadProduto(1);
            bll->AdicionaItem(p, 1, 0, v.get(), 25.90, "");
        }
        bll->Save(v.get());
        bll->AdicionaPagamento(v.get(), 1, v->VALTOTAL);
        v->STCOD = 25;
        bll->Save(v.get());
        TDBConnection* local = DMConexao->GetLocalSatConnection();
        const int t = local->StarTransaction();
        bll->FinalizarVenda(v.get());
        local->Commit(t);
        return v;
    }
};

TTestDatabases::TWrites Escrita(const benchmark::State& state)
{
    return state.range(0) ? TTestDatabases::wrForced : TTestDatabases::wrUnforced;
}

void BM_AncoraInsertCommit(benchmark::State& state)
{
    TAncoraBanco ancora(Escrita(state));
    for (auto _ : state) ancora.InsertCommit();
}

constexpr int kAquecimento = 2;
constexpr int kVendas = 30;

void BM_NFCeEmissaoVenda20Itens(benchmark::State& state)
{
    TTerminalNFCe t(Escrita(state));
    auto emitir = [&](benchmark::State* medido) {
        if (medido) medido->PauseTiming();
        std::unique_ptr<TVenda> v = t.VendaPaga(20);
        if (medido) medido->ResumeTiming();
        std::string xml;
        std::unique_ptr<TCFe> cfe = t.proxy->EnviarDadosVenda(*v, xml);
        benchmark::DoNotOptimize(cfe.get());
        return v->STCOD == 40 && v->CHAVE_ACESSO.size() == 44;
    };
    for (int i = 0; i < kAquecimento; ++i)
        if (!emitir(nullptr)) state.SkipWithError("sale not issued");
    for (auto _ : state)
        if (!emitir(&state)) state.SkipWithError("sale not issued");
}

}  // namespace

// Timed by the clock: with forced writes on most of a commit is spent
// waiting for the disk, not on the processor.
BENCHMARK(BM_AncoraInsertCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NFCeEmissaoVenda20Itens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kVendas);
BENCHMARK_MAIN();
