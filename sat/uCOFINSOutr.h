/*
 * Holds rate fields and quantity fields side by side, so one object serves either way of
 * calculating.
 */
#pragma once
// COFINS, other cases.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TCOFINSOutr : public TBaseData {
    DECLARE_MODEL(TCOFINSOutr, TBaseData)
public:
    std::string CST;
    double vBC = 0;
    double pCOFINS = 0;
    // From here down, 0 means not given and drops the field from the XML.
    double qBCProd = 0;
    double vAliqProd = 0;
    double vCOFINS = 0;

    void SetCST(const std::string& Value) { CST = Value; }
    void SetvBC(double Value) { vBC = Value; }
    void SetpCOFINS(double Value) { pCOFINS = Value; }
    void SetqBCProd(double Value) { qBCProd = Value; }
    void SetvAliqProd(double Value) { vAliqProd = Value; }
    void SetvCOFINS(double Value) { vCOFINS = Value; }
};

}  // namespace CFe
