// Enter on a scanned code in the real sale screen (offscreen) until the
// screen has repainted the coupon, on a sale already holding 0, 100 and 500
// items (goal: under 15 ms at 500).

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

#include "../../tests/sale/uBLLVendaTestTerminal.h"
#include "uControllerVenda.h"
#include "uDMConexao.h"
#include "uDMConexaoFixture.h"
#include "uDialogs.h"
#include "uGlobaisFixture.h"
#include "uITelasVenda.h"
#include "uModelConfiguracao.h"
#include "uQtTestSupport.h"
#include "uSatNulo.h"
#include "uTestDatabases.h"
#include "uVariaveisGlobais.h"
#include "uViewVenda3.h"

namespace {

// Every question answered Yes.
class TSim : public IOperatorDialogs {
public:
    TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn) override
    {
        return mrYes;
    }
};

class TTelasNenhuma : public ITelasVenda {
public:
    void CancelarItem(TVenda*) override {}
    void DescontoNoItem(TVenda*, TBLLVenda*) override {}
    bool IdentificarConsumidor(std::string&, std::string&) override { return false; }
    void EnderecoEntrega(TVenda*) override {}
    void ConsultaPreco() override {}
    int Pesquisar(TBuscaRapida&) override { return 0; }
    std::unique_ptr<TUsuario> Supervisor() override { return nullptr; }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    void Pagamento(TVenda*, TSatProxy*, TBLLVendaArquivo*, TBLLVenda*, char) override {}
    void VendasPendentes(IControllerVenda&) override {}
    void VendasEfetuadas() override {}
    void CancelamentoVenda(int, bool, TSatProxy*) override {}
    bool ImportarVendaRapida(std::unique_ptr<TVenda>&, int, TBLLVenda*) override { return false; }
    void ImportarPedido(std::unique_ptr<TVenda>&) override {}
    void ImportarPedidos(std::unique_ptr<TVenda>&, TBLLVenda*) override {}
};

// The real view; instead of a modal loop it runs the measurement.
class TViewMedida : public TfViewVenda3 {
public:
    TViewMedida(IControllerVenda& c, std::function<void(TfViewVenda3&)> medir) : TfViewVenda3(c), FMedir(medir) {}
    void MostrarModal() override
    {
        resize(1280, 720);
        show();
        ProcessEvents();
        FMedir(*this);
        hide();
    }

private:
    std::function<void(TfViewVenda3&)> FMedir;
};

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
    TTestDatabases db;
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
    SetOperatorDialogs(std::make_shared<TSim>());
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
BENCHMARK(BM_EnterNoCodigo)->Arg(0)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
