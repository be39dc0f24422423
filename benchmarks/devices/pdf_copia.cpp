// The PDF copy the fiscal archive keeps of each sale: a 20-item CF-e
// written by the report module with the installed extract template, its
// barcode and QR code, read back and removed (goal: under 100 ms once warm).

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "sat/uCFe.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

// Built before any Qt header is seen: its "emit" keyword would eat the
// issuer group.
std::unique_ptr<TCFe> CFeDe20Itens()
{
    auto cfe = std::make_unique<TCFe>();
    CFe::TInfCFE& inf = *cfe->infCFe;
    inf.Id = "CFe35160861099008000141599000040190034121234567";
    inf.ide->cMod = "59";
    inf.ide->nserieSAT = "900004019";
    inf.ide->nCFe = 3412;
    inf.ide->dEmi = EncodeDate(2016, 8, 1);
    inf.ide->hEmi = EncodeTime(13, 53, 23, 0);
    inf.ide->assinaturaQRCODE = std::string(344, 'A');
    inf.emit->xFant = "MERCADO BOM PREÇO";
    inf.emit->xNome = "BOM PRECO COMERCIO DE ALIMENTOS LTDA";
    inf.emit->CNPJ = "61099008000141";
    inf.emit->IE = "111111111111";
    inf.dest->CPF = "12345678909";
    double total = 0;
    for (int i = 1; i <= 20; ++i) {
        CFe::TDet* d = inf.det.Add();
        d->nItem = i;
        d->prod->cProd = "789100000" + IntToStr(1000 + i);
        d->prod->xProd = "PRODUTO DE TESTE NUMERO " + IntToStr(i);
        d->prod->qCom = 1.5;
        d->prod->uCom = "KG";
        d->prod->vUnCom = 3.99;
        d->prod->vProd = 5.99;
        if (i % 5 == 0) d->prod->vDesc = 0.5;
        d->imposto->vItem12741 = 0.8;
        total += 5.99;
    }
    inf.total->ICMSTot = std::make_unique<CFe::TICMSTot>();
    inf.total->ICMSTot->vProd = total;
    inf.total->vCFe = total;
    inf.total->vCFeLei12741 = 16;
    CFe::TMP* mp = inf.pgto->MP.Add();
    mp->cMP = "01";
    mp->vMP = 150;
    inf.pgto->vTroco = 150 - total;
    inf.infAdic->infCpl = "Caixa 003 Venda 17";
    return cfe;
}

}  // namespace

#include "platform/uFiles.h"

#include "devices/printing/uDMFastReport.h"

#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

namespace {

void BM_CopiaPDFCFe20Itens(benchmark::State& state)
{
    QtApp();
    TTempFolder programa;
    SetProgramFolder(programa.Path());
    auto cfe = CFeDe20Itens();
    TDMFastReport modulo(KIVO_PASTA_PROGRAMA);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string pdf = modulo.GerarPDF(*cfe, "");
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = double(bytes);
    SetProgramFolder("");
}
BENCHMARK(BM_CopiaPDFCFe20Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
