// Enter on a scanned code in the real sale screen (offscreen) until the
// screen has repainted the coupon, on a sale already holding 0, 100, 500
// and 1 000 items (goal: under 15 ms at 500), with forced writes on, as on
// a terminal.

#include "platform/uDialogs.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelConfiguracao.h"

#include "sat/uSatNulo.h"

#include "screens/sale/uControllerVenda.h"
#include "screens/sale/uITelasVenda.h"
#include "screens/sale/uViewVenda3.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include "benchmarks/screens/uTelaVendaMedida.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

void Enter(TfViewVenda3& tela)
{
    tela.edtComando->setText("7890000000011");
    SendKey(tela.edtComando, Qt::Key_Return);
    tela.repaint();
}

void BM_EnterNoCodigo(benchmark::State& state)
{
    QtApp();
    TGlobaisFixture globais;
    TTestDatabases db(false, TTestDatabases::wrForced);
    // The connection module on the same databases: the fiscal proxy and the
    // card proxy the screen creates work through it.
    TDMConexaoFixture dm;
    dm.WriteIniFor(db);
    CreateDMConexao(false);
    auto tbs = SemearRetaguardaDeVenda(db);
    PrepararTerminalDeVenda();
    AbrirSessaoCaixaTeste(1, 3, Date());
    ValorMaximoVenda = 1e9;
    sat = std::make_shared<TSatNulo>();
    SetOperatorDialogs(std::make_shared<TSimParaTudo>());
    TTelasNenhuma telas;
    const int itens = int(state.range(0));
    {
        TControllerVenda controller(
            telas,
            [&](IControllerVenda& c) {
                return std::make_unique<TViewMedida>(c, [&](TfViewVenda3& tela) {
                    for (int i = 0; i < itens; ++i) Enter(tela);
                    for (auto _ : state) Enter(tela);
                    state.counters["itens"] = double(itens);
                });
            },
            &db.Local(), &db.BackOffice());
    }
    SetOperatorDialogs(nullptr);
    DMTBs = nullptr;
    tbs.reset();
}
BENCHMARK(BM_EnterNoCodigo)->Arg(0)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
