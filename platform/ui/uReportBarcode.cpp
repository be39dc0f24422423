/*
 * Turns text into bare symbol geometry with no physical size: a QR code becomes a square grid of
 * dark flags, a Code 128 a list of bars measured in modules. Each function copies the library's
 * result into plain vectors and frees the library's symbol on return or throw. They share no
 * state, and raise Exception when encoding fails.
 */
#include "platform/ui/uReportBarcode.h"

#include <qrencode.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <zint.h>

TQRSymbol EncodeQRCode(const std::string& data, char level)
{
    // Letters other than L, Q and H, lower case included, get level M.
    QRecLevel l = QR_ECLEVEL_M;
    switch (level) {
    case 'L': l = QR_ECLEVEL_L; break;
    case 'Q': l = QR_ECLEVEL_Q; break;
    case 'H': l = QR_ECLEVEL_H; break;
    default: break;
    }
    // Byte mode over the UTF-8 text: what a reader gives back is the text
    // exactly, whatever characters it holds.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, l), QRcode_free);
    // Empty text ends here too, since the library refuses it.
    if (!code)
        throw Exception("Não foi possível gerar o QR Code (" + std::string(std::strerror(errno)) + "), " +
                        IntToStr(int64_t(data.size())) + " bytes");
    TQRSymbol s;
    s.Side = code->width;
    s.Dark.resize(size_t(s.Side) * size_t(s.Side));
    // Only bit 0 tells dark from light. Modules run row by row: (x, y) is at y * Side + x.
    for (size_t i = 0; i < s.Dark.size(); ++i) s.Dark[i] = (code->data[i] & 1) != 0;
    return s;
}

TBarcodeBars EncodeCode128C(const std::string& digits)
{
    // Subset C packs two digits per character: "1234" passes, "123" and "" throw.
    bool ok = !digits.empty() && digits.size() % 2 == 0;
    for (char c : digits) ok = ok && c >= '0' && c <= '9';
    if (!ok) throw Exception("Código de barras 128C aceita somente dígitos em pares: \"" + digits + "\"");

    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) throw Exception("Não foi possível gerar o código de barras");
    // Pairs of digits only: the encoder writes the whole text in subset C.
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    // Without margins the vector spans exactly symbol->width modules, which the unit below relies
    // on.
    symbol->whitespace_width = 0;
    int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(digits.data()), int(digits.size()));
    // Lower nonzero codes are warnings, and the symbol is still usable.
    if (rc >= ZINT_ERROR) throw Exception("Não foi possível gerar o código de barras: " + std::string(symbol->errtxt));
    rc = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        throw Exception("Não foi possível gerar o código de barras: " + std::string(symbol->errtxt));

    TBarcodeBars bars;
    bars.Modules = symbol->width;
    // Vector units per module: width 180 over 90 modules gives 2, so a bar at 20, 4 wide, becomes
    // {10, 2}.
    double unit = double(symbol->vector->width) / symbol->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        int start = int(std::lround(r->x / unit));
        int width = int(std::lround(r->width / unit));
        if (width > 0) bars.Bars.push_back({start, width});
    }
    return bars;
}
