/*
 * Builds a small certificate authority and the holder certificates in memory with OpenSSL. The
 * constructor of the single instance makes two RSA keys, self-signs the CA, then has Montar issue
 * each certificate through Emitir and pack it as PFX and PEM text. After that the results are only
 * read, by the accessors and by the two methods that write them to disk.
 */
#include "tests/support/nfe/uPKITeste.h"

#include "platform/uCertificadoX509.h"
#include "platform/uFiles.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

// The OpenSSL error queue goes to stderr before the throw, because the exception itself carries
// only the name of the step.
void Exigir(bool ok, const char* passo)
{
    if (!ok) {
        ERR_print_errors_fp(stderr);
        throw std::runtime_error(std::string("PKI de teste: ") + passo);
    }
}

EVP_PKEY* NovaChave()
{
    EVP_PKEY* k = EVP_RSA_gen(2048);
    Exigir(k != nullptr, "chave RSA");
    return k;
}

void AddNome(X509_NAME* n, const char* campo, const std::string& valor)
{
    // Length -1 measures the C string, position -1 appends and set 0 starts a new name component,
    // so the subject keeps the order of the calls.
    X509_NAME_add_entry_by_txt(n, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(valor.c_str()), -1, -1,
                               0);
}

void AddExt(X509* c, X509* emissor, int nid, const char* valor)
{
    Exigir(AdicionarExtensaoX509(c, emissor, nid, valor), "extensão");
}

// Days count from now and negative ones lie in the past: the defaults give a certificate valid
// since 30 days ago and for 365 more.
struct TPedido {
    std::string serieHex;
    std::string cn;
    std::string outroNomeOid;  // alternative-name entry, empty for none
    std::string outroNomeValor;
    long inicioDias = -30;
    long fimDias = 365;
};

