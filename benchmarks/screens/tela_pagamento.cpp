// The real payment screen (offscreen) on a sale of 100 items: opening it
// until it has painted the sale, and taking one payment with Enter in the
// value box until it has repainted (goal: under 50 ms each). The databases
// run with forced writes on, as on a terminal.

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVenda.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uViewPagamento3.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The real view; instead of a modal loop it shows, paints and runs the
// measurement given (if any).
class TViewMedida : public TfViewPagamento3 {
public:
    // medir may be empty, in which case the view only opens, paints and hides.
    TViewMedida(IControllerPagamento& c, TVenda* v, TDBConnection* conn, std::function<void(TfViewPagamento3&)> medir)
        : TfViewPagamento3(c, v, conn), FMedir(std::move(medir))
    {
    }
    void MostrarModal() override
    {
        resize(820, 560);
        show();
        ProcessEvents();
        // Forces the painting to finish before going on, so that the opening time includes it.
        repaint();
        if (FMedir) FMedir(*this);
        hide();
    }

private:
    std::function<void(TfViewPagamento3&)> FMedir;
};

// One saved sale of 100 items serves all the iterations, so a benchmark must leave it as it found
// it. The fields follow their dependencies: bll points to the connections of db, and venda is made
// by bll.
struct TTerminal {
    TGlobaisFixture globais;
    TTestDatabases db{false, TTestDatabases::wrForced};
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;
    std::unique_ptr<TVenda> venda;

    TTerminal()
    {
        QtApp();
        tbs = SemearRetaguardaDeVenda(db);
        TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, "
                                              "M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Credito', 1, '0', 'x', 1);"
                                              "UPDATE CADCAR SET TECLAPDV = 'D' WHERE CARCOD = 1;");
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(1, 3, Date());
        ValorMaximoVenda = 1e9;
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
        venda = bll->NovaVenda(0);
        for (int i = 0; i < 100; ++i) {
            // The same product is loaded again for each item and added with quantity 1, giving 100
            // separate additions rather than one of quantity 100.
            auto p = bll->BLLProduto().LoadProduto(1);
            bll->AdicionaItem(p, 1, 0, venda.get(), p->ProTab1, "");
        }
        bll->Save(venda.get());
    }
    // The sale goes before the bll that made it, and both before the databases, which are members
    // and are destroyed only after this body.
    ~TTerminal()
    {
        venda.reset();
        bll.reset();
        DMTBs = nullptr;
        tbs.reset();
    }
    // The factory captures medir by value because it is used after this function has returned;
    // each view it creates gets a copy of its own.
    TCriadorViewPagamento Criador(std::function<void(TfViewPagamento3&)> medir)
    {
        return [medir](IControllerPagamento& c, TVenda* v, TDBConnection* conn) {
            return std::make_unique<TViewMedida>(c, v, conn, medir);
        };
    }
};

void BM_AbrirTelaPagamento(benchmark::State& state)
{
    TTerminal t;
    for (auto _ : state) {
        // One iteration covers the controller's whole life: creating the view, painting it, hiding
        // it and destroying both. No payment is taken, so the sale stays the same, and the two
        // null arguments leave out the SAT proxy and the archive.
        TControllerPagamento c(t.venda.get(), nullptr, nullptr, t.bll.get(), 'D', t.Criador(nullptr));
    }
    state.counters["itens"] = double(t.venda->Itens.Count());
}
BENCHMARK(BM_AbrirTelaPagamento)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_UmPagamento(benchmark::State& state)
{
    TTerminal t;
    // The benchmark loop runs inside the view's MostrarModal, while the controller is still being
    // constructed. The clock starts with the loop, so opening the screen is not counted.
    TControllerPagamento c(t.venda.get(), nullptr, nullptr, t.bll.get(), 'D', t.Criador([&](TfViewPagamento3& tela) {
        for (auto _ : state) {
            tela.edtValor->setFocus();
            tela.edtValor->setText("10,00");
            SendKey(tela.edtValor, Qt::Key_Return);
            tela.repaint();
            // Undoing the payment is not timed, but it is needed: without it 30 iterations would
            // pile up 30 payments of 10,00, or 300,00, on the same sale, and later ones would be
            // measured in a different state.
            state.PauseTiming();
            t.bll->CancelarPagamentos(t.venda.get());
            state.ResumeTiming();
        }
    }));
    state.counters["itens"] = double(t.venda->Itens.Count());
}
BENCHMARK(BM_UmPagamento)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
