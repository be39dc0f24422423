#pragma once
// Payments of the CF-e, in order, and the change given.

#include "persistence/uBaseData.h"

#include "sat/uMP.h"

#include <memory>
#include <string>

namespace CFe {

class TPgto : public TBaseData {
    DECLARE_MODEL(TPgto, TBaseData)
public:
    TModelList<TMP> MP;
    double vTroco = 0;

    void SetMP(TModelList<TMP> Value) { MP = std::move(Value); }
    void SetvTroco(double Value) { vTroco = Value; }
};

}  // namespace CFe
