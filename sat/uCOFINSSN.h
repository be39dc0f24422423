#pragma once
// COFINS under Simples Nacional.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TCOFINSSN : public TBaseData {
    DECLARE_MODEL(TCOFINSSN, TBaseData)
public:
    std::string CST;

    void SetCST(const std::string& Value) { CST = Value; }
};

}  // namespace CFe
