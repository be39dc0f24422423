/*
 * Holds one owning pointer for each COFINS variant, and the pointer that is set tells which
 * variant applies to the item.
 */
#pragma once
// COFINS of one item: a filler creates exactly one variant, and only that one is written.

#include "persistence/uBaseData.h"

#include "sat/uCOFINSAliq.h"
#include "sat/uCOFINSNT.h"
#include "sat/uCOFINSOutr.h"
#include "sat/uCOFINSQtde.h"
#include "sat/uCOFINSSN.h"

#include <memory>
#include <string>

namespace CFe {

class TCOFINS : public TBaseData {
    DECLARE_MODEL(TCOFINS, TBaseData)
public:
    // Null until created, so test the pointer before reading through it.
    std::unique_ptr<TCOFINSAliq> COFINSAliq;
    std::unique_ptr<TCOFINSQtde> COFINSQtde;
    std::unique_ptr<TCOFINSNT> COFINSNT;
    std::unique_ptr<TCOFINSSN> COFINSSN;
    std::unique_ptr<TCOFINSOutr> COFINSOutr;

    // Takes ownership and frees the previous object of this variant. The other four pointers stay
    // as they are, so changing variant means resetting the old one.
    void SetCOFINSAliq(std::unique_ptr<TCOFINSAliq> Value) { COFINSAliq = std::move(Value); }
    void SetCOFINSQtde(std::unique_ptr<TCOFINSQtde> Value) { COFINSQtde = std::move(Value); }
    void SetCOFINSNT(std::unique_ptr<TCOFINSNT> Value) { COFINSNT = std::move(Value); }
    void SetCOFINSSN(std::unique_ptr<TCOFINSSN> Value) { COFINSSN = std::move(Value); }
    void SetCOFINSOutr(std::unique_ptr<TCOFINSOutr> Value) { COFINSOutr = std::move(Value); }
};

}  // namespace CFe
