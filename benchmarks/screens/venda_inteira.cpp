// A whole sale on the real sale and payment screens (offscreen), as a
// cashier makes it all day: three items scanned, "D", Enter and Enter for
// the cash, "Confirma" (the coupon issued on the SAT simulator, the sale
// finished, its XML and PDF archived, the receipt printed on the recording
// printer), back to the free sale screen; on a local database holding 0
// and 100 000 finished sales of earlier sessions, with forced writes on,
// as on a terminal. Anchor: a prepared insert of one row and its commit on
// a database of its own with forced writes on (BM_AncoraInsertCommit).
// Goal: the sale with 100 000 stored sales within 10 % of the sale with
// none (the statements run for every sale read only that sale's rows).
// Beside the time, each run counts what a sale cost the local database in
// all its connections: records read per sale (in all, and per table that
// reads one or more), pages fetched from the engine's cache and pages
// written per sale; the back office's records read per sale too. These do
// not depend on the disk or on what else the machine runs.
//
// Both sizes are made the same way, each repetition on databases of its
// own: the history written without forced writes and put on the disk, then
// forced writes on for the sales measured; today's session is numbered
// after every old one, as on a terminal.
// Forced writes make each commit wait for the disk: run with repetitions,
// pinned, the sizes interleaved, at a quiet moment of the machine:
//   taskset -c 4,5 bench_venda_inteira --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"
#include "platform/uFiles.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sat/uSatPadrao.h"

#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uControllerVenda.h"
#include "screens/sale/uITelasVenda.h"
#include "screens/sale/uViewPagamento3.h"
#include "screens/sale/uViewVenda3.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uAncoraBanco.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/core/uVendasAntigas.h"
#include "tests/support/ui/uQtTestSupport.h"

#include "benchmarks/screens/uTelaVendaMedida.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#ifndef SATSIM_LIBRARY
#define SATSIM_LIBRARY ""
#endif

