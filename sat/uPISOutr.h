/*
 * Holds a base and rate beside a quantity and a value per unit. The class accepts either pair, and
 * a filler that uses one leaves the other at its initial zero.
 */
#pragma once
// PIS, other cases.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TPISOutr : public TBaseData {
    DECLARE_MODEL(TPISOutr, TBaseData)
public:
    std::string CST;
    double vBC = 0;
    double pPIS = 0;
    double qBCProd = 0;
    double vAliqProd = 0;
    double vPIS = 0;

    void SetCST(const std::string& Value) { CST = Value; }
    void SetvBC(double Value) { vBC = Value; }
    void SetpPIS(double Value) { pPIS = Value; }
    void SetqBCProd(double Value) { qBCProd = Value; }
    void SetvAliqProd(double Value) { vAliqProd = Value; }
    void SetvPIS(double Value) { vPIS = Value; }
};

}  // namespace CFe
