// Adding one item to a sale as the sale screen does it (item rules, tax
// engine, then the save of the sale with its commit) on sales that already
// hold 0, 100 and 500 items, and re-totalling a sale of 500 items. The
// databases are embedded with forced writes on, as on a terminal.

#include <benchmark/benchmark.h>

#include <memory>

#include "../../tests/sale/uBLLVendaTestTerminal.h"
#include "uBLLProduto.h"
#include "uBLLVenda.h"
#include "uDateUtils.h"
#include "uModelCaixaControle.h"
#include "uModelProduto.h"
#include "uModelVenda.h"

namespace {

struct TTerminal {
    TTestDatabases db;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;

    TTerminal()
    {
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        auto s = std::make_unique<TCaixaControle>();
        s->S1_ID = 1;
        s->S1_SITUACAO = "A";
        s->S1_DATA_ABERTURA = Date();
        s->S1_NRCAIXA = 3;
        configuracao->CaixaAberto = true;
        configuracao->SetCaixaControle(std::move(s));
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
    }
    ~TTerminal()
    {
        bll.reset();
        DMTBs = nullptr;
        tbs.reset();
    }

    void Adiciona(TVenda& v)
    {
        auto p = bll->BLLProduto().LoadProduto(1);
        bll->AdicionaItem(p, 1, 0, &v, 25.90, "");
    }

    std::unique_ptr<TVenda> VendaCom(int itens)
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(0);
        for (int k = 0; k < itens; ++k) Adiciona(*v);
        bll->Save(v.get());
        return v;
    }
};

TTerminal& Terminal()
{
    static TTerminal t;
    return t;
}

void BM_AdicionaItem(benchmark::State& state)
{
    TTerminal& t = Terminal();
    std::unique_ptr<TVenda> v = t.VendaCom(int(state.range(0)));
    for (auto _ : state) {
        t.Adiciona(*v);
        t.bll->Save(v.get());
        // Back to the same number of items for the next round.
        state.PauseTiming();
        v->UltimoItem = nullptr;
        v->Itens.Delete(v->Itens.Count() - 1);
        t.bll->Totalizar(v.get());
        t.bll->Save(v.get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdicionaItem)->Arg(0)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// The item rules and the tax engine alone, without the save.
void BM_AdicionaItemSemSalvar(benchmark::State& state)
{
    TTerminal& t = Terminal();
    std::unique_ptr<TVenda> v = t.VendaCom(int(state.range(0)));
    for (auto _ : state) {
        t.Adiciona(*v);
        state.PauseTiming();
        v->UltimoItem = nullptr;
        v->Itens.Delete(v->Itens.Count() - 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdicionaItemSemSalvar)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Totalizar(benchmark::State& state)
{
    TTerminal& t = Terminal();
    std::unique_ptr<TVenda> v = t.VendaCom(int(state.range(0)));
    for (auto _ : state) {
        t.bll->Totalizar(v.get());
        benchmark::DoNotOptimize(v->VALTOTAL);
    }
}
BENCHMARK(BM_Totalizar)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
