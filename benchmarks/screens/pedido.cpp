// The order import by number on the real screen (offscreen), for an order
// of 100 lines of 100 different products: reading and checking the order
// against the sale rules until its items are listed, and importing it into
// a new sale (goal: under 500 ms each). The databases run with forced
// writes on, as on a terminal.

#include "platform/uDialogs.h"

#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uSmartEdit.h"

#include "sale/uModelVenda.h"

#include "screens/orders/uControllerBuscaPedido.h"
#include "screens/orders/uViewBuscaPedido.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

constexpr int kLinhas = 100;
// The number the order is seeded under and then searched by; both sides must use this constant.
constexpr int kPedido = 500;

// Answers Yes to every question, since nobody is there to answer during an offscreen run.
class TSim : public IOperatorDialogs {
public:
    TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn) override
    {
        return mrYes;
    }
};

// The real view; instead of a modal loop it runs the measurement.
class TViewMedida : public TfViewBuscaPedido {
public:
    // The controller is kept by reference and must outlive the view; the callable is moved in and
    // belongs to the view.
    TViewMedida(IControllerBuscaPedido& c, std::function<void(TfViewBuscaPedido&, IControllerBuscaPedido&)> medir)
        : TfViewBuscaPedido(c), FController(c), FMedir(std::move(medir))
    {
    }
    void MostrarForm() override
    {
        show();
        ProcessEvents();
        FMedir(*this, FController);
        hide();
    }
    // Does nothing, so that a request to close made while measuring leaves the form open for the
    // next iteration, which uses the same view.
    void FecharForm() override {}

private:
    IControllerBuscaPedido& FController;
    std::function<void(TfViewBuscaPedido&, IControllerBuscaPedido&)> FMedir;
};

// Seeds one order whose figures agree with each other: each line is 2 units at 10, giving 20, and
// 100 such lines give the 2000 written as PEDTOT in the header. Changing kLinhas, the quantity or
// the price means changing that total too.
void SemearPedido(TTestDatabases& db)
{
    std::string sql;
    for (int i = 1; i <= kLinhas; ++i) {
        // Codes run from 1001 to 1100. The first product gets the reference P1001 and the 13-digit
        // code 7891001000000, so no two products share either.
        const std::string cod = std::to_string(1000 + i);
        sql += "INSERT INTO CADPRO (PROCOD, PRONOME, PROREF, PROORI, PROUNI, PROTAB1, PROCUSTO, PROCLASS,"
               " B8_J3_COD_ORIGEM, TP_REG, INATIVO, BLOQVEN, PROGRU, PROFAB, B8_I5_COD_CST_ICMS, CST_PISCOFINS,"
               " PROICMSDIF) VALUES (" +
               cod + ", 'PRODUTO " + cod + "', 'P" + cod + "', '789" + cod +
               "000000', 'UN', 10, 6, '10063021', '0', 0, 'N', 'N', 1, 10, '00', '01', 18);";
        sql += "INSERT INTO PEDPRO (PNUM, PSEQ, PPRO, PQTD, PUNI, PTOT, PDESC, PREF, PUNID) VALUES (" +
               std::to_string(kPedido) + ", " + std::to_string(i) + ", " + cod + ", 2, 10, 20, 'PRODUTO " + cod +
               "', 'P" + cod + "', 'UN');";
    }
    sql += "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID)"
           " VALUES (215, 'Pedido fechado', 1, 'N', 'x', 1);";
    sql += "INSERT INTO PEDRES (PEDNUM, CLICOD, VENCOD, PEDDATA, PEDHORA, SITUACAO, BAIXAEST, PEDTOT) VALUES (" +
           std::to_string(kPedido) + ", 2, 3, current_date, '0900', 'P', 'N', 2000);";
    TTestDatabases::Exec(db.BackOffice(), sql);
}

// Runs the screen on the order with the measurement in place of the modal
// loop.
void Medir(benchmark::State& state, const std::function<void(TTestDatabases&, TfViewBuscaPedido&,
                                                             IControllerBuscaPedido&, std::unique_ptr<TVenda>&)>& medir)
{
    // The Qt application comes first because no widget can be created without it.
    QtApp();
    TGlobaisFixture globais;
    TTestDatabases db{false, TTestDatabases::wrForced};
    auto tbs = SemearRetaguardaDeVenda(db);
    PrepararTerminalDeVenda();
    AbrirSessaoCaixaTeste(1, 3, Date());
    ValorMaximoVenda = 1e9;
    SetOperatorDialogs(std::make_shared<TSim>());
    SemearPedido(db);
    {
        // Starts out null and is handed to the controller by reference, so it is declared first
        // and outlives it. The inner block ends both before the dialogs, DMTBs and tbs are taken
        // down.
        std::unique_ptr<TVenda> venda;
        // Nothing is called on busca afterwards: its construction creates the view, shows it and
        // runs medir, including the whole benchmark loop.
        TControllerBuscaPedido busca(venda, &db.Local(), &db.BackOffice(), [&](IControllerBuscaPedido& c) {
            return std::make_unique<TViewMedida>(
                c, [&](TfViewBuscaPedido& tela, IControllerBuscaPedido& ctl) { medir(db, tela, ctl, venda); });
        });
    }
    SetOperatorDialogs(nullptr);
    DMTBs = nullptr;
    tbs.reset();
}

void BM_ConferirPedido(benchmark::State& state)
{
    Medir(state, [&](TTestDatabases&, TfViewBuscaPedido& tela, IControllerBuscaPedido& ctl, std::unique_ptr<TVenda>&) {
        for (auto _ : state) {
            // The order is only read and never confirmed here, so each iteration repeats the same
            // work on the same data.
            ctl.BuscarPedido(kPedido);
            // repaint() paints at once instead of queueing the event, which puts the drawing of
            // the list inside the measured time.
            tela.repaint();
        }
        // Rows left by the last search; anything other than 100 means that the list does not hold
        // the whole order.
        state.counters["itens"] = double(tela.cdsItens().RecordCount());
    });
}
BENCHMARK(BM_ConferirPedido)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ImportarPedido(benchmark::State& state)
{
    Medir(state, [&](TTestDatabases& db, TfViewBuscaPedido& tela, IControllerBuscaPedido& ctl,
                     std::unique_ptr<TVenda>& venda) {
        // Confirma receives no number, so the box is filled with the same order that BuscarPedido
        // is given.
        tela.edtPedNum->SetText(std::to_string(kPedido));
        for (auto _ : state) {
            state.PauseTiming();
            // Puts the order back to the 'P' it was seeded with, so that every import starts from
            // the same state as the first.
            TTestDatabases::Exec(db.BackOffice(),
                                 "UPDATE PEDRES SET SITUACAO = 'P' WHERE PEDNUM = " + std::to_string(kPedido) + ";");
            // Each import opens a sale of its own.
            venda.reset();
            // Searching and checking stay outside the clock, as BM_ConferirPedido measures them;
            // only the import is timed here.
            ctl.BuscarPedido(kPedido);
            state.ResumeTiming();
            ctl.Confirma();
        }
        // Describes the sale of the last import; with no sale it reports 0 instead of following a
        // null pointer.
        state.counters["itens"] = venda ? double(venda->QTITENS) : 0.0;
    });
}
BENCHMARK(BM_ImportarPedido)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
