/*
 * Holds the CF-e totals: two amounts that start at zero and two owned groups that start out null.
 * TXMLUtils writes no element for a group that is null and creates it on reading.
 */
#pragma once
// Totals of the CF-e.

#include "persistence/uBaseData.h"

#include "sat/uDescAcrEntr.h"
#include "sat/uICMSTot.h"

#include <memory>
#include <string>

namespace CFe {

class TTotal : public TBaseData {
    DECLARE_MODEL(TTotal, TBaseData)
public:
    std::unique_ptr<TICMSTot> ICMSTot;
    double vCFe = 0;
    std::unique_ptr<TDescAcrEntr> DescAcrEntr;
    double vCFeLei12741 = 0;

    void SetICMSTot(std::unique_ptr<TICMSTot> Value) { ICMSTot = std::move(Value); }
    void SetvCFe(double Value) { vCFe = Value; }
    void SetDescAcrEntr(std::unique_ptr<TDescAcrEntr> Value) { DescAcrEntr = std::move(Value); }
    void SetvCFeLei12741(double Value) { vCFeLei12741 = Value; }
};

}  // namespace CFe
