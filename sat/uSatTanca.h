#pragma once
// Driver of the Tanca SDK 1000 (library "sat.dll").

#include "sat/uSatPadrao.h"

#include <vector>

class TSatTanca : public TSatPadrao {
public:
    explicit TSatTanca(const std::string& biblioteca = "");
    static const TPerfilSat& Perfil();
    // The binding order and error texts that Tanca's library set for the
    // makes that followed it (Dimep, Elgin, Gertec, Epson, the emulator).
    static std::vector<TLigacaoFuncaoSat> LigacoesTanca();
};
