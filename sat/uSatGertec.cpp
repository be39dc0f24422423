/*
 * Binds the functions of the shared list except the update and logs the driver's destruction.
 */
#include "sat/uSatGertec.h"

#include "shell/uFuncoesUteis.h"

#include "sat/uSatTanca.h"

const TPerfilSat& TSatGertec::Perfil()
{
    static const TPerfilSat perfil = [] {
        std::vector<TLigacaoFuncaoSat> ligacoes = TSatTanca::LigacoesTanca();
        // An entry left in the list is mandatory: the base constructor throws at the first
        // function the library lacks.
        ligacoes.pop_back();  // AtualizarSoftwareSAT
        return TPerfilSat{
            "TSatGertec",
            "Gertec SAT",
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

TSatGertec::TSatGertec(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca)
{
    // Reverses, for this make, the base constructor's choice to keep a bound library loaded.
    LiberarBibliotecaAoDestruir();
}

TSatGertec::~TSatGertec() { GravaLogTXT("TSatGertec.Destroy"); }
