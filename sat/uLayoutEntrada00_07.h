#pragma once
// CF-e input XML of a sale, layout 0.07: no CEST, the ICMS rate read as a
// decimal number, no change amount.

#include "sat/uLayoutEntrada00_06.h"

class TLayoutEntrada00_07 : public TLayoutEntrada00_06 {
protected:
    std::string VersaoDadosEnt() const override { return "0.07"; }
    bool InformaCEST(TDateTime) const override { return false; }
    double AliquotaICMS00(const std::string& aliq) const override;
    bool InformaTroco() const override { return false; }
};
