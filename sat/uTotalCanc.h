#pragma once
// Total of the cancelled CF-e.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

class TTotalCanc : public TBaseData {
    DECLARE_MODEL(TTotalCanc, TBaseData)
public:
    double vCFe = 0;

    void SetvCFe(double Value) { vCFe = Value; }
};
