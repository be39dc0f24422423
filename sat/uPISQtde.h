/*
 * Holds CST with a quantity, a value per unit and an amount. vPIS is stored as given: the class
 * does not multiply qBCProd by vAliqProd itself.
 */
#pragma once
// PIS by quantity.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TPISQtde : public TBaseData {
    DECLARE_MODEL(TPISQtde, TBaseData)
public:
    std::string CST;
    double qBCProd = 0;
    double vAliqProd = 0;
    double vPIS = 0;

    void SetCST(const std::string& Value) { CST = Value; }
    void SetqBCProd(double Value) { qBCProd = Value; }
    void SetvAliqProd(double Value) { vAliqProd = Value; }
    void SetvPIS(double Value) { vPIS = Value; }
};

}  // namespace CFe
