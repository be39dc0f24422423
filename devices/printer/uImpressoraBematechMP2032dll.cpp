/*
 * Turns each printing request into a direct call of the maker's library and its numeric answer
 * into an exception. The constructor loads, binds and configures the model; after that a job runs
 * Preparar, the print calls and Liberar, with nothing buffered in between. Each call leaves its
 * answer in iRetorno, which is overwritten by the next. The meaning of an answer differs by entry,
 * so the tests are written per call: some accept only 1, others refuse only certain values.
 */
#include "devices/printer/uImpressoraBematechMP2032dll.h"

#include "platform/uClasses.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

namespace {

int Flag(bool valor) { return valor ? 1 : 0; }

// The library's number for the letter type; whatever is neither compressed nor elite, the normal
// font included, becomes 2.
int TipoLetra(TTipoFonte fonte)
{
    switch (fonte) {
    case tfComprimida: return 1;
    case tfElite: return 3;
    default: return 2;
    }
}

// Without a terminal row the port is an empty text, which Preparar still hands to the library,
// leaving it to the answer to decide.
std::string Porta() { return caixaPDV ? Trim(caixaPDV->PORTACOM()) : std::string(); }

}  // namespace

// Used directly, the driver looks up its library path under its own class name; the model classes
// pass theirs through the protected constructor.
TImpressoraBematechMP2032dll::TImpressoraBematechMP2032dll(int pModelo)
    : TImpressoraBematechMP2032dll("TImpressoraBematechMP2032dll", pModelo)
{
}

TImpressoraBematechMP2032dll::TImpressoraBematechMP2032dll(const std::string& classe, int pModelo)
    : FIntModelo(pModelo), Dll_Hwd(classe, NomeDll, ArquivoPadrao, "DLL MP2032.DLL não localizada")
{
    Dll_Hwd.Ligar(FIniciaPorta, "IniciaPorta");
    Dll_Hwd.Ligar(FFechaPorta, "FechaPorta");
    Dll_Hwd.Ligar(FConfiguraModeloImpressora, "ConfiguraModeloImpressora");
    Dll_Hwd.Ligar(FFormataTX, "FormataTX");
    Dll_Hwd.Ligar(FBematechTX, "BematechTX");
    Dll_Hwd.Ligar(FComandoTX, "ComandoTX");
    Dll_Hwd.Ligar(FAcionaGuilhotina, "AcionaGuilhotina");
    Dll_Hwd.Ligar(FConfiguraCodigoBarras, "ConfiguraCodigoBarras");
    Dll_Hwd.Ligar(FImprimeCodigoBarrasCODE128, "ImprimeCodigoBarrasCODE128");
    Dll_Hwd.Ligar(FImprimeCodigoBarrasCODE39, "ImprimeCodigoBarrasCODE39");
    Dll_Hwd.Ligar(FImprimeCodigoQRCODE, "ImprimeCodigoQRCODE");
    Dll_Hwd.Ligar(FLe_Status_Gaveta, "Le_Status_Gaveta");

    // Has to follow the binding, as it already calls through a bound pointer. An answer other than
    // 1 refuses the driver, so no object exists with an unconfigured model.
    iRetorno = FConfiguraModeloImpressora(pModelo);
    if (iRetorno != 1) throw Exception("Parametro Inválido ao configurar modelo da impressora");
}

void TImpressoraBematechMP2032dll::Preparar()
{
    const std::string porta = Porta();
    // Only 1 counts as an open port; the message carries the port name, so a wrong setting in the
    // terminal row shows at once.
    iRetorno = FIniciaPorta(porta.c_str());
    if (iRetorno != 1) throw Exception("Erro ao iniciar a porta da impressora " + porta);
}

// The answer is kept in iRetorno but not tested, so closing the port raises nothing.
void TImpressoraBematechMP2032dll::Liberar() { iRetorno = FFechaPorta(); }

void TImpressoraBematechMP2032dll::Imprimir(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                            bool expandido)
{
    // The library's order differs from this method's: letter type, italic (fixed at 0), underline,
    // expanded, bold. Swapping the flags would still compile, since they are all integers.
    iRetorno =
        FFormataTX(Utf8ToAnsi(pLinha).c_str(), TipoLetra(fonte), 0, Flag(sublinhado), Flag(expandido), Flag(negrito));
    if (iRetorno == 0) throw Exception("Erro de Comunicação");
}

