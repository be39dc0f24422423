/*
 * Holds origin, CSOSN and an ICMS rate for one item.
 */
#pragma once
// Simples Nacional, other cases.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TICMSSN900 : public TBaseData {
    DECLARE_MODEL(TICMSSN900, TBaseData)
public:
    std::string Orig;
    std::string CSOSN;
    // Starts at 0, so a group whose rate was not set holds zero.
    double pICMS = 0;

    void SetOrig(const std::string& Value) { Orig = Value; }
    void SetCSOSN(const std::string& Value) { CSOSN = Value; }
    void SetpICMS(double Value) { pICMS = Value; }
};

}  // namespace CFe
