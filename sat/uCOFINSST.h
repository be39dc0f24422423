/*
 * Plain values for COFINS by substitution; unlike the variants held by TCOFINS, it has no CST, and
 * its amounts all start at 0.
 */
#pragma once
// COFINS by tax substitution.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TCOFINSST : public TBaseData {
    DECLARE_MODEL(TCOFINSST, TBaseData)
public:
    double vBC = 0;
    double pCOFINS = 0;
    double qBCProd = 0;
    double vAliqProd = 0;

    void SetvBC(double Value) { vBC = Value; }
    void SetpCOFINS(double Value) { pCOFINS = Value; }
    void SetqBCProd(double Value) { qBCProd = Value; }
    void SetvAliqProd(double Value) { vAliqProd = Value; }
};

}  // namespace CFe
