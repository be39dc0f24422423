// A card sale and the cancellation of one on a terminal whose local
// database holds 0 or 100 000 stored sales, 900 of every 3 000 paid by card
// with their transactions (a terminal never purges its database: 100 000
// sales is a busy terminal's month). The card program is the simulator.
//
// BM_VendaComCartao: a sale of two items opened, paid by card (the card
//   proxy's payment, with its check for another sale's pending
//   transaction), finished with its cash movement, its document marked
//   issued, the card transaction confirmed and its receipts accepted.
// BM_CancelamentoComCartao: what the cancellation of a finished card sale
//   does below its screen: the screen's card proxy made (it settles what an
//   earlier run left), the sale found by number, its card transactions
//   asked for, the sale cancelled in a local transaction and its card
//   transaction cancelled through the card program. Neither the fiscal
//   device nor the posting is part of it.
//
// Both run with forced writes on, as a terminal does (the history is
// written before they are turned on). Counters: records the engine read per
// iteration of each sale table (VEND, VENTP, VENTEF, VENPR) and of the key
// counters (CONTROLE), from its own counters, and the pages it fetched
// (lidas_paginas, index pages included). Goal: cost and records read
// within 10 % from 0 to 100 000 stored sales. Anchor: a prepared insert of
// one row and its commit on a database of its own with forced writes on
// (BM_AncoraInsertCommit).

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenTef.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"

#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/devices/tef/uDialogosTEFRoteiro.h"
#include "tests/devices/tef/uTEFClienteTeste.h"
#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uAncoraBanco.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraProxyFake.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/core/uVendasAntigas.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>

namespace {

const char* const kTabelas[] = {"VEND", "VENTP", "VENTEF", "VENPR", "CONTROLE"};

struct TTerminalCartao {
    TGlobaisFixture globais;
    TTestDatabases db;
    TTempFolder pastas;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TSimuladorTEF> sim;
    std::shared_ptr<TTEFClienteTeste> cliente;
    std::shared_ptr<TDialogosTEFRoteiro> dialogos = std::make_shared<TDialogosTEFRoteiro>();
    std::unique_ptr<TBLLVenda> bll;
    std::unique_ptr<TTEFProxy> proxy;

    explicit TTerminalCartao(int historico)
    {
        QtApp();
        // The history first, numbered before everything the terminal sells.
        if (historico > 0) SemearHistoricoDeCartao(db.Local(), 1, historico);
        tbs = SemearRetaguardaDeVenda(db);
        // No store-credit wallet: a cancellation asks for it.
        TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR,"
                                              " M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Credito', 1, '0', 'x', 1);");
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(1, 3, Date());
        const std::string req = pastas.Path() + "req", resp = pastas.Path() + "resp";
        ForceDirectories(req);
        ForceDirectories(resp);
        caixaPDV->H4_V9_ID = 1;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        sim = std::make_unique<TSimuladorTEF>(req, resp);
        TTEF_Helpers::SetPausa([this](int ms) { sim->Avancar(ms); });
        cliente = std::make_shared<TTEFClienteTeste>(req, resp);
        TEF = cliente;
        SetOperatorDialogs(dialogos);
        db.SetWrites(TTestDatabases::wrForced);
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
        proxy = std::make_unique<TTEFProxy>(&db.Local(), &db.BackOffice());
    }
    ~TTerminalCartao()
    {
        proxy.reset();
        bll.reset();
        TTEF_Helpers::SetPausa(nullptr);
        SetOperatorDialogs(nullptr);
        TEF.reset();
        DMTBs = nullptr;
        tbs.reset();
    }

    std::map<std::string, int64_t> Lidas()
    {
        std::map<std::string, int64_t> n;
        for (const char* t : kTabelas) n[t] = TTestDatabases::LinhasLidas(db.Local(), t);
        // Pages the engine fetched from its cache: its work for the reads
        // and writes, index pages included.
        n["paginas"] = TTestDatabases::PaginasBuscadasNoBanco(db.Local());
        return n;
    }

