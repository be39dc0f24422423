#pragma once
// Discount or surcharge on the subtotal.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TDescAcrEntr : public TBaseData {
    DECLARE_MODEL(TDescAcrEntr, TBaseData)
public:
    double vDescSubtot = 0;
    double vAcresSubtot = 0;

    void SetvDescSubtot(double Value) { vDescSubtot = Value; }
    void SetvAcresSubtot(double Value) { vAcresSubtot = Value; }
};

}  // namespace CFe
