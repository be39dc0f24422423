/*
 * Holds the origin, tax code and rate of a fully taxed item.
 */
#pragma once
// ICMS taxed in full.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TICMS00 : public TBaseData {
    DECLARE_MODEL(TICMS00, TBaseData)
public:
    std::string Orig;
    // Text, so a code such as "00" keeps its leading zero.
    std::string CST;
    double pICMS = 0;

    void SetOrig(const std::string& Value) { Orig = Value; }
    void SetCST(const std::string& Value) { CST = Value; }
    void SetpICMS(double Value) { pICMS = Value; }
};

}  // namespace CFe
