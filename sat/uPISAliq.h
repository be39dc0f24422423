/*
 * Holds CST with a base and a rate; the numbers start at zero and the setters store values without
 * checking them.
 */
#pragma once
// PIS by rate.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TPISAliq : public TBaseData {
    DECLARE_MODEL(TPISAliq, TBaseData)
public:
    std::string CST;
    double vBC = 0;
    double pPIS = 0;

    void SetCST(const std::string& Value) { CST = Value; }
    void SetvBC(double Value) { vBC = Value; }
    void SetpPIS(double Value) { pPIS = Value; }
};

}  // namespace CFe
