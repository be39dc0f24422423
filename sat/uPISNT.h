#pragma once
// PIS not taxed.

#include <memory>
#include <string>
#include "persistence/uBaseData.h"

namespace CFe {

class TPISNT : public TBaseData {
    DECLARE_MODEL(TPISNT, TBaseData)
public:
    std::string CST;

    void SetCST(const std::string& Value) { CST = Value; }
};

}  // namespace CFe
