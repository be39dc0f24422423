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

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"
#include "tests/support/core/uAncoraBanco.h"
#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uControllerVenda.h"
#include "persistence/uDMConexao.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "screens/sale/uITelasVenda.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/ui/uQtTestSupport.h"
#include "sat/uSatPadrao.h"
#include "benchmarks/screens/uTelaVendaMedida.h"
#include "tests/support/core/uTestDatabases.h"
#include "shell/uVariaveisGlobais.h"
#include "tests/support/core/uVendasAntigas.h"
#include "screens/sale/uViewPagamento3.h"
#include "screens/sale/uViewVenda3.h"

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
    TTestDatabases db(false, TTestDatabases::wrForced);
    SemearVendasAntigas(db.Local(), int(state.range(0)));
    TDMConexaoFixture dm;
    dm.WriteIniFor(db);
    CreateDMConexao(false);
    auto tbs = SemearRetaguardaDeVenda(db);
    TTestDatabases::Exec(db.BackOffice(), "INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, "
                                          "M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Credito', 1, '0', 'x', 1);"
                                          "UPDATE CADCAR SET TECLAPDV = 'D' WHERE CARCOD = 1;");
    PrepararTerminalDeVenda();
    AbrirSessaoCaixaTeste(1, 3, Date());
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
    {
        TControllerVenda controller(
            telas,
            [&](IControllerVenda& c) {
                return std::make_unique<TViewMedida>(c, [&](TfViewVenda3& tela) {
                    // A first sale warms the screens, the device and the templates up.
                    VenderTresItensEmDinheiro(tela);
                    for (auto _ : state) {
                        const auto inicio = std::chrono::steady_clock::now();
                        VenderTresItensEmDinheiro(tela);
                        state.SetIterationTime(
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
                    }
                });
            },
            &db.Local(), &db.BackOffice());
    }
    const Variant emitidas = TTestDatabases::Valor(
        db.Local(), "select count(*) from VEND where STCOD >= 40 and CTRLABERTURA = 1");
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
}

}  // namespace

BENCHMARK(BM_AncoraInsertCommit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VendaInteira)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
