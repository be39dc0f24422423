#pragma once
// Additional information of a cancellation. Nothing fills, writes or reads
// it: the device sends its own "infAdic", which the cancellation tree skips.

#include "persistence/uBaseData.h"

#include "sat/uObsFiscoCanc.h"

#include <memory>
#include <string>

class TInfAdicCanc : public TBaseData {
    DECLARE_MODEL(TInfAdicCanc, TBaseData)
public:
    TModelList<TObsFiscoCanc> obsFisco;

    void SetobsFisco(TModelList<TObsFiscoCanc> Value) { obsFisco = std::move(Value); }
};
