/*
 * Writes certificates and private keys as PEM text through in-memory OpenSSL BIOs, and adds one
 * extension to a certificate from its text form.
 */
#include "platform/uCertificadoX509.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

std::string TextoDoBio(BIO* b)
{
    char* p = nullptr;
    // p points into the BIO's own memory, so the text is copied before the free.
    const long n = BIO_get_mem_data(b, &p);
    std::string r(p && n > 0 ? std::string(p, size_t(n)) : std::string());
    BIO_free(b);
    return r;
}

}  // namespace

std::string PemDoCertificado(X509* pCertificado)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, pCertificado);
    return TextoDoBio(b);
}

std::string PemDaChavePrivada(EVP_PKEY* pChave)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, pChave, nullptr, nullptr, 0, nullptr, nullptr);
    return TextoDoBio(b);
}

bool AdicionarExtensaoX509(X509* pCertificado, X509* pEmissor, int pNid, const char* pValor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // A value such as "hash" is worked out from the subject's key, so pCertificado needs its
    // public key set beforehand.
    X509V3_set_ctx(&ctx, pEmissor, pCertificado, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, pNid, pValor);
    if (!e) return false;
    // X509_add_ext stores a copy, so e is freed either way.
    const bool ok = X509_add_ext(pCertificado, e, -1) == 1;
    X509_EXTENSION_free(e);
    return ok;
}
