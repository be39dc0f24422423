// Writing, signing and serialising a 5-item NFC-e from its tree: the
// generation, the enveloped signature (canonical form, SHA-1 digest,
// RSA-2048 with the company certificate) and the signed text. Goal: under
// 1 ms; the RSA signature alone is about a third of it.

#include "nfe/webservices/ZUZuDFeSSL.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"

#include <benchmark/benchmark.h>

namespace {

void BM_NFCeEscritaAssinada(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryWinCrypt);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetDadosPFX(cert.Pfx);
    ssl.SetSenha(cert.Senha);
    ssl.CarregarCertificado();

    TCenarioNFCe cenario = CenarioCorpus("nfce-normal");
    cenario.Itens = 5;
    TNFe nfe;
    auto writer = CriarWriterNFCe(nfe);
    PreencherNFCe(nfe, cenario);
    size_t bytes = 0;
    for (auto _ : state) {
        writer->GerarXml();
        const std::string assinado = ssl.Assinar(writer->Document().Xml(), "NFe", "infNFe");
        bytes = assinado.size();
        benchmark::DoNotOptimize(assinado.data());
    }
    state.counters["bytes"] = double(bytes);
}

void BM_AssinaturaRSA2048(benchmark::State& state)
{
    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryWinCrypt);
    ssl.SetDadosPFX(cert.Pfx);
    ssl.SetSenha(cert.Senha);
    ssl.CarregarCertificado();
    const std::string signedInfo(600, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(ssl.CalcHash(signedInfo, dgstSHA1, outBase64, true));
}

BENCHMARK(BM_NFCeEscritaAssinada)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssinaturaRSA2048)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
