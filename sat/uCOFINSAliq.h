/*
 * Plain values of the by-rate variant; the numbers start at 0, so an object that was not filled
 * still has defined contents.
 */
#pragma once
// COFINS by rate.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TCOFINSAliq : public TBaseData {
    DECLARE_MODEL(TCOFINSAliq, TBaseData)
public:
    std::string CST;
    double vBC = 0;
    double pCOFINS = 0;

    void SetCST(const std::string& Value) { CST = Value; }
    void SetvBC(double Value) { vBC = Value; }
    void SetpCOFINS(double Value) { pCOFINS = Value; }
};

}  // namespace CFe
