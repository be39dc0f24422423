// Stand-in for the Epson library "InterfaceEpsonNF": the functions the
// Epson drivers call, printing ESC/POS on the device of the port that
// IniciaPorta names, at the speed ConfiguraTaxaSerial set. Every answer of
// 0 is a failure. Le_Status answers 24 (on-line) while a port is open; a
// test sets another state in [RESPOSTAS]. See README.md.

#include "tools/impressorasim/uImpressoraTX.h"

using namespace impressorasim;

namespace {

// Done or failed only; AcionaGuilhotina(1) cuts through, (0) leaves a point.
TImpressoraTX gImpressora(true, 1);
int gVelocidade = 9600;

}  // namespace

IMPRESSORA_TX_FUNCOES(gImpressora, gVelocidade)

IMPRESSORA_API int ConfiguraTaxaSerial(int taxa)
{
    return Chamar("ConfiguraTaxaSerial", {Numero(taxa)}, 0, [&](const TMemIniFile&) {
        for (int valida : {9600, 19200, 38400, 57600, 115200})
            if (taxa == valida) {
                gVelocidade = taxa;
                return 1;
            }
        return 0;
    });
}

IMPRESSORA_API int AcionaGaveta()
{
    return Chamar("AcionaGaveta", {}, 0, [](const TMemIniFile&) { return gImpressora.Resposta(gImpressora.Gaveta()); });
}

IMPRESSORA_API int Le_Status()
{
    return Chamar("Le_Status", {}, 0, [](const TMemIniFile&) { return gImpressora.Aberta() ? 24 : 0; });
}

IMPRESSORA_API int ImprimeBmpEspecial(const char* arquivo, int x, int y, int angulo)
{
    return Chamar("ImprimeBmpEspecial", {Texto(arquivo), Numero(x), Numero(y), Numero(angulo)}, 0,
                  [&](const TMemIniFile&) { return angulo == 0 ? gImpressora.Resposta(gImpressora.Bmp(arquivo)) : 0; });
}
