#include "sat/uSatBematechRB1000FI_v2.h"

// The library has no error texts of its own: they follow the style of the
// other makes, naming the library.
const TPerfilSat& TSatBematechRB1000FI_v2::Perfil()
{
    static const TPerfilSat perfil{
        "TSatBematechRB1000FI_v2",
        "Bematech RB-1000 FI v2",
        "00.06",
        "BemaSAT.so",
        "DLL BemaSAT.dll não localizada",
        LigacoesNomeandoBiblioteca("BemaSAT.dll", true),
        TFormaRespostaSat::Utf8ParaAnsi,
        TFormaRespostaSat::Utf8ParaAnsi,
    };
    return perfil;
}

TSatBematechRB1000FI_v2::TSatBematechRB1000FI_v2(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca) {}
