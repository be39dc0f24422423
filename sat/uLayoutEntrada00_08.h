#pragma once
// CF-e input XML of a sale, layout 0.08: as 0.07, with the CEST from
// 1 July 2017 on.

#include "sat/uLayoutEntrada00_07.h"

class TLayoutEntrada00_08 : public TLayoutEntrada00_07 {
protected:
    std::string VersaoDadosEnt() const override { return "0.08"; }
    bool InformaCEST(TDateTime hoje) const override { return hoje >= EncodeDate(2017, 7, 1); }
};
