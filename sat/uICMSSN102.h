#pragma once
// Simples Nacional without ICMS credit.

#include <memory>
#include <string>
#include "persistence/uBaseData.h"

namespace CFe {

class TICMSSN102 : public TBaseData {
    DECLARE_MODEL(TICMSSN102, TBaseData)
public:
    std::string Orig;
    std::string CSOSN;

    void SetOrig(const std::string& Value) { Orig = Value; }
    void SetCSOSN(const std::string& Value) { CSOSN = Value; }
};

}  // namespace CFe
