/*
 * Supplies the company certificate of a demo installation, either newly issued under a throwaway
 * authority or read from an existing PFX. Both ways fill the same TCertificadoDemo: PFX bytes,
 * password, CNPJ and the PEM text of the certificates to trust. OpenSSL objects are held by owning
 * pointers, so a failed step can throw without leaking them.
 */
#include "tools/demo/uCertificadoDemo.h"

#include "platform/uCertificadoX509.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuDFeSSL.h"

#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

template <class T, void (*Free)(T*)>
struct TLibera {
    void operator()(T* p) const { Free(p); }
};
using TChave = std::unique_ptr<EVP_PKEY, TLibera<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TLibera<X509, X509_free>>;
using TPkcs12 = std::unique_ptr<PKCS12, TLibera<PKCS12, PKCS12_free>>;

void Exigir(bool ok, const char* passo)
{
    // Emptying OpenSSL's error queue keeps this failure from being taken for that of a later call
    // on the same thread.
    if (!ok) {
        ERR_clear_error();
        throw Exception(std::string("Não foi possível criar o certificado de demonstração: ") + passo);
    }
}

void Extensao(X509* c, X509* emissor, int nid, const char* valor)
{
    Exigir(AdicionarExtensaoX509(c, emissor, nid, valor), "extensão");
}

// With a null ca the certificate is self-signed and becomes the authority; otherwise it is a
// company certificate issued by ca. In both cases chaveCA must be the issuer's private key.
TCert Emitir(const std::string& cn, EVP_PKEY* chave, X509* ca, EVP_PKEY* chaveCA, long serie)
{
    TCert c(X509_new());
    // X.509 versions count from zero, so 2 means version 3, which extensions require.
    X509_set_version(c.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), serie);
    // Starting one day back tolerates a clock that runs somewhat behind; the end lies 3650 days
    // ahead.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -86400L);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), 3650L * 86400L);
    X509_NAME* nome = X509_get_subject_name(c.get());
    for (const auto& [campo, valor] : {std::pair<const char*, std::string>{"C", "BR"},
                                       {"O", "ICP-Brasil"},
                                       {"OU", ca ? "Certificado PJ A1" : "Demonstracao KIVOSat"},
                                       {"CN", cn}})
        X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(valor.c_str()),
                                   -1, -1, 0);
    X509_set_issuer_name(c.get(), ca ? X509_get_subject_name(ca) : nome);
    X509_set_pubkey(c.get(), chave);
    X509* emissor = ca ? ca : c.get();
    Extensao(c.get(), emissor, NID_basic_constraints, ca ? "CA:FALSE" : "critical,CA:TRUE");
    Extensao(c.get(), emissor, NID_key_usage,
             ca ? "critical,digitalSignature,nonRepudiation,keyEncipherment" : "critical,keyCertSign,cRLSign");
    // "hash" derives the identifier from the public key, so the key must already be set.
    Extensao(c.get(), emissor, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers every field and extension set above.
    Exigir(X509_sign(c.get(), chaveCA, EVP_sha256()) > 0, "assinatura");
    return c;
}

// Old company PFX files use RC2 and 3DES, which OpenSSL 3 keeps in its
// legacy provider.
void ProvedoresPFX()
{
    // Loading a provider explicitly stops OpenSSL from loading the default one by itself, so both
    // are loaded. The statics make this happen once per process.
    static OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
    (void)legado;
    (void)padrao;
}

}  // namespace

