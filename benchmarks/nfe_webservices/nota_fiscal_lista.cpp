// A 20-item NFC-e through the note list the way the issuer runs it: Add,
// fill, GerarNFe and Assinar with the QR code and consultation address
// (which generates again). Files are not written. Goal: under 2 ms.

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"

#include <benchmark/benchmark.h>

namespace {

void BM_NotaFiscalAddGerarAssinar(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    TZUZuNFe nfe;
    TConfiguracoesNFe& conf = nfe.Configuracoes();
    conf.Geral().SetSSLCryptLib(cryWinCrypt);
    conf.Geral().SetSSLXmlSignLib(xsLibXml2);
    conf.Geral().SetModeloDF(moNFCe);
    conf.Geral().SetIdCSC("000001");
    conf.Geral().SetCSC("ABCDEF0123456789");
    conf.Certificados().SetDadosPFX(cert.Pfx);
    conf.Certificados().SetSenha(cert.Senha);
    conf.Arquivos().Salvar = false;
    nfe.SSL().CarregarCertificado();

    TCenarioNFCe cenario = CenarioCorpus("nfce-normal");
    cenario.Itens = 20;
    size_t bytes = 0;
    for (auto _ : state) {
        nfe.NotasFiscais().Clear();
        NotaFiscal& nota = nfe.NotasFiscais().Add();
        PreencherNFCe(nota.NFe(), cenario);
        nfe.NotasFiscais().GerarNFe();
        nfe.NotasFiscais().Assinar();
        bytes = nota.XMLAssinado().size();
        benchmark::DoNotOptimize(nota.NFe().infNFeSupl.qrCode.data());
    }
    state.counters["bytes"] = double(bytes);
}

BENCHMARK(BM_NotaFiscalAddGerarAssinar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
