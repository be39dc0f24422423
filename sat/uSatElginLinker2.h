#pragma once
// Driver of the Elgin Linker 2 (library "dllsat.dll"). A successful
// operational-status reply is kept for an hour and answered again whatever
// the session number, sparing the device a status query on every sale.

#include "sat/uSatPadrao.h"

class TSatElginLinker2 : public TSatPadrao {
public:
    explicit TSatElginLinker2(const std::string& biblioteca = "");
    static const TPerfilSat& Perfil();

    std::string ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao) override;

private:
    std::string sConsultaStatusOperacional;        // the last successful reply
    TDateTime sConsultaStatusOperacionalHora = 0;  // when it was taken
};
