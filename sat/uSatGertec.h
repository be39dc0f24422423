#pragma once
// Driver of the Gertec SAT (library "GERSAT.dll", seven functions: the library
// offers no software update to the program). The library is released when
// the driver goes.

#include "sat/uSatPadrao.h"

class TSatGertec : public TSatPadrao {
public:
    explicit TSatGertec(const std::string& biblioteca = "");
    ~TSatGertec() override;
    static const TPerfilSat& Perfil();
};
