#include "sat/uSatBematechRB1000FI.h"

// The library has no error texts of its own: they follow the style of the
// other makes, naming the library.
const TPerfilSat& TSatBematechRB1000FI::Perfil()
{
    static const TPerfilSat perfil{
        "TSatBematechRB1000FI",
        "Bematech RB-1000 FI",
        "00.06",
        "BemaSAT32.so",
        "DLL BemaSAT32.dll não localizada",
        LigacoesNomeandoBiblioteca("BemaSAT32.dll", false),
        TFormaRespostaSat::Utf8ParaAnsi,
        TFormaRespostaSat::Vazia,
    };
    return perfil;
}

TSatBematechRB1000FI::TSatBematechRB1000FI(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca) {}
