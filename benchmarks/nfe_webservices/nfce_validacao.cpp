// Validating one signed 5-item NFC-e against the national schema as the
// issuer does it (NotaFiscal.Validar: the note's element, its schema file
// and the certificate facade's libxml2 validation), beside its anchor:
// libxml2 alone reading the same signed text and validating it against the
// same schema, parsed once beforehand. Goal: the note's validation at most
// 1.5 times the anchor. Sign-and-validate of a 20-item note in the list
// (what a send does before the exchange) is given with the anchor of its
// raw parts: libxml2's canonical form of the note, OpenSSL's SHA-1 digest
// and RSA-2048 signature, and the anchor above. Goal: at most 2 times.

#include <benchmark/benchmark.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include "nfe/webservices/ZUZuNFe.h"
#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

namespace {

const std::string& PastaSchemas()
{
    static const std::string pasta = SharedDir() + "/schemas/nfe/PL_010_V1.30";
    return pasta;
}

void Configurar(TZUZuNFe& nfe)
{
    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    TConfiguracoesNFe& conf = nfe.Configuracoes();
    conf.Geral().SetSSLCryptLib(cryWinCrypt);
    conf.Geral().SetSSLXmlSignLib(xsLibXml2);
    conf.Geral().SetModeloDF(moNFCe);
    conf.Geral().SetIdCSC("000001");
    conf.Geral().SetCSC("ABCDEF0123456789");
    conf.Certificados().SetDadosPFX(cert.Pfx);
    conf.Certificados().SetSenha(cert.Senha);
    conf.Arquivos().Salvar = false;
    conf.Arquivos().SetPathSchemas(PastaSchemas());
    nfe.SSL().CarregarCertificado();
}

NotaFiscal& NotaAssinada(TZUZuNFe& nfe, int itens)
{
    TCenarioNFCe cenario = CenarioCorpus("nfce-normal");
    cenario.Itens = itens;
    nfe.NotasFiscais().Clear();
    NotaFiscal& nota = nfe.NotasFiscais().Add();
    PreencherNFCe(nota.NFe(), cenario);
    nfe.NotasFiscais().GerarNFe();
    nfe.NotasFiscais().Assinar();
    return nota;
}

void Silencio(void*, xmlErrorPtr) {}

// libxml2 alone: the schema read once, then each text read and validated.
struct TValidadorCru {
    xmlSchemaPtr schema = nullptr;
    TValidadorCru()
    {
        xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt((PastaSchemas() + "/nfe_v4.00.xsd").c_str());
        schema = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
    }
    ~TValidadorCru() { xmlSchemaFree(schema); }
    bool Validar(const std::string& xml) const
    {
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(v, Silencio, nullptr);
        const bool ok = doc && xmlSchemaValidateDoc(v, doc) == 0;
        xmlSchemaFreeValidCtxt(v);
        xmlFreeDoc(doc);
        return ok;
    }
};

void BM_NotaFiscalValidar5Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    NotaFiscal& nota = NotaAssinada(nfe, 5);
    for (auto _ : state) nota.Validar();
}

void BM_AncoraLibXml2Validar5Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    const std::string xml = NotaAssinada(nfe, 5).XMLAssinado();
    TValidadorCru cru;
    if (!cru.Validar(xml)) state.SkipWithError("the note is not valid");
    for (auto _ : state) benchmark::DoNotOptimize(cru.Validar(xml));
}

void BM_NotasFiscaisAssinarValidar20Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    NotaAssinada(nfe, 20);
    for (auto _ : state) {
        nfe.NotasFiscais().Assinar();
        nfe.NotasFiscais().Validar();
    }
}

// The raw parts of signing and validating the same 20-item note: libxml2's
// canonical form of the whole document, its SHA-1 digest, an RSA-2048
// signature of a SignedInfo's size with the company key (OpenSSL), and the
// validation anchor.
void BM_AncoraAssinarValidar20Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    const std::string xml = NotaAssinada(nfe, 20).XMLAssinado();
    TValidadorCru cru;

    const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
    const unsigned char* der = reinterpret_cast<const unsigned char*>(cert.Pfx.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &der, long(cert.Pfx.size()));
    EVP_PKEY* chave = nullptr;
    X509* x509 = nullptr;
    if (!p12 || !PKCS12_parse(p12, cert.Senha.c_str(), &chave, &x509, nullptr)) {
        state.SkipWithError("the company key does not load");
        return;
    }
    PKCS12_free(p12);
    const std::string signedInfo(600, 'x');
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlChar* c14n = nullptr;
        const int n = xmlC14NDocDumpMemory(doc, nullptr, 0, nullptr, 0, &c14n);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        EVP_Digest(c14n, size_t(n), digest, &tamanho, EVP_sha1(), nullptr);
        xmlFree(c14n);
        xmlFreeDoc(doc);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char assinatura[512];
        size_t tam = sizeof assinatura;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
        EVP_DigestSign(ctx, assinatura, &tam, reinterpret_cast<const unsigned char*>(signedInfo.data()),
                       signedInfo.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(cru.Validar(xml));
    }
    EVP_PKEY_free(chave);
    X509_free(x509);
}

}  // namespace

BENCHMARK(BM_AncoraLibXml2Validar5Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotaFiscalValidar5Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AncoraAssinarValidar20Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotasFiscaisAssinarValidar20Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
