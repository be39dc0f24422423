#pragma once
// Total of the cancelled CF-e.

#include <memory>
#include <string>
#include "persistence/uBaseData.h"

class TTotalCanc : public TBaseData {
    DECLARE_MODEL(TTotalCanc, TBaseData)
public:
    double vCFe = 0;

    void SetvCFe(double Value) { vCFe = Value; }
};
