#pragma once
// Taxes of one item. PIS and COFINS always exist (with no variant until a
// filler picks one); the other groups only when a filler creates them.

#include "persistence/uBaseData.h"

#include "sat/uCOFINS.h"
#include "sat/uCOFINSST.h"
#include "sat/uICMS.h"
#include "sat/uISSQN.h"
#include "sat/uPIS.h"
#include "sat/uPISST.h"

#include <memory>
#include <string>

namespace CFe {

class TImposto : public TBaseData {
    DECLARE_MODEL(TImposto, TBaseData)
public:
    double vItem12741 = 0;
    std::unique_ptr<TICMS> ICMS;
    std::unique_ptr<TPis> PIS = std::make_unique<TPis>();
    std::unique_ptr<TPISST> PISST;
    std::unique_ptr<TCOFINS> COFINS = std::make_unique<TCOFINS>();
    std::unique_ptr<TCOFINSST> COFINSST;
    std::unique_ptr<TISSQN> ISSQN;

    void SetvItem12741(double Value) { vItem12741 = Value; }
    void SetICMS(std::unique_ptr<TICMS> Value) { ICMS = std::move(Value); }
    void SetPIS(std::unique_ptr<TPis> Value) { PIS = std::move(Value); }
    void SetPISST(std::unique_ptr<TPISST> Value) { PISST = std::move(Value); }
    void SetCOFINS(std::unique_ptr<TCOFINS> Value) { COFINS = std::move(Value); }
    void SetCOFINSST(std::unique_ptr<TCOFINSST> Value) { COFINSST = std::move(Value); }
    void SetISSQN(std::unique_ptr<TISSQN> Value) { ISSQN = std::move(Value); }
};

}  // namespace CFe
