#pragma once
// The ESC/POS commands the printer stand-ins write to the printer's device:
// text modes, alignment, feeds, cuts, the drawer pulse, Code 128 and Code 39
// barcodes, QR codes and raster images made from BMP files.

#include <string>

namespace escpos {

std::string Inicializar();                   // ESC @
std::string TabelaDeCaracteres(int tabela);  // ESC t n
// The ESC t table of a code page: 437 0, 850 2, 860 3, 863 4, 865 5,
// 1252 16, 858 19; -1 for any other.
int TabelaDaPagina(int paginaDeCodigo);
std::string Negrito(bool ligado);                         // ESC E n
std::string Sublinhado(bool ligado);                      // ESC - n
std::string FonteB(bool ligada);                          // ESC M n
std::string Expandido(bool ligado);                       // GS ! (double width)
std::string Alinhamento(int alinhamento);                 // ESC a n: 0 left, 1 centre, 2 right
std::string ModoPagina();                                 // ESC L
std::string Avancar(int linhas);                          // ESC d n
std::string Cortar(bool parcial);                         // GS V 0 / GS V 1
std::string AvancarECortar(int linhas);                   // GS V 66 n
std::string Gaveta(int pino, int ligado, int desligado);  // ESC p

struct TConfiguracaoCodigo {
    int Altura = 50;  // dots
    int Largura = 2;  // module width, 2 to 6
    int Texto = 0;    // human-readable text: 0 none, 1 above, 2 below, 3 both
    int FonteTexto = 0;
    int Margem = 0;  // left margin in dots, for the symbol alone
};
// "" when the data cannot be coded. Code 128 takes code set C for an even
// count of digits, code set B otherwise, and data already starting with a
// code set ("{A", "{B", "{C") as it is.
std::string Code128(const std::string& dados, const TConfiguracaoCodigo& config);
std::string Code39(const std::string& dados, const TConfiguracaoCodigo& config);
// correcao: 'L', 'M', 'Q' or 'H'; modulo 1 to 16. "" when it cannot be coded.
std::string QRCode(const std::string& dados, int modulo, char correcao);
// GS v 0 of the picture of a BMP file (1, 4, 8, 24 or 32 bits per pixel,
// uncompressed), dark pixels black; "" when the bytes are no such file.
std::string RasterDeBmp(const std::string& bmp);

}  // namespace escpos
