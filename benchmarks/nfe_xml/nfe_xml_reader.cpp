// Reading an authorised NFC-e back into its tree, as the note list does for
// every stored or returned document: parse, every group, the protocol and
// the signature. Goal: 100 items under 5 ms.

#include "nfe/xml/ZUZuNFe.XmlReader.h"

#include "tests/support/nfe/uNFeCorpus.h"

#include <benchmark/benchmark.h>

namespace {

void BM_NFeProcDoTextoAArvore(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TCenarioNFCe cenario = CenarioCorpus("nfce-autorizada");
    cenario.Itens = int(state.range(0));
    cenario.Pagamentos.clear();
    TNFe original;
    auto writer = CriarWriterNFCe(original);
    const std::string xml = GerarNFCeAssinada(original, *writer, cenario);
    for (auto _ : state) {
        TNFe nfe;
        TNFeXmlReader reader(&nfe);
        reader.Arquivo = xml;
        reader.LerXml();
        benchmark::DoNotOptimize(nfe.Det.Count());
    }
    state.counters["bytes"] = double(xml.size());
}

BENCHMARK(BM_NFeProcDoTextoAArvore)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
