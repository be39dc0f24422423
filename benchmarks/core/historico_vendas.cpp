// The statements a terminal runs over its local sales while the local
// database fills up with years of history (it is never purged): the cash
// session's finished-sales list and its last valid sale with 0, 10 000 and
// 1 000 000 old sales of earlier sessions, beside a session of 20 sales of
// today; and the statements run for every sale (the contingency count
// before a new sale, the card transactions of a sale, a sale by its access
// key) with 0 and 100 000 old sales. Each reports the records the engine
// read per call. Anchor: a prepared select of 20 rows of plain columns by
// key on a database of its own (BM_AncoraSelect20PorChave). Goal: each
// statement costs the same (within 10 %) at every history size, and reads
// the same records. The statements only read, so the databases are made
// without forced writes.
//
// The sizes are compared on equal terms: every history is made, the same
// way, before the first figure is taken (none is made between the figures
// of another), and each statement runs some times on its history before it
// is timed, so no size is measured with its database's pages colder than
// another's. Today's session and sales are numbered after every old one,
// as on a terminal, so their look-ups land where a terminal's land: at the
// end of the history's indexes. Run with repetitions, pinned, and the
// sizes interleaved:
//   taskset -c 4,5 bench_historico_vendas --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true

#include "platform/uDateUtils.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelVenda.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uAncoraBanco.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/core/uVendasAntigas.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>

namespace {

// After every old session (SemearVendasAntigas numbers them from 1000 on,
// 200 sales each).
constexpr int kSessao = 100000;
constexpr int kTamanhos[] = {0, 10000, 100000, 1000000};

struct THistorico {
    TTestDatabases db;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;

    explicit THistorico(int antigas)
    {
        SemearVendasAntigas(db.Local(), antigas, false);
        TTestDatabases::Exec(
            db.Local(),
            "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 20) DO BEGIN "
            "INSERT INTO VEND (NVENDA, NCAIXA, CTRLABERTURA, CODCLIE, NOMCLIE, DTVENDA, HRVENDA, QTITENS, VALTOTAL,"
            " SITREG, NRCUPFISCAL, STATUS_ENVIADO, CHAVE_ACESSO, STCOD, C2_NFCE_TRANSMITIDO)"
            " VALUES (2000000 + :I, 3, " +
                std::to_string(kSessao) +
                ", 1, 'CONSUMIDOR FINAL', CURRENT_DATE,"
                " TIME '11:00:00', 1, 10, 'V', 2000000 + :I, 0, 'HOJE' || LPAD(:I, 40, '0'), 40, 'N');"
                "INSERT INTO VENTP (VENTP_ID, NVENDA, SEQ, NCAIXA, CTRLABERTURA, SITREG, VALOR, CARCOD)"
                " VALUES (2000000 + :I, 2000000 + :I, 1, 3, " +
                std::to_string(kSessao) +
                ", 'V', 10, 1);"
                "I = I + 1; END END^\nSET TERM ; ^\n");
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(kSessao, 3, Date());
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
    }
    ~THistorico()
    {
        bll.reset();
        DMTBs = nullptr;
        tbs.reset();
    }
    int64_t Lidas()
    {
        int64_t n = 0;
        for (const char* t : {"VEND", "VENTP", "VENTEF"}) n += TTestDatabases::LinhasLidas(db.Local(), t);
        return n;
    }
};

// One history per size, all made by main before the first figure.
std::map<int, std::unique_ptr<THistorico>>& Historicos()
{
    static TGlobaisFixture globais;
    static std::map<int, std::unique_ptr<THistorico>> historicos;
    return historicos;
}

THistorico& Historico(int antigas) { return *Historicos().at(antigas); }

template <class F>
void Medir(benchmark::State& state, F&& consulta)
{
    THistorico& h = Historico(int(state.range(0)));
    // The globals the statements read through are this history's, not
    // those of the last history made.
    DMTBs = h.tbs.get();
    parametros->SetConnection(&h.db.BackOffice());
    for (int i = 0; i < 20; ++i) consulta(*h.bll);
    const int64_t antes = h.Lidas();
    for (auto _ : state) consulta(*h.bll);
    state.counters["lidas_por_chamada"] = double(h.Lidas() - antes) / double(state.iterations());
}

void BM_AncoraSelect20PorChave(benchmark::State& state)
{
    TAncoraBanco ancora(TTestDatabases::wrUnforced);
    for (auto _ : state) ancora.SelectPorChave(1, 20);
}

void BM_VendasEfetuadasDaSessao(benchmark::State& state)
{
    Medir(state, [](TBLLVenda& b) { benchmark::DoNotOptimize(b.VendasEfetuadasDaSessao(kSessao, 0, 0)); });
}

void BM_UltimaVendaValida(benchmark::State& state)
{
    Medir(state, [](TBLLVenda& b) { benchmark::DoNotOptimize(b.UltimaVendaValida("")); });
}

void BM_QuantasEmContingencia(benchmark::State& state)
{
    Medir(state, [](TBLLVenda& b) { benchmark::DoNotOptimize(b.QuantasEmContingencia()); });
}

void BM_TemComprovantesTEF(benchmark::State& state)
{
    TVenda v;
    v.NVENDA = 2000003;
    Medir(state, [&](TBLLVenda& b) { benchmark::DoNotOptimize(b.TemComprovantesTEF(&v)); });
}

void BM_VendaPorChave(benchmark::State& state)
{
    const std::string chave = "HOJE" + std::string(38, '0') + "12";
    Medir(state, [&](TBLLVenda& b) { benchmark::DoNotOptimize(b.GetVendaPorChave(chave)); });
}

}  // namespace

BENCHMARK(BM_AncoraSelect20PorChave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VendasEfetuadasDaSessao)->Arg(0)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UltimaVendaValida)->Arg(0)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuantasEmContingencia)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemComprovantesTEF)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VendaPorChave)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (int n : kTamanhos) Historicos()[n] = std::make_unique<THistorico>(n);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Historicos().clear();
    return 0;
}
