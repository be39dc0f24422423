#pragma once
// The crypto part the system selects (cryWinCrypt), on OpenSSL 3: the
// company certificate from PFX data with its password, or, in place of the
// operating system's certificate store, from a certificate folder looked up
// by serial number; certificate data, digests, RSA PKCS#1 v1.5 signatures
// with SHA-1/256/512 and their check with a public certificate.
//
// The certificate folder: <base>/<StoreName>/, where <base> is the folder
// set with DefinirPastaCertificados for the store location, else
// $KIVO_CERT_STORE, else ~/.kivosat/certificados (current user) or
// /etc/kivosat/certificados (local machine). Each certificate is one
// "*.pem" file holding the certificate and its private key (PKCS#8, clear
// or encrypted with the facade's password), readable by its owner only.
// Keys stay in memory while the certificate is loaded.

#include "nfe/webservices/ZUZuDFeSSL.h"

#include <string>

// Base folder of a store location ("" puts the default back).
void DefinirPastaCertificados(TSSLStoreLocation ALocation, const std::string& APasta);
std::string PastaCertificados(TSSLStoreLocation ALocation, const std::string& AStoreName);

// Offers the certificates of the folder to the user; answers the serial
// number of the chosen one, empty when the user gave up.
class IDFeSelecaoCertificado {
public:
    virtual ~IDFeSelecaoCertificado() = default;
    virtual std::string Selecionar(const TListaCertificados& ALista, const std::string& ATitulo,
                                   const std::string& ATexto) = 0;
};
// The selection the program installs (none: nothing is chosen).
void DefinirSelecaoCertificado(IDFeSelecaoCertificado* ASelecao);

struct x509_st;
struct evp_pkey_st;

class TDFeWinCrypt : public TDFeSSLCryptClass {
public:
    explicit TDFeWinCrypt(TDFeSSL& ADFeSSL);
    ~TDFeWinCrypt() override;

    std::string ClassName() const override { return "TDFeWinCrypt"; }
    void* GetCertContextWinApi() override;
    std::string GetCertPFXData() override;
    void CarregarCertificadoDeDadosPFX() override;
    void CarregarCertificadoDeNumeroSerie() override;
    void LerInfoCertificadoCarregado() override;
    std::string Versao() override;
    std::string CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

    // The private key of the loaded certificate (for the TLS client side).
    evp_pkey_st* ChavePrivada() const { return FpChave; }

private:
    void LerArquivoDaPasta(const std::string& arquivo, x509_st*& cert, evp_pkey_st*& chave, bool comChave);
    x509_st* FpCertContext = nullptr;
    evp_pkey_st* FpChave = nullptr;
    std::string FpPFXData;
};

// Filling a record from a certificate (serial, thumbprint, names, CNPJ from
// the subject or the alternative names, validity, DER).
void GetCertContextInfo(TDadosCertificado& ADados, x509_st* ACert);
