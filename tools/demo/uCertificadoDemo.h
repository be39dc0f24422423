#pragma once
// The company certificate of an NFC-e demo terminal: a test one, issued by
// an authority of the demo's own, or the company's A1 certificate (a PFX
// file and its password). The tax-authority simulator accepts the client
// certificates whose authorities it is given.

#include <string>

struct TCertificadoDemo {
    std::string Pfx;    // PKCS#12 bytes
    std::string Senha;  // the PFX's password
    std::string CNPJ;   // the company the certificate names
    // The certificates the simulator must trust to accept this one (PEM):
    // the test authority, or those a given PFX carries and its own.
    std::string ConfiancaPem;
};

// A test authority and a company certificate of that name and CNPJ
// ("<razão social>:<CNPJ>"), RSA-2048, valid for ten years.
TCertificadoDemo CriarCertificadoDemo(const std::string& razaoSocial, const std::string& cnpj);

// Reads a company's PFX file; raises with the operator's message when the
// file cannot be read, the password is wrong or it names no company.
TCertificadoDemo LerCertificadoEmpresa(const std::string& arquivo, const std::string& senha);
