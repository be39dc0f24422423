// "Confirma" on the real payment screen (offscreen) for a 20-item sale paid
// in cash, until the screen has closed: the coupon issued on the SAT
// simulator, the sale finished, its XML and PDF archived, the receipt
// printed on the recording printer (goal: under 500 ms). The databases run
// with forced writes on, as on a terminal.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVenda.h"

#include "sat/uSatPadrao.h"
#include "sat/uSatProxy.h"

#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uViewPagamento3.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>

#ifndef SATSIM_LIBRARY
#define SATSIM_LIBRARY ""
#endif

namespace {

// The real view; instead of a modal loop it shows, paints, takes the cash
// and measures "Confirma" until the screen has closed.
class TViewMedida : public TfViewPagamento3 {
public:
    // The two references point at locals of the benchmark loop, so the results outlive the view,
    // which the controller owns. Both variables must stay alive until MostrarModal has returned.
    TViewMedida(IControllerPagamento& c, TVenda* v, TDBConnection* conn, double& segundos, bool& fechou)
        : TfViewPagamento3(c, v, conn), FSegundos(segundos), FFechou(fechou)
    {
    }
    void MostrarModal() override
    {
        resize(820, 560);
        show();
        ProcessEvents();
        // Enter proposes what is left, Enter takes it in cash.
        edtValor->setFocus();
        edtValor->clear();
        SendKey(edtValor, Qt::Key_Return);
        SendKey(edtValor, Qt::Key_Return);
        // Paints the accepted payment before the clock starts; otherwise that painting could be
        // charged to "Confirma".
        repaint();
        const auto inicio = std::chrono::steady_clock::now();
        SendKey(btnConfirmar, Qt::Key_Return);
        // Must be read before the hide() below, which would make every run look closed. It also
        // relies on the key being handled entirely inside SendKey: a screen that closed later
        // would count as still open.
        FFechou = !isVisible();
        FSegundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        hide();
    }

private:
    double& FSegundos;
    bool& FFechou;
};

// Everything one terminal needs, built once and shared by all the iterations. Members are
// destroyed in reverse order after the destructor body has run, so db, declared before bll, is
// still there when bll, which holds pointers to its connections, goes away.
struct TTerminal {
    TGlobaisFixture globais;
    TTestDatabases db{false, TTestDatabases::wrForced};
    TDMConexaoFixture dm;
    TTempFolder pasta;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;
    std::unique_ptr<TSatProxy> proxy;
    // Shared with the global impressora: resetting the global in the destructor leaves this
    // reference holding the recorder until the struct itself goes.
    std::shared_ptr<TImpressoraGravadora> gravadora = std::make_shared<TImpressoraGravadora>();

    TTerminal()
    {
        QtApp();
        tbs = SemearRetaguardaDeVenda(db);
        // The 'D' given to CARCOD 1 is the same key the benchmark hands to the payment controller.
        TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, "
                                              "M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Credito', 1, '0', 'x', 1);"
                                              "UPDATE CADCAR SET TECLAPDV = 'D' WHERE CARCOD = 1;");
        PrepararTerminalDeVenda();
        AbrirSessaoCaixaTeste(1, 3, Date());
        // The ini naming these databases is written before the connection module is created, so
        // that the module works on the same data as bll.
        dm.WriteIniFor(db);
        CreateDMConexao(false);
        WriteFileBytes(pasta.File("satsim.ini"), "PastaEstado=.\n");
        // Set before TSatPadrao is created, so that the simulator finds its configuration from the
        // start. setenv copies the text, so the temporary string may die after the call, and the
        // final 1 replaces a value already in the environment.
        setenv("SATSIM_CONFIG", pasta.File("satsim.ini").c_str(), 1);
        sat = std::make_shared<TSatPadrao>(SATSIM_LIBRARY);
        caixaPDV->CODIGO_ATIVACAO_SAT = "12345678";
        // The issuer and the software house the coupon names.
        emitente->EMPCGC = "61099008000141";
        emitente->EMPIE = "111111111111";
        emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
        caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
        caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
        if (!MenssagensDoSistema) MenssagensDoSistema = std::make_shared<TStringList>();
        caixaPDV->H4_IMPRIME_NO_FIM = true;
        impressora = gravadora;
        // Replaces the pause of the printer proxy with one that returns at once, so that no
        // waiting enters the measured time. The destructor takes it back with nullptr.
        TImpressoraProxyPadrao::SetPausa([](int) {});
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        DMFastReport = std::make_shared<TDMFastReport>(KIVO_PASTA_PROGRAMA);
        ValorMaximoVenda = 1e9;
        bll = std::make_unique<TBLLVenda>(&db.Local(), &db.BackOffice());
        // Keeps a raw pointer to bll, so it is created after it and destroyed before it.
        proxy = std::make_unique<TSatProxy>(bll.get());
        status_sat = std::make_shared<TStatusSat>(proxy->GetStatus());
    }
    // Takes things down against the order of their dependencies: the proxy before the bll it
    // points to, the globals before the fixtures they were set up on, and DMTBs cleared before tbs
    // is destroyed, so that the global is not left pointing at a dead object.
    ~TTerminal()
    {
        proxy.reset();
        bll.reset();
        DMFastReport.reset();
        impressoraProxy.reset();
        impressora.reset();
        TImpressoraProxyPadrao::SetPausa(nullptr);
        sat.reset();
        unsetenv("SATSIM_CONFIG");
        DMTBs = nullptr;
        tbs.reset();
    }
    std::unique_ptr<TVenda> Venda()
    {
        std::unique_ptr<TVenda> venda = bll->NovaVenda(0);
        for (int i = 0; i < 20; ++i) {
            // Every third item is product 2: i = 0 and 1 load product 1, i = 2 loads product 2,
            // and so on. Over 20 items that makes 14 of product 1 and 6 of product 2.
            auto p = bll->BLLProduto().LoadProduto(i % 3 == 2 ? 2 : 1);
            bll->AdicionaItem(p, 1, 0, venda.get(), p->ProTab1, "");
        }
        bll->Save(venda.get());
        return venda;
    }
};

void BM_ConfirmaAteFechar(benchmark::State& state)
{
    if (std::string(SATSIM_LIBRARY).empty()) {
        state.SkipWithError("SAT simulator not built");
        return;
    }
    TTerminal t;
    for (auto _ : state) {
        state.PauseTiming();
        // Confirming finishes a sale, so each iteration needs a new one.
        std::unique_ptr<TVenda> venda = t.Venda();
        state.ResumeTiming();
        double segundos = 0;
        bool fechou = false;
        // Constructing the controller runs the whole screen: it creates the view through this
        // factory, and segundos and fechou are already filled in on the next line.
        TControllerPagamento c(venda.get(), t.proxy.get(), &t.bll->BLLVendaArquivos(), t.bll.get(), 'D',
                               [&](IControllerPagamento& ctl, TVenda* v, TDBConnection* conn) {
                                   return std::make_unique<TViewMedida>(ctl, v, conn, segundos, fechou);
                               });
        // A closed screen alone does not prove a coupon, so the sale must also have reached at
        // least Emitida. One failure ends the benchmark with an error, as its time would not be
        // that of a complete confirmation.
        if (!fechou || venda->STCOD < StatusVenda::Emitida) {
            state.SkipWithError("the sale was not issued");
            return;
        }
        state.SetIterationTime(segundos);
    }
    state.counters["itens"] = 20;
}
// UseManualTime makes the reported time the one passed to SetIterationTime, so opening the screen
// and typing the payment stay out of it.
BENCHMARK(BM_ConfirmaAteFechar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
