// One NFC-e of 20 items through the whole send: generation, signature,
// schema validation, the HTTPS exchange with the company certificate and
// the reading of the reply into the authorised document, against the
// tax-authority simulator on loopback (its own schema and signature checks
// included). The TLS connection is made anew for every note, as the
// program does. Goal: under 100 ms warm.

#include <benchmark/benchmark.h>

#include "nfe/webservices/ZUZuNFe.h"
#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfews/uSefazDeTeste.h"

namespace {

void BM_NFCeEnvioSimulador(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TSefazDeTeste sefaz;
    TZUZuNFe nfe;
    sefaz.Configurar(nfe, 10000);
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().SetModeloDF(moNFCe);
    c.Geral().SetVersaoDF(ve400);
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    c.Geral().Salvar = false;
    c.WebServices().SetUF("SP");
    c.WebServices().SetAmbiente(taHomologacao);
    c.Arquivos().SetPathSchemas(SharedDir() + "/schemas/nfe/PL_010_V1.30");
    c.Arquivos().Salvar = false;

    TCenarioNFCe cenario = CenarioCorpus("nfce-homologacao-ibscbs");
    cenario.Itens = 20;
    int numero = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nfe.NotasFiscais().Clear();
        NotaFiscal& n = nfe.NotasFiscais().Add();
        PreencherNFCe(n.NFe(), cenario);
        ++numero;
        n.NFe().Ide.nNF = numero;
        n.NFe().Ide.cNF = 20000000 + numero;
        state.ResumeTiming();
        nfe.Enviar(numero, false, true);
        if (n.NFe().procNFe.cStat != 100) state.SkipWithError("note not authorised");
        benchmark::DoNotOptimize(n.XMLOriginal().data());
    }
}

}  // namespace

BENCHMARK(BM_NFCeEnvioSimulador)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK_MAIN();
