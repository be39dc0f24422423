/*
 * Supplies the Tanca make's data to the shared driver TSatPadrao: its names, its library and the
 * functions to bind. The constructor hands the profile to the base class, which can be done before
 * the object exists because Perfil is static.
 */
#include "sat/uSatTanca.h"

std::vector<TLigacaoFuncaoSat> TSatTanca::LigacoesTanca()
{
    // Each call builds a new list, so a caller may alter its copy without touching this profile.
    return {
        {TFuncaoSat::ConsultarSAT, "Erro ao carregar função ConsultarSAT da DLL SAT.DLL"},
        {TFuncaoSat::EnviarDadosVenda, "Erro ao carregar função EnviarDadosVenda da DLL SAT.DLL"},
        {TFuncaoSat::CancelarUltimaVenda, "Erro ao carregar a função CancelarUltimaVenda"},
        {TFuncaoSat::ConsultarNumeroSessao, "Erro ao carregar a função ConsultarNumeroSessao"},
        {TFuncaoSat::TesteFimAFim, "Error ao carregar a função TesteFimAFim"},
        {TFuncaoSat::ExtrairLogs, "Error ao carregar a função ExtrairLogs"},
        {TFuncaoSat::ConsultarStatusOperacional, "Error ao carregar a função ConsultarStatusOperacional"},
        {TFuncaoSat::AtualizarSoftwareSAT, "Error ao carregar a função AtualizarSoftwareSAT"},
    };
}

const TPerfilSat& TSatTanca::Perfil()
{
    // Built on the first call and kept, so the returned reference stays valid for later drivers.
    static const TPerfilSat perfil{
        "TSatTanca",
        "Tanca SDK 1000",
        "0.06",
        "sat.so",
        "DLL Sat.dll não localizada",
        LigacoesTanca(),
        TFormaRespostaSat::Utf8ParaAnsi,
        TFormaRespostaSat::Utf8ParaAnsi,
    };
    return perfil;
}

TSatTanca::TSatTanca(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca) {}
