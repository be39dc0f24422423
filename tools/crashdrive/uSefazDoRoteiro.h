#pragma once
// The NF-e side of the NFC-e roads, kept in a unit of its own: the NF-e
// model and the terminal configuration both name an enumerator "teNormal".
// The installation's "sefaz.ini" tells where the test's tax-authority
// simulator is and how long the transport waits.

#include <string>

namespace Roteiro {

struct TSefazDoRoteiro {
    std::string Tabela;   // endpoint table pointing at the simulator
    std::string CA;       // the simulator's authority
    std::string Schemas;  // the layout's schemas
    std::string Pfx;      // the company certificate
    std::string Senha;
    int TimeOut = 1500;             // the sale's send
    int TimeOutTransmissao = 8000;  // later sends and consultations
};

TSefazDoRoteiro LerSefazDoRoteiro(const std::string& pPasta);
// Every NF-e component made from now on reaches the simulator and waits
// pTimeOutMs; those made already (the issuer's, the NFC-e business
// object's) wait pTimeOutMs from now on too.
void ApontarParaSefaz(const TSefazDoRoteiro& pSefaz, int pTimeOutMs);

}  // namespace Roteiro
