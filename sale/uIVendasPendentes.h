#pragma once
// What the cash closing asks of the sales: whether the local database still
// holds a sale that was not issued (status at or below a given one). The
// sale business object answers it once it exists; until then the statement
// runs here on the local connection.

#include "uDBConnection.h"

class IVendasPendentes {
public:
    virtual ~IVendasPendentes() = default;
    // Whether any local sale has STCOD <= pSTCOD.
    virtual bool ExisteVendaSTCOD_MenorOuIgual(int pSTCOD) = 0;
};

class TVendasPendentesLocal : public IVendasPendentes {
public:
    explicit TVendasPendentesLocal(TDBConnection* AConnLocal) : FConn(AConnLocal) {}
    bool ExisteVendaSTCOD_MenorOuIgual(int pSTCOD) override;

private:
    TDBConnection* FConn;
};
