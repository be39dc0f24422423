#pragma once
// Driver of the Bematech RB-1000 FI with its second library ("BemaSAT.dll",
// all eight functions).

#include "sat/uSatPadrao.h"

class TSatBematechRB1000FI_v2 : public TSatPadrao {
public:
    explicit TSatBematechRB1000FI_v2(const std::string& biblioteca = "");
    static const TPerfilSat& Perfil();
};
