#pragma once
// What the fiscal proxy needs of the NFC-e issuer. The issuer itself lives
// above the fiscal layer; it implements this interface so that the proxy
// can hand it a sale without knowing its class.
//
// The issuer answers the sale in the sale reply layout of the contract:
// field 6 the NFC-e batch number, field 7 the NFC-e XML in Base64 (of its
// ANSI text), field 9 the access key. It updates the sale's NFC-e fields and
// status itself before sending.

#include <string>
#include "uISat.h"

class TVenda;

class ISatNFCe : public ISat {
public:
    // dadosVenda: the CF-e input XML (layout 0.06) in UTF-8. A failure that
    // the tax authority did not answer raises an exception whose text begins
    // "E001: ".
    virtual std::string EnviarDadosVendaV2(const std::string& codigoDeAtivacao, int numeroSessao,
                                           const std::string& dadosVenda, TVenda& pVenda) = 0;
};
