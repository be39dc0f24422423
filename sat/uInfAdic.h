#pragma once
// Additional information for the consumer.

#include <memory>
#include <string>
#include "persistence/uBaseData.h"

namespace CFe {

class TInfAdic : public TBaseData {
    DECLARE_MODEL(TInfAdic, TBaseData)
public:
    std::string infCpl;

    void SetinfCpl(const std::string& Value) { infCpl = Value; }
};

}  // namespace CFe
