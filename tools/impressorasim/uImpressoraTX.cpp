/*
 * Turns the calls shared by two printer libraries into ESC/POS bytes on one open port. Work goes
 * through Chamada, which logs the call and narrows the answer to what the library can give, except
 * for FechaPorta, Enviar, Bmp and Gaveta, which answer directly because the libraries log those
 * themselves. Bytes leave through Enviar, so a closed port or a failed write comes back as Falhou.
 * IniciaPorta has to succeed first, and the barcode settings stay in FCodigo from one call to the
 * next.
 */
#include "tools/impressorasim/uImpressoraTX.h"

#include "platform/uFiles.h"

namespace impressorasim {

int TImpressoraTX::IniciaPorta(const char* porta, int velocidade)
{
    return Chamada("IniciaPorta", {Texto(porta)}, Falhou, [&](const TMemIniFile& ini) {
        if (!porta || !FPorta.Abrir(ini, porta, velocidade)) return Falhou;
        // A port that opens but refuses the setup bytes is closed again, so Aberto and
        // Le_Status_Gaveta do not report a printer that cannot be written to.
        if (!FPorta.Escrever(escpos::Inicializar() + escpos::TabelaDeCaracteres(escpos::TabelaDaPagina(1252)))) {
            FPorta.Fechar();
            return Falhou;
        }
        return Feito;
    });
}

int TImpressoraTX::FechaPorta()
{
    FPorta.Fechar();
    return Feito;
}

int TImpressoraTX::FormataTX(const char* texto, int tipoLetra, int italico, int sublinhado, int expandido,
                             int enfatizado)
{
    return Chamada(
        "FormataTX",
        {Texto(texto), Numero(tipoLetra), Numero(italico), Numero(sublinhado), Numero(expandido), Numero(enfatizado)},
        Falhou, [&](const TMemIniFile&) {
            // The null test comes before the text is joined to the command bytes below, where a
            // null pointer could not be used.
            if (!texto || tipoLetra < 1 || tipoLetra > 3) return Invalido;
            // The modes hold for this text alone.
            return Enviar(escpos::FonteB(tipoLetra == 1) + escpos::Sublinhado(sublinhado == 1) +
                          escpos::Negrito(enfatizado == 1) + escpos::Expandido(expandido == 1) + texto +
                          escpos::Expandido(false) + escpos::Negrito(false) + escpos::Sublinhado(false) +
                          escpos::FonteB(false));
        });
}

int TImpressoraTX::Enviar(const std::string& bytes) { return FPorta.Escrever(bytes) ? Feito : Falhou; }

int TImpressoraTX::ConfiguraCodigoBarras(int altura, int largura, int posicaoCaracteres, int fonte, int margem)
{
    return Chamada("ConfiguraCodigoBarras",
                   {Numero(altura), Numero(largura), Numero(posicaoCaracteres), Numero(fonte), Numero(margem)}, Falhou,
                   [&](const TMemIniFile&) {
                       // Everything is checked before FCodigo changes, so a refused call leaves
                       // the earlier barcode settings in force.
                       if (altura < 1 || altura > 255 || largura < 0 || largura > 2 || posicaoCaracteres < 0 ||
                           posicaoCaracteres > 3 || fonte < 0 || fonte > 1 || margem < 0 || margem > 575)
                           return Invalido;
                       // Widths 0 to 2 are the thin, medium and thick modules.
                       FCodigo = {altura, largura + 2, posicaoCaracteres, fonte, margem};
                       return Feito;
                   });
}

int TImpressoraTX::Simbolo(const std::string& simbolo)
{
    // An empty symbol counts as data that cannot be encoded, so the caller gets Invalido and
    // nothing is sent.
    if (simbolo.empty()) return Invalido;
    return Enviar(simbolo);
}

int TImpressoraTX::ImprimeCodigoBarrasCODE128(const char* codigo)
{
    return Chamada("ImprimeCodigoBarrasCODE128", {Texto(codigo)}, -1,
                   [&](const TMemIniFile&) { return Simbolo(escpos::Code128(codigo ? codigo : "", FCodigo)); });
}

int TImpressoraTX::ImprimeCodigoBarrasCODE39(const char* codigo)
{
    return Chamada("ImprimeCodigoBarrasCODE39", {Texto(codigo)}, -1,
                   [&](const TMemIniFile&) { return Simbolo(escpos::Code39(codigo ? codigo : "", FCodigo)); });
}

int TImpressoraTX::ImprimeCodigoQRCODE(int errorCorrectionLevel, int moduleSize, int codeType, int QRCodeVersion,
                                       int encodingModes, const char* codeQr)
{
    return Chamada(
        "ImprimeCodigoQRCODE",
        {Numero(errorCorrectionLevel), Numero(moduleSize), Numero(codeType), Numero(QRCodeVersion),
         Numero(encodingModes), Texto(codeQr)},
        -1, [&](const TMemIniFile&) {
            // The version is the smallest one; the symbol grows with the data.
            if (errorCorrectionLevel < 0 || errorCorrectionLevel > 3 || QRCodeVersion < 0 || QRCodeVersion > 40)
                return Invalido;
            // The level indexes the string: 0 gives L and 3 gives H. The range test above keeps
            // the index inside it.
            const std::string qr = escpos::QRCode(codeQr ? codeQr : "", moduleSize, "LMQH"[errorCorrectionLevel]);
            if (qr.empty()) return Invalido;
            // Centred on its own line.
            return Enviar(escpos::Alinhamento(1) + qr + escpos::Alinhamento(0));
        });
}

int TImpressoraTX::AcionaGuilhotina(int modo)
{
    return Chamada("AcionaGuilhotina", {Numero(modo)}, Falhou, [&](const TMemIniFile&) {
        if (modo != 0 && modo != 1) return Invalido;
        // Cortar receives true for the cut that leaves a point. With FModoTotal 0, modo 1 gives
        // true; with FModoTotal 1, modo 0 does.
        return Enviar(escpos::Avancar(3) + escpos::Cortar(modo != FModoTotal));
    });
}

int TImpressoraTX::Le_Status_Gaveta()
{
    return Chamada("Le_Status_Gaveta", {}, Falhou,
                   [&](const TMemIniFile&) { return FPorta.Aberto() ? Feito : Falhou; });
}

int TImpressoraTX::Bmp(const char* arquivo)
{
    // A missing file and a picture that yields no raster both answer Falhou before anything
    // reaches the printer.
    if (!arquivo || !FileExists(arquivo)) return Falhou;
    const std::string raster = escpos::RasterDeBmp(ReadFileBytes(arquivo));
    if (raster.empty()) return Falhou;
    return Enviar(raster);
}

int TImpressoraTX::Gaveta() { return Enviar(escpos::Gaveta(0, 50, 200)); }

}  // namespace impressorasim
