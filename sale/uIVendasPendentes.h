#pragma once
// What the cash closing asks of the sales: whether the local database still
// holds a sale that is not finished (being typed, in payment, or issued but
// never finished), and whether an NFC-e sale of unknown outcome holds
// payments. The sale business object answers it once it exists; until then
// the statements run here on the local connection.

#include "persistence/uDBConnection.h"

class IVendasPendentes {
public:
    virtual ~IVendasPendentes() = default;
    // Whether any local sale is pending: STCOD 30 or less, or issued (40)
    // with its record state still "P".
    virtual bool ExisteVendaPendente() = 0;
    // The number of a local sale signed as NFC-e (STCOD 35) that holds
    // payments, 0 when there is none. Its note's outcome is unknown until
    // the pending notes are consulted, and its cash movements belong to the
    // session in which it was made.
    virtual int VendaAguardandoConsultaNFCe() = 0;
};

class TVendasPendentesLocal : public IVendasPendentes {
public:
    explicit TVendasPendentesLocal(TDBConnection* AConnLocal) : FConn(AConnLocal) {}
    bool ExisteVendaPendente() override;
    int VendaAguardandoConsultaNFCe() override;

private:
    TDBConnection* FConn;
};
