// The PDF of an NFC-e receipt of 30 items, as the report module writes the
// archive's copy: the note loaded into the NF-e component, the receipt
// component's tables filled and the installed template prepared, its QR
// code painted, written to a file (goal: under 100 ms once warm).

#include "platform/uFiles.h"

#include "nfce/report/ZUZuNFeDANFCEFR.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/ui/uQtTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PDFCupomNFCe30Itens(benchmark::State& state)
{
    QtApp();
    TTempFolder programa;
    for (const char* m : {"DANFeNFCe5_00.fr3", "EventosNFCe.fr3", "INUTILIZACAONFCE.fr3"})
        WriteFileBytes(programa.File(m), ReadFileBytes(std::string(KIVO_PASTA_PROGRAMA) + m));
    SetProgramFolder(programa.Path());

    TCenarioNFCe cenario = CenarioCorpus("nfce-autorizada");
    cenario.Itens = 30;
    cenario.Pagamentos = {{1, Currency(500)}};
    TNFe n;
    auto writer = CriarWriterNFCe(n);
    const std::string xml = GerarNFCeAssinada(n, *writer, cenario);

    TZUZuNFe nfe;
    auto danfe = CriarZUZuNFeDANFCEFR();
    danfe->SetZUZuNFe(&nfe);
    nfe.NotasFiscais().LoadFromString(xml, false);
    danfe->SetPathPDF(programa.Path());
    danfe->SetNomeDocumento("cupom.pdf");
    size_t bytes = 0;
    for (auto _ : state) {
        nfe.NotasFiscais().ImprimirPDF();
        bytes = ReadFileBytes(danfe->ArquivoPDF()).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    danfe.reset();
    SetProgramFolder("");
}
BENCHMARK(BM_PDFCupomNFCe30Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
