/*
 * Binds the device through the list shared with TSatTanca and answers status queries from a reply
 * kept for up to an hour.
 */
#include "sat/uSatDimep.h"

#include "sat/uSatTanca.h"

const TPerfilSat& TSatDimep::Perfil()
{
    static const TPerfilSat perfil{
        "TSatDimep",
        "Dimep D-SAT",
        "0.06",
        "dllsat.so",
        "DLL dllsat.dll não localizada",
        TSatTanca::LigacoesTanca(),
        TFormaRespostaSat::Utf8ParaAnsi,
        TFormaRespostaSat::Utf8ParaAnsi,
    };
    return perfil;
}

TSatDimep::TSatDimep(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca) {}

std::string TSatDimep::ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao)
{
    // The reply and its time are passed by reference because the base class fills and clears them
    // together.
    return ConsultarStatusComCache(numeroSessao, codigoDeAtivacao, sConsultaStatusOperacional,
                                   sConsultaStatusOperacionalHora);
}
