/*
 * Turns the binding list shared with TSatTanca into one of seven functions and leaves the device
 * calls to the base class.
 */
#include "sat/uSatEpson.h"

#include "shell/uFuncoesUteis.h"

#include "sat/uSatTanca.h"

const TPerfilSat& TSatEpson::Perfil()
{
    static const TPerfilSat perfil = [] {
        std::vector<TLigacaoFuncaoSat> ligacoes = TSatTanca::LigacoesTanca();
        ligacoes.pop_back();  // AtualizarSoftwareSAT
        // The indexes rely on the shared list starting with ConsultarSAT and EnviarDadosVenda, in
        // that order.
        ligacoes[0].MensagemAusente = "Erro ao carregar função ConsultarSAT da DLL GERSAT.dll";
        ligacoes[1].MensagemAusente = "Erro ao carregar função EnviarDadosVenda da DLL GERSAT.dll";
        return TPerfilSat{
            "TSatEpson",
            "Epson SAT",
            "0.06",
            "GERSAT.so",
            "DLL GERSAT.dll não localizada",
            ligacoes,
            TFormaRespostaSat::Utf8ParaAnsi,
            TFormaRespostaSat::Vazia,
        };
    }();
    return perfil;
}

TSatEpson::TSatEpson(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca)
{
    // The base constructor has just set the library to stay loaded, so this call has to come after
    // it.
    LiberarBibliotecaAoDestruir();
}

TSatEpson::~TSatEpson() { GravaLogTXT("TSatEpson.Destroy"); }
