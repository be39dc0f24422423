// Stand-in for the Bematech library "MP2032": the functions the Bematech
// drivers call, printing ESC/POS on the device of the port that IniciaPorta
// names (at 9600 baud on a serial line). Answers as the maker's: 1 done, 0
// a communication failure, -1 an execution error, -2 an invalid argument.
// See README.md.

#include "tools/impressorasim/uImpressoraTX.h"

using namespace impressorasim;

namespace {

// AcionaGuilhotina(0) cuts through, (1) leaves a point.
TImpressoraTX gImpressora(false, 0);

}  // namespace

IMPRESSORA_TX_FUNCOES(gImpressora, 9600)

IMPRESSORA_API int FechaPorta()
{
    return Chamar("FechaPorta", {}, 0, [](const TMemIniFile&) { return gImpressora.FechaPorta(); });
}

IMPRESSORA_API int ConfiguraModeloImpressora(int modelo)
{
    return Chamar("ConfiguraModeloImpressora", {Numero(modelo)}, 0,
                  [&](const TMemIniFile&) { return modelo >= 0 && modelo <= 8 ? 1 : -2; });
}

IMPRESSORA_API int BematechTX(const char* texto)
{
    return Chamar("BematechTX", {Texto(texto)}, 0,
                  [&](const TMemIniFile&) { return texto ? gImpressora.Enviar(texto) : -2; });
}

IMPRESSORA_API int ComandoTX(const char* comando, int tamanho)
{
    return Chamar(
        "ComandoTX",
        {Bytes(reinterpret_cast<const unsigned char*>(comando), tamanho > 0 ? size_t(tamanho) : 0), Numero(tamanho)}, 0,
        [&](const TMemIniFile&) {
            if (!comando || tamanho <= 0) return -2;
            return gImpressora.Enviar(std::string(comando, size_t(tamanho)));
        });
}