namespace {

// The payment screen takes what is left in cash and confirms.
class TViewPagamentoDinheiro : public TfViewPagamento3 {
public:
    using TfViewPagamento3::TfViewPagamento3;
    void MostrarModal() override
    {
        resize(820, 560);
        show();
        ProcessEvents();
        edtValor->setFocus();
        edtValor->clear();
        SendKey(edtValor, Qt::Key_Return);
        SendKey(edtValor, Qt::Key_Return);
        SendKey(btnConfirmar, Qt::Key_Return);
        hide();
    }
};

// The payment screen opens on "D"; nothing else does.
class TTelasPagamento : public TTelasNenhuma {
public:
    void Pagamento(TVenda* v, TSatProxy* proxy, TBLLVendaArquivo* arquivos, TBLLVenda* bll, char key) override
    {
        TControllerPagamento c(v, proxy, arquivos, bll, key,
                               [](IControllerPagamento& ctl, TVenda* venda, TDBConnection* conn) {
                                   return std::make_unique<TViewPagamentoDinheiro>(ctl, venda, conn);
                               });
    }
};

// After every old session (SemearVendasAntigas numbers them from 1000 on).
constexpr int kSessao = 100000;

void VenderTresItensEmDinheiro(TfViewVenda3& tela)
{
    for (int i = 0; i < 3; ++i) {
        tela.edtComando->setText("7890000000011");
        SendKey(tela.edtComando, Qt::Key_Return);
    }
    SendKey(tela.edtComando, Qt::Key_D, Qt::NoModifier, "D");
    tela.repaint();
}

void BM_AncoraInsertCommit(benchmark::State& state)
{
    TAncoraBanco ancora(TTestDatabases::wrForced);
    for (auto _ : state) ancora.InsertCommit();
}

void BM_VendaInteira(benchmark::State& state)
{
    if (std::string(SATSIM_LIBRARY).empty()) {
        state.SkipWithError("SAT simulator not built");
        return;
    }
    QtApp();
    TGlobaisFixture globais;
    // The old sales are written without forced writes (they are history,
    // not what is measured), then the databases switch to forced writes,
    // with the history on the disk, before the first sale.
    TTestDatabases db;
    SemearVendasAntigas(db.Local(), int(state.range(0)));
    db.SetWrites(TTestDatabases::wrForced);
    for (TDBConnection* c : {&db.Local(), &db.BackOffice()})
        if (TTestDatabases::Valor(*c, "select MON$FORCED_WRITES from MON$DATABASE").AsInteger() != 1) {
            state.SkipWithError("a database runs without forced writes");
            return;
        }
    TDMConexaoFixture dm;
    dm.WriteIniFor(db);
    CreateDMConexao(false);
    auto tbs = SemearRetaguardaDeVenda(db);
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, "
                                          "M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Credito', 1, '0', 'x', 1);"
                                          "UPDATE CADCAR SET TECLAPDV = 'D' WHERE CARCOD = 1;");
    PrepararTerminalDeVenda();
    AbrirSessaoCaixaTeste(kSessao, 3, Date());
    ValorMaximoVenda = 1e9;
    TTempFolder pasta;
    WriteFileBytes(pasta.File("satsim.ini"), "PastaEstado=.\n");
    setenv("SATSIM_CONFIG", pasta.File("satsim.ini").c_str(), 1);
    sat = std::make_shared<TSatPadrao>(SATSIM_LIBRARY);
    caixaPDV->CODIGO_ATIVACAO_SAT = "12345678";
    emitente->EMPCGC = "61099008000141";
    emitente->EMPIE = "111111111111";
    emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
    caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
    caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    caixaPDV->H4_IMPRIME_NO_FIM = true;
    if (!MenssagensDoSistema) MenssagensDoSistema = std::make_shared<TStringList>();
    impressora = std::make_shared<TImpressoraGravadora>();
    TImpressoraProxyPadrao::SetPausa([](int) {});
    impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
    DMFastReport = std::make_shared<TDMFastReport>(KIVO_PASTA_PROGRAMA);
    SetOperatorDialogs(std::make_shared<TSimParaTudo>());
    TTelasPagamento telas;
    bool vendeu = true;
    std::map<std::string, int64_t> lidasAntes, lidasDepois, retaguardaAntes, retaguardaDepois;
    int64_t gravadasAntes = 0, gravadasDepois = 0, buscadasAntes = 0, buscadasDepois = 0;
    {
        TControllerVenda controller(
            telas,
            [&](IControllerVenda& c) {
                return std::make_unique<TViewMedida>(c, [&](TfViewVenda3& tela) {
                    // A first sale warms the screens, the device and the templates up.
                    VenderTresItensEmDinheiro(tela);
                    lidasAntes = TTestDatabases::LinhasLidasNoBanco(db.Local());
                    retaguardaAntes = TTestDatabases::LinhasLidasNoBanco(db.BackOffice());
                    gravadasAntes = TTestDatabases::PaginasGravadasNoBanco(db.Local());
                    buscadasAntes = TTestDatabases::PaginasBuscadasNoBanco(db.Local());
                    for (auto _ : state) {
                        const auto inicio = std::chrono::steady_clock::now();
                        VenderTresItensEmDinheiro(tela);
                        state.SetIterationTime(
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
                    }
                    lidasDepois = TTestDatabases::LinhasLidasNoBanco(db.Local());
                    retaguardaDepois = TTestDatabases::LinhasLidasNoBanco(db.BackOffice());
                    gravadasDepois = TTestDatabases::PaginasGravadasNoBanco(db.Local());
                    buscadasDepois = TTestDatabases::PaginasBuscadasNoBanco(db.Local());
                });
            },
            &db.Local(), &db.BackOffice());
    }
    const Variant emitidas = TTestDatabases::Valor(
        db.Local(), "select count(*) from VEND where STCOD >= 40 and CTRLABERTURA = " + std::to_string(kSessao));
    vendeu = emitidas.AsInt64() == int64_t(state.iterations()) + 1;
    SetOperatorDialogs(nullptr);
    DMFastReport.reset();
    impressoraProxy.reset();
    impressora.reset();
    TImpressoraProxyPadrao::SetPausa(nullptr);
    sat.reset();
    unsetenv("SATSIM_CONFIG");
    DMTBs = nullptr;
    tbs.reset();
    if (!vendeu) state.SkipWithError("a sale was not issued");
    state.counters["vendas_antigas"] = double(state.range(0));
    const double vendas = double(std::max<int64_t>(state.iterations(), 1));
    auto lidasPorVenda = [&](const std::map<std::string, int64_t>& antes, const std::map<std::string, int64_t>& depois,
                             const char* prefixo) {
        double total = 0;
        for (const auto& [tabela, n] : depois) {
            auto a = antes.find(tabela);
            const double porVenda = double(n - (a == antes.end() ? 0 : a->second)) / vendas;
            total += porVenda;
            if (prefixo && porVenda >= 1) state.counters[prefixo + tabela] = porVenda;
        }
        return total;
    };
    state.counters["lidas_por_venda"] = lidasPorVenda(lidasAntes, lidasDepois, "lidas_");
    state.counters["lidas_retaguarda_por_venda"] = lidasPorVenda(retaguardaAntes, retaguardaDepois, nullptr);
    state.counters["paginas_gravadas_por_venda"] = double(gravadasDepois - gravadasAntes) / vendas;
    state.counters["paginas_buscadas_por_venda"] = double(buscadasDepois - buscadasAntes) / vendas;
}

}  // namespace

BENCHMARK(BM_AncoraInsertCommit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VendaInteira)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
