#pragma once
// Driver of the Jetway JS-1000 (library "SAT.dll"), with a binding order of
// its own. The query and the software-update replies come back as the
// library gives them, without conversion.

#include "sat/uSatPadrao.h"

class TSatJS1000 : public TSatPadrao {
public:
    explicit TSatJS1000(const std::string& biblioteca = "");
    static const TPerfilSat& Perfil();
};
