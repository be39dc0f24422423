// Validating one signed 5-item NFC-e against the national schema as the
// issuer does it (NotaFiscal.Validar: the note's element, its schema file
// and the certificate facade's libxml2 validation), beside its anchor:
// libxml2 alone reading the same signed text and validating it against the
// same schema, parsed once beforehand. Goal: the note's validation at most
// 1.5 times the anchor.
//
// Sign-and-validate of a 20-item note in the list (what a send does before
// the exchange): every round changes the note's additional information (a
// field inside infNFe, which the signature covers), so every round writes
// and signs the note anew; a round that kept the signature stops the
// benchmark with an error. It is given with the anchor of its raw parts
// (libxml2's canonical form of the note, OpenSSL's SHA-1 digest and
// RSA-2048 signature, and the validation anchor above; goal: at most 2
// times), with one RSA-2048 signature alone (a signing round costs at least
// that), and with libxmlsec1 writing and signing the same note (our writer's
// text with the signature template, signed by libxmlsec1 and written out;
// skipped when the benchmarks are built without libxmlsec1). The signing
// alone is given too, beside the same libxmlsec1 anchor.
//
// An unchanged note signed again keeps its signature: the round of an
// unchanged note measures that on purpose, in the case named so
// (AssinaturaMantida).

#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#ifdef KIVO_COM_XMLSEC
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#endif

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeUtil.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <string>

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

// Changes what the signature covers: the note must be signed again.
void Alterar(NotaFiscal& nota, int64_t& rodada) { nota.NFe().InfAdic.infCpl = "RODADA " + std::to_string(++rodada); }

void BM_NotasFiscaisAssinarValidar20Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    NotaFiscal& nota = NotaAssinada(nfe, 20);
    int64_t rodada = 0;
    std::string digest = nota.NFe().signature.DigestValue;
    for (auto _ : state) {
        Alterar(nota, rodada);
        nfe.NotasFiscais().Assinar();
        nfe.NotasFiscais().Validar();
        if (nota.NFe().signature.DigestValue == digest) {
            state.SkipWithError("a round kept the signature");
            break;
        }
        digest = nota.NFe().signature.DigestValue;
    }
}

void BM_NotasFiscaisAssinar20Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    NotaFiscal& nota = NotaAssinada(nfe, 20);
    int64_t rodada = 0;
    std::string digest = nota.NFe().signature.DigestValue;
    for (auto _ : state) {
        Alterar(nota, rodada);
        nfe.NotasFiscais().Assinar();
        if (nota.NFe().signature.DigestValue == digest) {
            state.SkipWithError("a round kept the signature");
            break;
        }
        digest = nota.NFe().signature.DigestValue;
    }
}

// The note unchanged since its signing: its signature is kept, and the
// round is the check that tells so plus the validation.
void BM_NotasFiscaisAssinaturaMantidaValidar20Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    NotaFiscal& nota = NotaAssinada(nfe, 20);
    const std::string digest = nota.NFe().signature.DigestValue;
    for (auto _ : state) {
        nfe.NotasFiscais().Assinar();
        nfe.NotasFiscais().Validar();
    }
    if (nota.NFe().signature.DigestValue != digest) state.SkipWithError("the kept signature was replaced");
}

struct TChaveEmpresa {
    EVP_PKEY* chave = nullptr;
    X509* x509 = nullptr;
    TChaveEmpresa()
    {
        const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
        const unsigned char* der = reinterpret_cast<const unsigned char*>(cert.Pfx.data());
        PKCS12* p12 = d2i_PKCS12(nullptr, &der, long(cert.Pfx.size()));
        if (p12 && !PKCS12_parse(p12, cert.Senha.c_str(), &chave, &x509, nullptr)) chave = nullptr;
        PKCS12_free(p12);
    }
    ~TChaveEmpresa()
    {
        EVP_PKEY_free(chave);
        X509_free(x509);
    }
    TChaveEmpresa(const TChaveEmpresa&) = delete;
    TChaveEmpresa& operator=(const TChaveEmpresa&) = delete;

    // An RSA signature with SHA-1 of a text of a SignedInfo's size.
    void Assinar(const std::string& texto) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char assinatura[512];
        size_t tam = sizeof assinatura;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
        EVP_DigestSign(ctx, assinatura, &tam, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(assinatura);
    }
};

