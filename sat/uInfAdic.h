#pragma once
// Additional information for the consumer.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TInfAdic : public TBaseData {
    DECLARE_MODEL(TInfAdic, TBaseData)
public:
    std::string infCpl;

    void SetinfCpl(const std::string& Value) { infCpl = Value; }
};

}  // namespace CFe
