#pragma once
// COFINS not taxed.

#include <memory>
#include <string>
#include "persistence/uBaseData.h"

namespace CFe {

class TCOFINSNT : public TBaseData {
    DECLARE_MODEL(TCOFINSNT, TBaseData)
public:
    std::string CST;

    void SetCST(const std::string& Value) { CST = Value; }
};

}  // namespace CFe
