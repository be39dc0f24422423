/*
 * Carries only CST: with nothing taxed there is no base, rate or amount.
 */
#pragma once
// PIS not taxed.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TPISNT : public TBaseData {
    DECLARE_MODEL(TPISNT, TBaseData)
public:
    std::string CST;

    void SetCST(const std::string& Value) { CST = Value; }
};

}  // namespace CFe
