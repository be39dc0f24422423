/*
 * Supplies the Elgin profile, with bindings taken from TSatTanca, and sends status queries through
 * the cache logic of the base class.
 */
#include "sat/uSatElginLinker2.h"

#include "sat/uSatTanca.h"

const TPerfilSat& TSatElginLinker2::Perfil()
{
    static const TPerfilSat perfil{
        "TSatElginLinker2",
        "Elgin Linker 2",
        "0.06",
        "dllsat.so",
        "DLL dllsat.dll não localizada",
        TSatTanca::LigacoesTanca(),
        TFormaRespostaSat::Utf8ParaAnsi,
        TFormaRespostaSat::Utf8ParaAnsi,
    };
    return perfil;
}

TSatElginLinker2::TSatElginLinker2(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca) {}

std::string TSatElginLinker2::ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao)
{
    // Both members belong to this object, so a new driver starts without a kept reply and asks the
    // device first.
    return ConsultarStatusComCache(numeroSessao, codigoDeAtivacao, sConsultaStatusOperacional,
                                   sConsultaStatusOperacionalHora);
}
