#pragma once
// Driver of the Bematech RB-1000 FI (library "BemaSAT32.dll", seven
// functions: the library offers no software update to the program).

#include "sat/uSatPadrao.h"

class TSatBematechRB1000FI : public TSatPadrao {
public:
    explicit TSatBematechRB1000FI(const std::string& biblioteca = "");
    static const TPerfilSat& Perfil();
};