void BM_AncoraAssinaturaRSA2048(benchmark::State& state)
{
    TChaveEmpresa chave;
    if (!chave.chave) {
        state.SkipWithError("the company key does not load");
        return;
    }
    const std::string signedInfo(600, 'x');
    for (auto _ : state) chave.Assinar(signedInfo);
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
    TChaveEmpresa chave;
    if (!chave.chave) {
        state.SkipWithError("the company key does not load");
        return;
    }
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
        chave.Assinar(signedInfo);
        benchmark::DoNotOptimize(cru.Validar(xml));
    }
}

#ifdef KIVO_COM_XMLSEC
// libxmlsec1 with its OpenSSL engine, the company key loaded once.
struct TXmlSec {
    xmlSecKeyPtr chave = nullptr;
    bool iniciado = false;
    TXmlSec()
    {
        iniciado = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
        if (!iniciado) return;
        const TCertificadoTeste& cert = TPKITeste::Instancia().Empresa();
        chave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(cert.Pfx.data()),
                                             static_cast<xmlSecSize>(cert.Pfx.size()), xmlSecKeyDataFormatPkcs12,
                                             cert.Senha.c_str(), nullptr, nullptr);
    }
    ~TXmlSec()
    {
        if (chave) xmlSecKeyDestroy(chave);
        if (!iniciado) return;
        xmlSecCryptoShutdown();
        xmlSecCryptoAppShutdown();
        xmlSecShutdown();
    }
    TXmlSec(const TXmlSec&) = delete;
    TXmlSec& operator=(const TXmlSec&) = delete;

    // The text with its signature template signed and written out; empty
    // when libxmlsec1 refuses it.
    std::string Assinar(const std::string& xml) const
    {
        std::string r;
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
        xmlNodePtr inf =
            raiz ? xmlSecFindNode(raiz, BAD_CAST "infNFe", BAD_CAST "http://www.portalfiscal.inf.br/nfe") : nullptr;
        xmlNodePtr assinatura = raiz ? xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs) : nullptr;
        if (inf && assinatura) {
            if (xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id")) {
                xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
                xmlAddID(nullptr, doc, valor, id);
                xmlFree(valor);
            }
            xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
            ctx->signKey = xmlSecKeyDuplicate(chave);
            if (ctx->signKey && xmlSecDSigCtxSign(ctx, assinatura) >= 0) {
                xmlChar* texto = nullptr;
                int tamanho = 0;
                xmlDocDumpMemory(doc, &texto, &tamanho);
                r.assign(reinterpret_cast<const char*>(texto), size_t(tamanho));
                xmlFree(texto);
            }
            xmlSecDSigCtxDestroy(ctx);
        }
        xmlFreeDoc(doc);
        return r;
    }
};

// The same note written by our writer, with the signature template the
// signer fills, and signed and written out by libxmlsec1.
void BM_AncoraXmlSecEscreverAssinar20Itens(benchmark::State& state)
{
    TTerminalSaoPaulo terminal;
    TZUZuNFe nfe;
    Configurar(nfe);
    NotaFiscal& nota = NotaAssinada(nfe, 20);
    TNFe arvore = nota.NFe();
    arvore.signature = TSignature();
    auto writer = CriarWriterNFCe(arvore);
    TXmlSec xmlsec;
    if (!xmlsec.chave) {
        state.SkipWithError("libxmlsec1 does not load the company key");
        return;
    }
    int64_t rodada = 0;
    std::string anterior;
    for (auto _ : state) {
        arvore.InfAdic.infCpl = "RODADA " + std::to_string(++rodada);
        writer->GerarXml();
        std::string xml = writer->Document().Xml();
        const size_t fim = xml.rfind("</NFe>");
        if (fim == std::string::npos) {
            state.SkipWithError("the writer wrote no note");
            break;
        }
        // Whatever signature the writer wrote gives way to the template.
        size_t inicio = xml.find("<Signature");
        if (inicio == std::string::npos || inicio > fim) inicio = fim;
        xml.replace(inicio, fim - inicio, SignatureElement(EncontrarURI(xml, "infNFe"), true));
        const std::string assinado = xmlsec.Assinar(xml);
        if (assinado.empty() || assinado == anterior) {
            state.SkipWithError("libxmlsec1 did not sign the note");
            break;
        }
        anterior = assinado;
    }
}
#endif

}  // namespace

BENCHMARK(BM_AncoraLibXml2Validar5Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotaFiscalValidar5Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AncoraAssinaturaRSA2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AncoraAssinarValidar20Itens)->Unit(benchmark::kMicrosecond);
#ifdef KIVO_COM_XMLSEC
BENCHMARK(BM_AncoraXmlSecEscreverAssinar20Itens)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_NotasFiscaisAssinarValidar20Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotasFiscaisAssinar20Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotasFiscaisAssinaturaMantidaValidar20Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
