#pragma once
// PIS of one item: a filler creates exactly one variant, and only that one is written.

#include "persistence/uBaseData.h"

#include "sat/uPISAliq.h"
#include "sat/uPISNT.h"
#include "sat/uPISOutr.h"
#include "sat/uPISQtde.h"
#include "sat/uPISSN.h"

#include <memory>
#include <string>

namespace CFe {

class TPis : public TBaseData {
    DECLARE_MODEL(TPis, TBaseData)
public:
    std::unique_ptr<TPISAliq> PISAliq;
    std::unique_ptr<TPISQtde> PISQtde;
    std::unique_ptr<TPISNT> PISNT;
    std::unique_ptr<TPISSN> PISSN;
    std::unique_ptr<TPISOutr> PISOutr;

    void SetPISAliq(std::unique_ptr<TPISAliq> Value) { PISAliq = std::move(Value); }
    void SetPISQtde(std::unique_ptr<TPISQtde> Value) { PISQtde = std::move(Value); }
    void SetPISNT(std::unique_ptr<TPISNT> Value) { PISNT = std::move(Value); }
    void SetPISSN(std::unique_ptr<TPISSN> Value) { PISSN = std::move(Value); }
    void SetPISOutr(std::unique_ptr<TPISOutr> Value) { PISOutr = std::move(Value); }
};

}  // namespace CFe