// Without ca the certificate is its own issuer, and chaveCA must then be the same key pair as
// chave. The caller frees the result.
X509* Emitir(const TPedido& p, EVP_PKEY* chave, X509* ca, EVP_PKEY* chaveCA)
{
    X509* c = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    BIGNUM* bn = nullptr;
    BN_hex2bn(&bn, p.serieHex.c_str());
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(c), p.inicioDias * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(c), p.fimDias * 86400L);
    X509_NAME* nome = X509_NAME_new();
    AddNome(nome, "C", "BR");
    AddNome(nome, "O", "ICP-Brasil");
    AddNome(nome, "OU", "Certificado PJ A1");
    AddNome(nome, "CN", p.cn);
    X509_set_subject_name(c, nome);
    X509_NAME_free(nome);
    // The subject must already be set here, since a self-signed certificate copies its issuer name
    // from it.
    X509_set_issuer_name(c, ca ? X509_get_subject_name(ca) : X509_get_subject_name(c));
    X509_set_pubkey(c, chave);
    X509* emissor = ca ? ca : c;
    if (!ca) {
        AddExt(c, emissor, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(c, emissor, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExt(c, emissor, NID_basic_constraints, "CA:FALSE");
        AddExt(c, emissor, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    }
    // The identifier is a hash of the certificate's public key, so X509_set_pubkey has to come
    // first.
    AddExt(c, emissor, NID_subject_key_identifier, "hash");
    if (!p.outroNomeOid.empty()) {
        const std::string san =
            "otherName:" + p.outroNomeOid + ";OCTETSTRING:" + p.outroNomeValor + ",email:contato@empresa.teste";
        AddExt(c, emissor, NID_subject_alt_name, san.c_str());
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    Exigir(X509_sign(c, chaveCA, EVP_sha256()) > 0, "assinatura do certificado");
    return c;
}

std::string Pfx(X509* c, EVP_PKEY* k, X509* ca, const std::string& senha, bool legado)
{
    // The stack only borrows ca: sk_X509_free releases the stack and leaves the certificate to the
    // constructor.
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, ca);
    PKCS12* p12 = legado ? PKCS12_create(senha.c_str(), "empresa", k, c, cadeia, NID_pbe_WithSHA1And3_Key_TripleDES_CBC,
                                         NID_pbe_WithSHA1And40BitRC2_CBC, 2048, 1, 0)
                         : PKCS12_create(senha.c_str(), "empresa", k, c, cadeia, 0, 0, 0, 0, 0);
    sk_X509_free(cadeia);
    Exigir(p12 != nullptr, "PKCS12_create");
    // PKCS12_create has already added a MAC; this replaces it with a SHA-1 one of 2048 iterations.
    if (legado) PKCS12_set_mac(p12, senha.c_str(), -1, nullptr, 0, 2048, EVP_sha1());
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    std::string r(reinterpret_cast<char*>(der), size_t(n));
    OPENSSL_free(der);
    return r;
}

TCertificadoTeste Montar(const TPedido& p, EVP_PKEY* k, X509* ca, EVP_PKEY* kCA, const std::string& cnpj,
                         bool legado = false)
{
    X509* c = Emitir(p, k, ca, kCA);
    TCertificadoTeste t;
    t.Senha = "s3nh@ Teste";
    t.Pfx = Pfx(c, k, ca, t.Senha, legado);
    t.CertPem = PemDoCertificado(c);
    t.Pem = t.CertPem + PemDaChavePrivada(k);
    // The text is kept as given, leading zeros included, and GravarPasta names the file after it.
    t.Serie = p.serieHex;
    t.CNPJ = cnpj;
    X509_free(c);
    return t;
}

}  // namespace

TPKITeste& TPKITeste::Instancia()
{
    static TPKITeste pki;
    return pki;
}

TPKITeste::TPKITeste()
{
    // RC2-40 needs the legacy provider. Loading one provider explicitly stops OpenSSL from loading
    // the default by itself, so both are requested before the first key is made.
    static OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
    (void)legado;
    (void)padrao;
    EVP_PKEY* kCA = NovaChave();
    EVP_PKEY* k = NovaChave();
    // Starting 400 days back, the CA covers the whole validity of the expired certificate, which
    // runs from day -400 to day -1.
    TPedido pca{"01", "AC KIVO TESTE RFB v5", "", "", -400, 3650};
    X509* ca = Emitir(pca, kCA, nullptr, kCA);
    FCAPem = PemDoCertificado(ca);

    // Serials with the top bit set keep their leading zero byte in DER.
    FEmpresa =
        Montar({"00E1A2B3C4D5E6F708", "EMPRESA TESTE LTDA:11222333000181", "", ""}, k, ca, kCA, "11222333000181");
    FSoSAN = Montar({"5A01020304050607", "EMPRESA SAN LTDA", "2.16.76.1.3.3", "11222333000181"}, k, ca, kCA,
                    "11222333000181");
    // Date of birth (8), CPF (11), then the other fields of the entry.
    FPessoaFisica =
        Montar({"5B0A0B0C0D0E0F10", "MARIA DA SILVA", "2.16.76.1.3.1", "01021980529982247250000000000000000"}, k, ca,
               kCA, "52998224725");
    FVencido = Montar({"5C11223344556677", "EMPRESA TESTE LTDA:11222333000181", "", "", -400, -1}, k, ca, kCA,
                      "11222333000181");
    FLegado =
        Montar({"5D99887766554433", "EMPRESA TESTE LTDA:11222333000181", "", ""}, k, ca, kCA, "11222333000181", true);
    X509_free(ca);
    EVP_PKEY_free(k);
    EVP_PKEY_free(kCA);
}

void TPKITeste::GravarCA(const std::string& arquivo) const { WriteFileBytes(arquivo, FCAPem); }

void TPKITeste::GravarPasta(const std::string& pasta, const std::string& store) const
{
    const std::string dir = IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(pasta) + store);
    ForceDirectories(dir);
    // FLegado is not written. Mode 0600 is passed because each PEM holds a clear private key.
    for (const TCertificadoTeste* c : {&FSoSAN, &FEmpresa, &FPessoaFisica, &FVencido})
        WriteFileBytes(dir + c->Serie + ".pem", c->Pem, 0600);
}
