/*
 * Carries the receipt's totals as plain amounts. Nothing is summed or cross-checked here: each
 * setter overwrites its own field, so the filler must supply finished totals.
 */
#pragma once
// Value totals of the CF-e.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TICMSTot : public TBaseData {
    DECLARE_MODEL(TICMSTot, TBaseData)
public:
    // The totals start at 0, so one that is not set reads as zero, not as garbage.
    double vICMS = 0;
    double vProd = 0;
    double vDesc = 0;
    double vPIS = 0;
    double vCOFINS = 0;
    double vPISST = 0;
    double vCOFINSST = 0;
    double vOutro = 0;

    void SetvICMS(double Value) { vICMS = Value; }
    void SetvProd(double Value) { vProd = Value; }
    void SetvDesc(double Value) { vDesc = Value; }
    void SetvPIS(double Value) { vPIS = Value; }
    void SetvCOFINS(double Value) { vCOFINS = Value; }
    void SetvPISST(double Value) { vPISST = Value; }
    void SetvCOFINSST(double Value) { vCOFINSST = Value; }
    void SetvOutro(double Value) { vOutro = Value; }
};

}  // namespace CFe
