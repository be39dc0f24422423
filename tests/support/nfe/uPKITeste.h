#pragma once
// A test certificate authority and the company certificates the DF-e tests
// sign with, made with OpenSSL the first time they are asked for in a
// process (nothing is read from or kept in the repository):
//   Empresa      "CN=EMPRESA TESTE LTDA:11222333000181", modern PFX
//   SoSAN        CN without CNPJ, the CNPJ in the alternative name 2.16.76.1.3.3
//   PessoaFisica CN without CPF, the person's data in 2.16.76.1.3.1
//   Vencido      the company, expired yesterday
//   Legado       the company in a PFX with RC2-40/3DES and a SHA-1 MAC
// All holders share one RSA-2048 key; the CA has its own.

#include <string>

struct TCertificadoTeste {
    std::string Pfx;      // PKCS#12 bytes
    std::string Senha;    // the PFX's password
    std::string Pem;      // certificate followed by its clear private key
    std::string CertPem;  // certificate alone
    std::string Serie;    // serial number, upper-case hexadecimal
    std::string CNPJ;     // what the certificate names (CNPJ or CPF)
};

class TPKITeste {
public:
    static TPKITeste& Instancia();

    const std::string& CAPem() const { return FCAPem; }
    const TCertificadoTeste& Empresa() const { return FEmpresa; }
    const TCertificadoTeste& SoSAN() const { return FSoSAN; }
    const TCertificadoTeste& PessoaFisica() const { return FPessoaFisica; }
    const TCertificadoTeste& Vencido() const { return FVencido; }
    const TCertificadoTeste& Legado() const { return FLegado; }

    // Writes the CA certificate into a file.
    void GravarCA(const std::string& arquivo) const;
    // A certificate folder <pasta>/<store>/ holding the given certificates
    // as "<serie>.pem" (certificate and key).
    void GravarPasta(const std::string& pasta, const std::string& store) const;

private:
    TPKITeste();
    std::string FCAPem;
    TCertificadoTeste FEmpresa, FSoSAN, FPessoaFisica, FVencido, FLegado;
};
