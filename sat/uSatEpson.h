#pragma once
// Driver of the Epson SAT (library "GERSAT.dll", seven functions: the library
// offers no software update to the program). The library is released when
// the driver goes.

#include "sat/uSatPadrao.h"

class TSatEpson : public TSatPadrao {
public:
    explicit TSatEpson(const std::string& biblioteca = "");
    ~TSatEpson() override;
    static const TPerfilSat& Perfil();
};
