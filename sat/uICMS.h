#pragma once
// ICMS of one item: a filler creates exactly one variant, and only that one is written.

#include "persistence/uBaseData.h"

#include "sat/uICMS00.h"
#include "sat/uICMS40.h"
#include "sat/uICMSSN102.h"
#include "sat/uICMSSN900.h"

#include <memory>
#include <string>

namespace CFe {

class TICMS : public TBaseData {
    DECLARE_MODEL(TICMS, TBaseData)
public:
    std::unique_ptr<TICMS00> ICMS00;
    std::unique_ptr<TICMS40> ICMS40;
    std::unique_ptr<TICMSSN102> ICMSSN102;
    std::unique_ptr<TICMSSN900> ICMSSN900;

    void SetICMS00(std::unique_ptr<TICMS00> Value) { ICMS00 = std::move(Value); }
    void SetICMS40(std::unique_ptr<TICMS40> Value) { ICMS40 = std::move(Value); }
    void SetICMSSN102(std::unique_ptr<TICMSSN102> Value) { ICMSSN102 = std::move(Value); }
    void SetICMSSN900(std::unique_ptr<TICMSSN900> Value) { ICMSSN900 = std::move(Value); }
};

}  // namespace CFe
