#pragma once
// Pieces for building X.509 certificates with OpenSSL: the PEM text of a
// certificate or of a private key, and one extension added to a
// certificate from its configuration text ("critical,CA:TRUE", "hash", ...).

#include <openssl/types.h>
#include <string>

std::string PemDoCertificado(X509* pCertificado);
// Unencrypted (PKCS#8).
std::string PemDaChavePrivada(EVP_PKEY* pChave);
// pEmissor signs the certificate (the certificate itself when self-signed);
// false when OpenSSL refuses the text.
bool AdicionarExtensaoX509(X509* pCertificado, X509* pEmissor, int pNid, const char* pValor);
