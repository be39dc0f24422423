// An item scanned into a sale as the sale screen does it: the product by
// its barcode, its promotional price and its taxes read from the back
// office in one read-only transaction, the item rules, then the save of the
// sale with its commit; on sales already holding 0, 500 and 1 000 items,
// with forced writes on, as on a terminal. Anchor: a prepared insert of one
// row and its commit on a database of its own with forced writes on
// (BM_AncoraInsertCommit). Goal: a scan at most 3 anchors at 0 and at 500
// items held (200 scans from each), and the CPU of a scan at 500 and at
// 1 000 items within 10 % of the scan at 0. The counters give, per call, the transactions a scan
// starts on each database, the statements the engine prepares for it and
// the pages it writes to the local database (each a synchronous write with
// forced writes on); the anchor's give the same for its insert and commit.
// Also: adding one item without the barcode look-up (0, 100, 500 items),
// the item rules and tax engine alone, and re-totalling 500 items.

#include "platform/uDateUtils.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVenda.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uAncoraBanco.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct TTerminal {
    TTestDatabases db{false, TTestDatabases::wrForced};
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

void BM_AncoraInsertCommit(benchmark::State& state)
{
    TAncoraBanco ancora(TTestDatabases::wrForced);
    TSQLConnection& c = ancora.Conexao();
    const int64_t paginas = TTestDatabases::PaginasGravadas(c);
    const long preparos = c.PreparacoesFeitas();
    for (auto _ : state) ancora.InsertCommit();
    const double n = double(state.iterations());
    state.counters["preparos"] = double(c.PreparacoesFeitas() - preparos) / n;
    state.counters["paginas_gravadas"] = double(TTestDatabases::PaginasGravadas(c) - paginas) / n;
}
BENCHMARK(BM_AncoraInsertCommit)->Unit(benchmark::kMillisecond);

// What the sale screen's item entry runs for a scanned barcode.
void BiparItem(TTerminal& t, TVenda& v)
{
    TLeituraAgrupada leituras(&t.db.BackOffice());
    std::unique_ptr<TProduto> p = t.bll->BLLProduto().BuscarPorCodigoDeBarras("7890000000011", true);
    double preco = t.bll->BLLProduto().PrecoPromocional(p->ProCod, 1);
    if (!(preco > 0)) preco = p->ProTab1;
    t.bll->AdicionaItem(p, 1, 0, &v, preco, "");
    leituras.Encerrar();
    t.bll->Save(&v);
}

// The rounds scan one item after another into the same sale, as the
// operator does: the sale holds 0 (or 500) items before the first round and
// one more after each. Nothing is taken out between rounds: an item deleted
// again leaves the engine old rows to collect that a sale being typed does
// not have, and their writes would fall into the next rounds' time. The
// engine's counters are read once before and once after the rounds (its
// monitoring query runs in a read-only transaction, whose end the next
// commit writes: at most one page in all the rounds).
void BM_BiparItem(benchmark::State& state)
{
    TTerminal& t = Terminal();
    std::unique_ptr<TVenda> v = t.VendaCom(int(state.range(0)));
    TSQLConnection& local = *t.db.Local().getConnection();
    TSQLConnection& retaguarda = *t.db.BackOffice().getConnection();
    const int64_t paginas = TTestDatabases::PaginasGravadas(local);
    const long escritaLocal = local.TransacoesIniciadas(), escritaRetaguarda = retaguarda.TransacoesIniciadas(),
               leituraRetaguarda = retaguarda.TransacoesIniciadas(true), preparosLocal = local.PreparacoesFeitas(),
               preparosRetaguarda = retaguarda.PreparacoesFeitas();
    for (auto _ : state) BiparItem(t, *v);
    const double n = double(state.iterations());
    state.counters["tr_escrita_local"] = double(local.TransacoesIniciadas() - escritaLocal) / n;
    state.counters["tr_escrita_retaguarda"] = double(retaguarda.TransacoesIniciadas() - escritaRetaguarda) / n;
    state.counters["tr_leitura_retaguarda"] = double(retaguarda.TransacoesIniciadas(true) - leituraRetaguarda) / n;
    state.counters["preparos_local"] = double(local.PreparacoesFeitas() - preparosLocal) / n;
    state.counters["preparos_retaguarda"] = double(retaguarda.PreparacoesFeitas() - preparosRetaguarda) / n;
    state.counters["paginas_gravadas"] = double(TTestDatabases::PaginasGravadas(local) - paginas) / n;
}
BENCHMARK(BM_BiparItem)->Arg(0)->Arg(500)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);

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
