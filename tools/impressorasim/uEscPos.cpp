/*
 * Builds ESC/POS byte strings and keeps no state: nothing is sent here, the caller joins the
 * returned strings and writes them to the printer. Feeds, alignment and barcode sizes are clamped
 * into range, while barcode, QR and BMP input that cannot be coded gives an empty string, which
 * the caller must test before sending. Both barcode functions code their own symbol and hand it to
 * Simbolo, which puts the settings in front.
 */
#include "tools/impressorasim/uEscPos.h"

#include <cstdint>
#include <vector>

namespace escpos {

namespace {

const char ESC = '\x1B';
const char GS = '\x1D';

// Each value is cut to its low byte and appended singly, so zero parameters stay in the string; a
// C string literal would end at the first one.
std::string Cmd(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s += char(b & 0xFF);
    return s;
}

int Limite(int v, int minimo, int maximo) { return v < minimo ? minimo : v > maximo ? maximo : v; }

// Settings of a barcode, and the margin taken back after the symbol.
std::string Simbolo(const TConfiguracaoCodigo& c, const std::string& simbolo)
{
    // The margin goes out low byte first: 300 becomes 44, 1. The closing GS L sets it back to 0
    // for whatever is printed next.
    const int margem = Limite(c.Margem, 0, 65535);
    return Cmd({GS, 'h', Limite(c.Altura, 1, 255)}) + Cmd({GS, 'w', Limite(c.Largura, 2, 6)}) +
           Cmd({GS, 'H', Limite(c.Texto, 0, 3)}) + Cmd({GS, 'f', Limite(c.FonteTexto, 0, 1)}) +
           Cmd({GS, 'L', margem & 0xFF, margem >> 8}) + simbolo + Cmd({GS, 'L', 0, 0});
}

uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The weights add up to 1000, so this compares a grey level with 128 without fractions: pure red
// gives 76245 and is dark, pure green 149685 and is light.
bool Escuro(int r, int g, int b) { return r * 299 + g * 587 + b * 114 < 128 * 1000; }

}  // namespace

std::string Inicializar() { return Cmd({ESC, '@'}); }
std::string TabelaDeCaracteres(int tabela) { return Cmd({ESC, 't', tabela}); }

int TabelaDaPagina(int paginaDeCodigo)
{
    switch (paginaDeCodigo) {
    case 437: return 0;
    case 850: return 2;
    case 860: return 3;
    case 863: return 4;
    case 865: return 5;
    case 1252: return 16;
    case 858: return 19;
    // Test for -1 before calling TabelaDeCaracteres, which would send it as 255.
    default: return -1;
    }
}

std::string Negrito(bool ligado) { return Cmd({ESC, 'E', ligado ? 1 : 0}); }
std::string Sublinhado(bool ligado) { return Cmd({ESC, '-', ligado ? 1 : 0}); }
std::string FonteB(bool ligada) { return Cmd({ESC, 'M', ligada ? 1 : 0}); }
std::string Expandido(bool ligado) { return Cmd({GS, '!', ligado ? 0x10 : 0}); }
std::string Alinhamento(int alinhamento) { return Cmd({ESC, 'a', Limite(alinhamento, 0, 2)}); }
std::string ModoPagina() { return Cmd({ESC, 'L'}); }
std::string Avancar(int linhas) { return Cmd({ESC, 'd', Limite(linhas, 0, 255)}); }
std::string Cortar(bool parcial) { return Cmd({GS, 'V', parcial ? 1 : 0}); }
std::string AvancarECortar(int linhas) { return Cmd({GS, 'V', 66, Limite(linhas, 0, 255)}); }

std::string Gaveta(int pino, int ligado, int desligado)
{
    return Cmd({ESC, 'p', pino ? 1 : 0, Limite(ligado, 0, 255), Limite(desligado, 0, 255)});
}

std::string Code128(const std::string& dados, const TConfiguracaoCodigo& config)
{
    std::string corpo;
    if (dados.size() >= 2 && dados[0] == '{' && (dados[1] == 'A' || dados[1] == 'B' || dados[1] == 'C')) {
        corpo = dados;
    } else if (!dados.empty() && dados.size() % 2 == 0 && dados.find_first_not_of("0123456789") == std::string::npos) {
        corpo = "{C";
        // Two digits make one byte: "1234" becomes the values 12 and 34.
        for (size_t i = 0; i < dados.size(); i += 2) corpo += char((dados[i] - '0') * 10 + (dados[i + 1] - '0'));
    } else {
        for (unsigned char c : dados)
            if (c < 0x20 || c > 0x7E) return "";
        corpo = "{B" + dados;
    }
    // A prefix alone carries no data, so empty input ends here too. The count sent below must fit
    // one byte and includes the prefix: 4 for "1234".
    if (corpo.size() <= 2 || corpo.size() > 255) return "";
    return Simbolo(config, Cmd({GS, 'k', 73, int(corpo.size())}) + corpo);
}

std::string Code39(const std::string& dados, const TConfiguracaoCodigo& config)
{
    if (dados.empty() || dados.size() > 255 ||
        dados.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%") != std::string::npos)
        return "";
    return Simbolo(config, Cmd({GS, 'k', 69, int(dados.size())}) + dados);
}

std::string QRCode(const std::string& dados, int modulo, char correcao)
{
    const std::string niveis = "LMQH";
    const size_t nivel = niveis.find(correcao);
    if (dados.empty() || dados.size() > 7089 || nivel == std::string::npos || modulo < 1 || modulo > 16) return "";
    // The length also counts the bytes 49, 80, 48 before the data: 300 characters give 303, sent
    // low byte first as 47, 1.
    const size_t n = dados.size() + 3;
    return Cmd({GS, '(', 'k', 4, 0, 49, 65, 50, 0}) + Cmd({GS, '(', 'k', 3, 0, 49, 67, modulo}) +
           Cmd({GS, '(', 'k', 3, 0, 49, 69, int(48 + nivel)}) +
           Cmd({GS, '(', 'k', int(n & 0xFF), int(n >> 8), 49, 80, 48}) + dados + Cmd({GS, '(', 'k', 3, 0, 49, 81, 48});
}

std::string RasterDeBmp(const std::string& bmp)
{
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return "";
    const uint32_t inicioPixels = Le32(bmp, 10);
    const uint32_t cabecalho = Le32(bmp, 14);
    if (cabecalho < 40 || 14 + cabecalho > bmp.size()) return "";
    const int32_t largura = int32_t(Le32(bmp, 18));
    int32_t altura = int32_t(Le32(bmp, 22));
    const uint16_t bits = Le16(bmp, 28);
    const uint32_t compressao = Le32(bmp, 30);
    const bool deCimaParaBaixo = altura < 0;
    if (deCimaParaBaixo) altura = -altura;
    if (largura <= 0 || altura <= 0 || largura > 4096 || altura > 4096 || compressao != 0) return "";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return "";
    // BMP rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits take 32 bytes, not 30.
    const size_t linhaBmp = (size_t(largura) * bits + 31) / 32 * 4;
    // The offset is compared first because the unsigned subtraction would wrap. Past this line
    // each pixel read below stays inside the string.
    if (inicioPixels > bmp.size() || bmp.size() - inicioPixels < linhaBmp * size_t(altura)) return "";

    // The palette of the indexed formats, each entry blue, green, red, spare.
    std::vector<bool> paletaEscura;
    if (bits <= 8) {
        uint32_t cores = Le32(bmp, 46);
        if (cores == 0) cores = 1u << bits;
        const size_t inicioPaleta = 14 + cabecalho;
        // The palette must end before the pixels, which were already found to lie inside the file,
        // so its entries can be read unchecked.
        if (cores > 256 || inicioPaleta + size_t(cores) * 4 > inicioPixels) return "";
        for (uint32_t i = 0; i < cores; ++i) {
            const size_t p = inicioPaleta + i * 4;
            paletaEscura.push_back(Escuro(uint8_t(bmp[p + 2]), uint8_t(bmp[p + 1]), uint8_t(bmp[p])));
        }
    }

    const size_t bytesPorLinha = (size_t(largura) + 7) / 8;
    std::string pontos(bytesPorLinha * size_t(altura), '\0');
    for (int32_t y = 0; y < altura; ++y) {
        // Rows are stored bottom first unless the height was negative: of 5 rows, output row 0
        // then reads file row 4.
        const int32_t linhaArquivo = deCimaParaBaixo ? y : altura - 1 - y;
        const size_t inicio = inicioPixels + size_t(linhaArquivo) * linhaBmp;
        for (int32_t x = 0; x < largura; ++x) {
            bool escuro = false;
            if (bits == 24 || bits == 32) {
                const size_t p = inicio + size_t(x) * (bits / 8);
                escuro = Escuro(uint8_t(bmp[p + 2]), uint8_t(bmp[p + 1]), uint8_t(bmp[p]));
            } else {
                const size_t bit = size_t(x) * bits;
                const uint8_t byte = uint8_t(bmp[inicio + bit / 8]);
                // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 is shifted down
                // by 4 and pixel 1 by 0.
                const unsigned indice = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond the palette counts as light.
                escuro = indice < paletaEscura.size() && paletaEscura[indice];
            }
            if (escuro) pontos[size_t(y) * bytesPorLinha + size_t(x) / 8] |= char(0x80 >> (x % 8));
        }
    }
    return Cmd({GS, 'v', '0', 0, int(bytesPorLinha & 0xFF), int(bytesPorLinha >> 8), altura & 0xFF, altura >> 8}) +
           pontos;
}

}  // namespace escpos
