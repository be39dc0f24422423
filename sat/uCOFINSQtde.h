/*
 * Plain values of the by-quantity variant; the amounts start at 0 and the setters store what they
 * get, without calculating vCOFINS from the other two.
 */
#pragma once
// COFINS by quantity.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TCOFINSQtde : public TBaseData {
    DECLARE_MODEL(TCOFINSQtde, TBaseData)
public:
    std::string CST;
    double qBCProd = 0;
    double vAliqProd = 0;
    double vCOFINS = 0;

    void SetCST(const std::string& Value) { CST = Value; }
    void SetqBCProd(double Value) { qBCProd = Value; }
    void SetvAliqProd(double Value) { vAliqProd = Value; }
    void SetvCOFINS(double Value) { vCOFINS = Value; }
};

}  // namespace CFe
