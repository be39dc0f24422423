#pragma once
// Observation of the tax authority on one item.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TObsFiscoDet : public TBaseData {
    DECLARE_MODEL(TObsFiscoDet, TBaseData)
public:
    std::string xCampoDet;
    std::string xTextoDet;

    void SetxCampoDet(const std::string& Value) { xCampoDet = Value; }
    void SetxTextoDet(const std::string& Value) { xTextoDet = Value; }
};

}  // namespace CFe
