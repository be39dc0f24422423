/*
 * Gives the base class a profile whose binding list is written out in full; the device calls then
 * run through TSatPadrao unchanged.
 */
#include "sat/uSatJS1000.h"

const TPerfilSat& TSatJS1000::Perfil()
{
    // The base constructor binds in this order and stops at the first missing function, so the
    // order decides which message is raised: a library lacking both ConsultarSAT and
    // EnviarDadosVenda reports EnviarDadosVenda. Calls do not depend on the order, as entry points
    // are stored by function.
    static const TPerfilSat perfil{
        "TSatJS1000",
        "Jetway JS-1000",
        "0.06",
        "SAT.so",
        "DLL SAT.dll não localizada",
        {
            {TFuncaoSat::EnviarDadosVenda, "Erro ao carregar função EnviarDadosVenda da DLL SAT.DLL"},
            {TFuncaoSat::CancelarUltimaVenda, "Erro ao carregar função CancelarUltimaVenda da DLL SAT.DLL"},
            {TFuncaoSat::ConsultarSAT, "Erro ao carregar função ConsultarSAT da DLL SAT.DLL"},
            {TFuncaoSat::TesteFimAFim, "Erro ao carregar função TesteFimAFim da DLL SAT.DLL"},
            {TFuncaoSat::ConsultarStatusOperacional,
             "Erro ao carregar função ConsultarStatusOperacional da DLL SAT.DLL"},
            {TFuncaoSat::ConsultarNumeroSessao, "Erro ao carregar função ConsultarNumeroSessao da DLL SAT.DLL"},
            {TFuncaoSat::AtualizarSoftwareSAT, "Erro ao carregar função AtualizarSoftwareSAT da DLL SAT.DLL"},
            {TFuncaoSat::ExtrairLogs, "Erro ao carregar função ExtrairLogs da DLL SAT.DLL"},
        },
        TFormaRespostaSat::Bytes,
        TFormaRespostaSat::Bytes,
    };
    return perfil;
}

TSatJS1000::TSatJS1000(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca) {}
