#include "devices/printer/uImpressoraBematechMP2500TH.h"

void TImpressoraBematechMP2500TH::ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    if (pDados.empty()) return;
    if (pDados.size() <= 40) {
        ConfigurarCodigoBarras(12);
        ImprimirSimbolo(pDados, tipoCodigo);
        return;
    }
    // Characters 1 to 22 and 23 to 44: the two halves of an access key.
    ConfigurarCodigoBarras(140);
    ImprimirSimbolo(pDados.substr(0, 22), tipoCodigo);
    ImprimirLn("", tfNormal, false, false, false);
    ImprimirSimbolo(pDados.substr(22, 22), tipoCodigo);
}