    // A sale of two items paid by card, finished and issued, its card
    // transaction confirmed and its receipts accepted; answers its number
    // (0 when the card payment was not approved).
    int VendaComCartao()
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(0);
        auto p = bll->BLLProduto().LoadProduto(1);
        bll->AdicionaItem(p, 2, 0, v.get(), 25.90, "");
        bll->Save(v.get());
        bll->MudarStatus(v.get(), StatusVenda::EmPagamento);
        TPagamento* pagamento = bll->AdicionaPagamento(v.get(), 2, v->VALTOTAL);
        proxy->AdicionaPagamento(v.get(), pagamento);
        if (v->Pagamentos.Count() != 1) return 0;
        v->STCOD = StatusVenda::Pago;
        const int t = db.Local().StarTransaction();
        bll->FinalizarVenda(v.get());
        v->STCOD = StatusVenda::Emitida;
        v->NRCUPFISCAL = v->NVENDA;
        bll->SaveNoTransaction(v.get());
        db.Local().Commit(t);
        proxy->DocumentoFiscalEmitido(v.get());
        if (!proxy->ConfirmaPagamentos(v.get())) return 0;
        proxy->ImprimirComprovantes(v.get(), nullptr);
        return v->NVENDA;
    }

    // The cancellation of a finished card sale below its screen.
    bool Cancelar(int pNVenda, TImpressoraProxy& pImpressora)
    {
        TTEFProxy daTela(&db.Local(), &db.BackOffice());
        std::unique_ptr<TVenda> v = bll->LoadVenda(pNVenda);
        if (!v || !bll->TemComprovantesTEF(v.get())) return false;
        const int t = db.Local().StarTransaction();
        bll->CancelarVenda(v.get());
        bll->SaveNoTransaction(v.get());
        db.Local().Commit(t);
        daTela.CancelarPagamentos(v.get(), &pImpressora);
        TBLLVenTEf tefs(&db.Local(), &db.BackOffice());
        for (TPagamento* p : v->Pagamentos)
            if (auto r = tefs.LoadFromVenTp_Id(p->VenTP_ID); !r || !r->W1_CANCELADO) return false;
        return true;
    }
};

void Contadores(benchmark::State& state, const std::map<std::string, int64_t>& lidas)
{
    for (const auto& [tabela, n] : lidas) state.counters["lidas_" + tabela] = double(n) / double(state.iterations());
}

void BM_AncoraInsertCommit(benchmark::State& state)
{
    TAncoraBanco ancora(TTestDatabases::wrForced);
    for (auto _ : state) ancora.InsertCommit();
}
BENCHMARK(BM_AncoraInsertCommit)->Unit(benchmark::kMillisecond);

void BM_VendaComCartao(benchmark::State& state)
{
    TTerminalCartao t(int(state.range(0)));
    // The first sale prepares what the terminal keeps prepared.
    if (t.VendaComCartao() == 0) {
        state.SkipWithError("the card payment was not approved");
        return;
    }
    std::map<std::string, int64_t> lidas;
    for (auto _ : state) {
        state.PauseTiming();
        const auto antes = t.Lidas();
        state.ResumeTiming();
        if (t.VendaComCartao() == 0) {
            state.SkipWithError("the card payment was not approved");
            return;
        }
        state.PauseTiming();
        for (const auto& [tabela, n] : t.Lidas()) lidas[tabela] += n - antes.at(tabela);
        state.ResumeTiming();
    }
    Contadores(state, lidas);
}
BENCHMARK(BM_VendaComCartao)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_CancelamentoComCartao(benchmark::State& state)
{
    TTerminalCartao t(int(state.range(0)));
    TImpressoraProxyFake impressora;
    if (!t.Cancelar(t.VendaComCartao(), impressora)) {
        state.SkipWithError("the sale was not cancelled");
        return;
    }
    std::map<std::string, int64_t> lidas;
    for (auto _ : state) {
        state.PauseTiming();
        const int n = t.VendaComCartao();
        const auto antes = t.Lidas();
        state.ResumeTiming();
        if (!t.Cancelar(n, impressora)) {
            state.SkipWithError("the sale was not cancelled");
            return;
        }
        state.PauseTiming();
        for (const auto& [tabela, l] : t.Lidas()) lidas[tabela] += l - antes.at(tabela);
        state.ResumeTiming();
    }
    Contadores(state, lidas);
}
BENCHMARK(BM_CancelamentoComCartao)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
