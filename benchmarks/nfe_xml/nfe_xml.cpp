// Writing an NFC-e from its tree to its text: the generation the note runs
// when it builds, signs and saves a note (key, every group, supplement,
// signature, serialisation). Goals: 5 items under 0.3 ms, 100 items under
// 5 ms.

#include "tests/support/nfe/uNFeCorpus.h"

#include <benchmark/benchmark.h>

namespace {

void BM_NFCeDaArvoreAoTexto(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TCenarioNFCe cenario = CenarioCorpus("nfce-normal");
    cenario.Itens = int(state.range(0));
    cenario.Pagamentos.clear();
    TNFe nfe;
    auto writer = CriarWriterNFCe(nfe);
    GerarNFCeAssinada(nfe, *writer, cenario);
    size_t bytes = 0;
    for (auto _ : state) {
        writer->GerarXml();
        const std::string xml = writer->Document().Xml();
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.counters["bytes"] = double(bytes);
}

BENCHMARK(BM_NFCeDaArvoreAoTexto)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
