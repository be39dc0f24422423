/*
 * Carries the CST text alone, since an untaxed item has no amounts to hold.
 */
#pragma once
// COFINS not taxed.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TCOFINSNT : public TBaseData {
    DECLARE_MODEL(TCOFINSNT, TBaseData)
public:
    std::string CST;

    void SetCST(const std::string& Value) { CST = Value; }
};

}  // namespace CFe