TCertificadoDemo CriarCertificadoDemo(const std::string& razaoSocial, const std::string& cnpj)
{
    TChave chaveCA(EVP_RSA_gen(2048)), chave(EVP_RSA_gen(2048));
    Exigir(chaveCA && chave, "chave RSA");
    TCert ca = Emitir("AC DEMONSTRACAO KIVOSAT", chaveCA.get(), nullptr, chaveCA.get(), 1);
    // The subject name ends in ":" and the CNPJ, the form ICP-Brasil company certificates use.
    TCert empresa = Emitir(razaoSocial + ":" + cnpj, chave.get(), ca.get(), chaveCA.get(), 2);

    // A password of its own for each installation, written beside the
    // certificate in the terminal row as a real one would be.
    unsigned char aleatorio[9];
    Exigir(RAND_bytes(aleatorio, sizeof aleatorio) == 1, "senha");
    TCertificadoDemo r;
    // Each of the nine bytes picks one of 34 characters, which leave out "l" and "o": byte 44
    // gives 44 % 34 = 10, the letter "a".
    for (unsigned char b : aleatorio) r.Senha += "0123456789abcdefghijkmnpqrstuvwxyz"[b % 34];

    STACK_OF(X509)* cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, ca.get());
    TPkcs12 p12(PKCS12_create(r.Senha.c_str(), "empresa", chave.get(), empresa.get(), cadeia, 0, 0, 0, 0, 0));
    // Frees only the list; the certificate in it still belongs to ca.
    sk_X509_free(cadeia);
    Exigir(p12 != nullptr, "PFX");
    unsigned char* der = nullptr;
    // With a null pointer passed in, OpenSSL allocates the buffer itself, hence the OPENSSL_free
    // once the bytes are copied.
    const int n = i2d_PKCS12(p12.get(), &der);
    Exigir(n > 0, "PFX");
    r.Pfx.assign(reinterpret_cast<char*>(der), size_t(n));
    OPENSSL_free(der);
    r.CNPJ = cnpj;
    r.ConfiancaPem = PemDoCertificado(ca.get());
    return r;
}

TCertificadoDemo LerCertificadoEmpresa(const std::string& arquivo, const std::string& senha)
{
    ProvedoresPFX();
    TCertificadoDemo r;
    try {
        r.Pfx = ReadFileBytes(arquivo);
    } catch (const Exception& e) {
        throw Exception("Não foi possível ler o certificado " + arquivo + ": " + e.Message());
    }
    r.Senha = senha;
    // d2i_PKCS12 advances the pointer it is given, so it gets a local one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(r.Pfx.data());
    TPkcs12 p12(d2i_PKCS12(nullptr, &p, long(r.Pfx.size())));
    if (!p12) {
        ERR_clear_error();
        throw Exception("O arquivo " + arquivo + " não é um certificado PFX (PKCS#12)");
    }
    // Checking the MAC before parsing lets a wrong password have its own message, apart from a
    // file lacking the key or certificate.
    if (PKCS12_verify_mac(p12.get(), senha.c_str(), int(senha.size())) != 1) {
        ERR_clear_error();
        throw Exception("Senha incorreta para o certificado " + arquivo);
    }
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    const bool lido = PKCS12_parse(p12.get(), senha.c_str(), &chave, &cert, &cadeia) == 1;
    ERR_clear_error();
    // Ownership is taken before any check can throw, whatever the parse returned.
    TChave chaveLida(chave);
    TCert certLido(cert);
    // The trust text starts with the company's own certificate, followed by any others the PFX
    // carries.
    if (lido && certLido) r.ConfiancaPem = PemDoCertificado(certLido.get());
    for (int i = 0; cadeia && i < sk_X509_num(cadeia); ++i)
        r.ConfiancaPem += PemDoCertificado(sk_X509_value(cadeia, i));
    // Unlike sk_X509_free, this releases the certificates along with the list, and it accepts
    // null.
    sk_X509_pop_free(cadeia, X509_free);
    if (!lido || !certLido || !chaveLida)
        throw Exception("O certificado " + arquivo + " não traz o certificado e a chave privada da empresa");

    // The company as the program reads it from the certificate.
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryWinCrypt);
    ssl.SetDadosPFX(r.Pfx);
    ssl.SetSenha(Utf8ToAnsi(senha));
    try {
        ssl.CarregarCertificado();
        r.CNPJ = ssl.CertCNPJ();
    } catch (const std::exception& e) {
        throw Exception("Certificado " + arquivo + ": " + e.what());
    }
    // A CNPJ has 14 digits, so an empty result or an 11-digit CPF is refused.
    if (r.CNPJ.size() != 14) throw Exception("O certificado " + arquivo + " não é de uma empresa (não traz um CNPJ)");
    return r;
}
