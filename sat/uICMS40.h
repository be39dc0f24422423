#pragma once
// ICMS exempt, not taxed or suspended.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TICMS40 : public TBaseData {
    DECLARE_MODEL(TICMS40, TBaseData)
public:
    std::string Orig;
    std::string CST;

    void SetOrig(const std::string& Value) { Orig = Value; }
    void SetCST(const std::string& Value) { CST = Value; }
};

}  // namespace CFe
