/*
 * Holds an item's origin and CSOSN, with no rate or amount.
 */
#pragma once
// Simples Nacional without ICMS credit.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TICMSSN102 : public TBaseData {
    DECLARE_MODEL(TICMSSN102, TBaseData)
public:
    std::string Orig;
    // Stored as given; the setter does not check the code.
    std::string CSOSN;

    void SetOrig(const std::string& Value) { Orig = Value; }
    void SetCSOSN(const std::string& Value) { CSOSN = Value; }
};

}  // namespace CFe