void TImpressoraBematechMP2032dll::ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito,
                                              bool sublinhado, bool expandido)
{
    // The line break goes inside the formatted text, so a line costs one call and one answer to
    // test.
    Imprimir(pLinha + "\n", fonte, negrito, sublinhado, expandido);
}

void TImpressoraBematechMP2032dll::ImprimirTexto(const TStringList& pTexto)
{
    for (int i = 0; i < pTexto.Count(); ++i) {
        // Each line is sent by itself without letter type or style. A failure on the third line
        // raises with the first two already handed to the library.
        iRetorno = FBematechTX(Utf8ToAnsi(pTexto[i] + "\n").c_str());
        if (iRetorno == 0) throw Exception("Erro de Comunicação");
    }
}

void TImpressoraBematechMP2032dll::CortaPapel()
{
    // Only 0 and -2 raise; any other answer passes as a cut made.
    iRetorno = FAcionaGuilhotina(0);
    if (iRetorno == 0) throw Exception("Erro de comunicação com a impressora");
    if (iRetorno == -2) throw Exception("Parâmetro Inválido");
}

void TImpressoraBematechMP2032dll::AbrirGaveta()
{
    // ESC "v" with a pulse of 140.
    static const char comando[] = {'\x1B', '\x76', '\x8C'};
    // The array has no terminating zero, so the length 3 tells the library where the command ends.
    iRetorno = FComandoTX(comando, 3);
    if (iRetorno == 0) throw Exception("Erro de comunicação");
}

bool TImpressoraBematechMP2032dll::StatusDaGaveta()
{
    iRetorno = FLe_Status_Gaveta();
    if (iRetorno == 0) throw Exception("Erro de comunicação com a impressora");
    // After 0 has been raised as a communication error, 2 gives true and every other answer gives
    // false.
    return iRetorno == 2;
}

// Characters per line that a caller can lay out: 67 compressed, 48 elite, 50 otherwise. They
// belong to the letter types chosen in TipoLetra, so the two switches must change together.
int TImpressoraBematechMP2032dll::getColunas_Por_Linha(TTipoFonte pTipoFonte)
{
    switch (pTipoFonte) {
    case tfComprimida: return 67;
    case tfElite: return 48;
    default: return 50;
    }
}

void TImpressoraBematechMP2032dll::ConfigurarCodigoBarras(int margem)
{
    // Height 50, width 0, no text, font 1.
    iRetorno = FConfiguraCodigoBarras(50, 0, 0, 1, margem);
    if (iRetorno == -2) throw Exception("Parâmetro Inválido");
    if (iRetorno == -1) throw Exception("Erro de Execução");
    if (iRetorno == 0) throw Exception("Erro de Comunicação");
}

void TImpressoraBematechMP2032dll::ImprimirSimbolo(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    // Every type other than tcCode39 goes out as CODE128, tc128C included.
    iRetorno = tipoCodigo == tcCode39 ? FImprimeCodigoBarrasCODE39(pDados.c_str())
                                      : FImprimeCodigoBarrasCODE128(pDados.c_str());
    if (iRetorno == -2) throw Exception("Parametro Inválido");
    if (iRetorno == -1) throw Exception("Erro de execução");
}

void TImpressoraBematechMP2032dll::ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo)
{
    if (pDados.empty()) return;
    // The setting is made again for each symbol because ImprimirQRCode configures the margin as
    // 120; without this call a barcode after a QR code would follow that one instead of 12.
    ConfigurarCodigoBarras(12);
    ImprimirSimbolo(pDados, tipoCodigo);
}

void TImpressoraBematechMP2032dll::ImprimirQRCode(const std::string& pDados)
{
    // Empty data returns before the library is touched, so neither the margin nor the paper
    // changes.
    if (pDados.empty()) return;
    ConfigurarCodigoBarras(120);
    // Error correction 0, module size 6, code type 0, version 10, encoding 1.
    iRetorno = FImprimeCodigoQRCODE(0, 6, 0, 10, 1, pDados.c_str());
    if (iRetorno == -2) throw Exception("Parâmetro inválido");
    if (iRetorno == -1) throw Exception("Erro de Execução");
}
