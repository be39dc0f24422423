#pragma once
// PIS under Simples Nacional.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TPISSN : public TBaseData {
    DECLARE_MODEL(TPISSN, TBaseData)
public:
    std::string CST;

    void SetCST(const std::string& Value) { CST = Value; }
};

}  // namespace CFe
