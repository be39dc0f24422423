// One NFC-e of 20 items through the whole send: generation, signature,
// schema validation, the HTTPS exchange with the company certificate and
// the reading of the reply into the authorised document, against the
// tax-authority simulator on loopback (its own schema and signature checks
// included). The TLS connection is made anew for every note, as the
// program does.
//
// Each run starts a simulator holding the argument's number of notes of an
// earlier day (0, or 2000 as after a few busy days of a demo terminal),
// sends 3 notes to warm up, then times 100 notes: a fixed count, so that the
// figure does not depend on how long the run is (the simulator holds more
// notes the longer it runs).
//
// Goals: at most half of what the build of commit 4b5a4f7 (2026-12-17)
// takes for the same 100 notes from a fresh simulator, measured side by side
// in one window; the same figure (±10 %) with 0 and 2000 notes held.

#include "platform/uFiles.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfews/uSefazDeTeste.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

constexpr int kAquecimento = 3;
constexpr int kNotas = 100;

void Configurar(TZUZuNFe& nfe, TSefazDeTeste& sefaz) { sefaz.ConfigurarNFe(nfe, moNFCe, 10000); }

// A data folder whose state holds AQuantas authorised notes of another
// series, each with the signed text of a real 20-item note, and the issuer's
// distribution of each, as the simulator keeps them.
void SemearNotas(const std::string& APasta, int AQuantas, const TCenarioNFCe& ACenario)
{
    // A simulator of its own only lends the settings with the company
    // certificate that signs the note.
    TSefazDeTeste sefaz;
    TZUZuNFe nfe;
    Configurar(nfe, sefaz);
    NotaFiscal& n = nfe.NotasFiscais().Add();
    PreencherNFCe(n.NFe(), ACenario);
    nfe.NotasFiscais().Assinar();
    std::string xml = n.XMLAssinado();
    if (xml.rfind("<?xml", 0) == 0) xml.erase(0, xml.find("?>") + 2);

    nlohmann::json notas = nlohmann::json::object(), emitente = nlohmann::json::array();
    for (int i = 1; i <= AQuantas; ++i) {
        char chave[64];
        std::snprintf(chave, sizeof chave, "3525121122233300018165900%09d1%08d0", i, 30000000 + i);
        const std::string nProt = "13525" + std::string(10 - std::to_string(i).size(), '0') + std::to_string(i);
        notas[chave] = {{"nProt", nProt},
                        {"dhRecbto", "2025-12-10T10:00:05-03:00"},
                        {"digVal", "abc="},
                        {"tpAmb", "2"},
                        {"cStat", "100"},
                        {"xMotivo", "Autorizado o uso da NF-e"},
                        {"eventos", nlohmann::json::array()},
                        {"xml", xml}};
        emitente.push_back({{"schema", "procNFe_v4.00.xsd"},
                            {"chave", chave},
                            {"xml", "<nfeProc versao=\"4.00\">" + xml + "<protNFe/></nfeProc>"}});
    }
    const nlohmann::json estado = {{"sequencia", AQuantas},
                                   {"notas", notas},
                                   {"lotes", nlohmann::json::object()},
                                   {"inutilizacoes", nlohmann::json::array()},
                                   {"distribuicao", {{"11222333000181", emitente}}}};
    ForceDirectories(APasta);
    WriteFileBytes(APasta + "/estado.json", estado.dump(1));
}

void BM_NFCeEnvioSimulador(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TCenarioNFCe cenario = CenarioCorpus("nfce-homologacao-ibscbs");
    cenario.Itens = 20;
    TTempFolder pasta;
    if (state.range(0) > 0) SemearNotas(pasta.File("sefaz"), int(state.range(0)), cenario);
    TSefazDeTeste sefaz(pasta.File("sefaz"));
    TZUZuNFe nfe;
    Configurar(nfe, sefaz);

    int numero = 0;
    auto enviar = [&](benchmark::State* medido) {
        if (medido) medido->PauseTiming();
        nfe.NotasFiscais().Clear();
        NotaFiscal& n = nfe.NotasFiscais().Add();
        PreencherNFCe(n.NFe(), cenario);
        ++numero;
        n.NFe().Ide.nNF = numero;
        n.NFe().Ide.cNF = 20000000 + numero;
        if (medido) medido->ResumeTiming();
        nfe.Enviar(numero, false, true);
        benchmark::DoNotOptimize(n.XMLOriginal().data());
        return n.NFe().procNFe.cStat == 100;
    };
    for (int i = 0; i < kAquecimento; ++i)
        if (!enviar(nullptr)) state.SkipWithError("note not authorised");
    for (auto _ : state)
        if (!enviar(&state)) state.SkipWithError("note not authorised");
}

}  // namespace

BENCHMARK(BM_NFCeEnvioSimulador)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(kNotas);
BENCHMARK_MAIN();
