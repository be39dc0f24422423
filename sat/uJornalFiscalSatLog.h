#pragma once
// The fiscal-device journal offered to the sale logic (uIJornalFiscal.h):
// answers from the local SATLOG rows through TBLLSatLog. The program
// installs it at start-up with SetJornalFiscal.

#include "persistence/uDBConnection.h"

#include "sale/uIJornalFiscal.h"

class TJornalFiscalSatLog : public IJornalFiscal {
public:
    // Both connections are borrowed.
    TJornalFiscalSatLog(TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu)
        : FConnectionLocalSat(pConnectionLocalSat), FConnectionZIRADodu(pConnectionZIRADodu)
    {
    }
    bool ExisteVendaTransmitida(int pNVenda, int pNCaixa) override;

private:
    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
};
