// Stand-in for the Elgin i7 library "HprtPrinter": one printer object, its
// port (the name PrtPortOpenW gives, mapped to a device like every port),
// text, symbols, raw commands and the text modes, all as ESC/POS. Answers
// 0 done and a negative code on failure (-1 the printer did not take it, -2
// an invalid argument, -3 the port does not open, -6 no printer object);
// the print calls answer the count of bytes sent. See README.md.

#include "tools/impressorasim/uEscPos.h"
#include "tools/impressorasim/uImpressoraSim.h"

#include <string>

using namespace impressorasim;

namespace {

struct TImpressora {
    TDispositivo Porta;
    int Tabela = 0;  // ESC t table of the character set in use
};

TImpressora gImpressora;
bool gCriada = false;

std::string Estreito(const wchar_t* s)
{
    std::string saida;
    for (const wchar_t* p = s; p && *p; ++p) saida += *p < 0x80 ? char(*p) : '?';
    return saida;
}

bool Valida(void* printer) { return gCriada && printer == &gImpressora; }

int Enviar(void* printer, const std::string& bytes)
{
    if (!Valida(printer)) return -6;
    if (!gImpressora.Porta.Aberto() || !gImpressora.Porta.Escrever(bytes)) return -1;
    return 0;
}

std::string P(const void* printer) { return Ponteiro(printer, &gImpressora); }

}  // namespace

IMPRESSORA_API int PrtPrinterCreatorW(void** printer, const wchar_t* model)
{
    return Chamar("PrtPrinterCreatorW", {printer ? "&printer" : "nil", TextoLargo(model)}, -2, [&](const TMemIniFile&) {
        if (!printer || Estreito(model).empty()) return -2;
        // The library serves one printer: a new object starts it afresh.
        gImpressora.Porta.Fechar();
        gImpressora.Tabela = 0;
        gCriada = true;
        *printer = &gImpressora;
        return 0;
    });
}

IMPRESSORA_API int PrtPortOpenW(void* printer, const wchar_t* portSetting)
{
    return Chamar("PrtPortOpenW", {P(printer), TextoLargo(portSetting)}, -3, [&](const TMemIniFile& ini) {
        if (!Valida(printer)) return -6;
        return gImpressora.Porta.Abrir(ini, Estreito(portSetting), 9600) ? 0 : -3;
    });
}

IMPRESSORA_API int PrtPortClose(void* printer)
{
    return Chamar("PrtPortClose", {P(printer)}, -1, [&](const TMemIniFile&) {
        if (!Valida(printer)) return -6;
        gImpressora.Porta.Fechar();
        return 0;
    });
}

IMPRESSORA_API int PrtPrinterInitialize(void* printer)
{
    // ESC @ takes the printer back to its first character set: the library
    // sets the one in use again.
    return Chamar("PrtPrinterInitialize", {P(printer)}, -1, [&](const TMemIniFile&) {
        return Enviar(printer, escpos::Inicializar() + escpos::TabelaDeCaracteres(gImpressora.Tabela));
    });
}

IMPRESSORA_API int PrtPrintTextSA(void* printer, const char* data)
{
    return Chamar("PrtPrintTextSA", {P(printer), Texto(data)}, -1, [&](const TMemIniFile&) {
        if (!data) return -2;
        const std::string texto(data);
        const int r = Enviar(printer, texto);
        return r < 0 ? r : int(texto.size());
    });
}

IMPRESSORA_API int PrtPrintSymbolW(void* printer, int symbolType, const wchar_t* symbolData, int errLevel, int width,
                                   int height, int alignment)
{
    return Chamar("PrtPrintSymbolW",
                  {P(printer), Numero(symbolType), TextoLargo(symbolData), Numero(errLevel), Numero(width),
                   Numero(height), Numero(alignment)},
                  -1, [&](const TMemIniFile&) {
                      // 104 is the QR code; error levels 48 to 51 are L, M, Q and H.
                      if (symbolType != 104 || errLevel < 48 || errLevel > 51 || alignment < 0 || alignment > 2)
                          return -2;
                      const std::string dados = Estreito(symbolData);
                      if (dados.empty()) return Valida(printer) ? 0 : -6;
                      const std::string qr = escpos::QRCode(dados, width, "LMQH"[errLevel - 48]);
                      if (qr.empty()) return -2;
                      const std::string bytes = escpos::Alinhamento(alignment) + qr + escpos::Alinhamento(0);
                      const int r = Enviar(printer, bytes);
                      return r < 0 ? r : int(bytes.size());
                  });
}

IMPRESSORA_API int PrtDirectIO(void* printer, const unsigned char* writeData, unsigned int writeNum,
                               unsigned char* readData, unsigned int readNum, unsigned int* readedNum)
{
    return Chamar("PrtDirectIO",
                  {P(printer), Bytes(writeData, writeNum), Numero(writeNum), readData ? "buffer" : "nil",
                   Numero(readNum), readedNum ? "&lidos" : "nil"},
                  -1, [&](const TMemIniFile&) {
                      if (!writeData && writeNum) return -2;
                      if (readedNum) *readedNum = 0;
                      const int r = Enviar(printer, std::string(reinterpret_cast<const char*>(writeData), writeNum));
                      return r < 0 ? r : int(writeNum);
                  });
}

IMPRESSORA_API int PrtSetTextBold(void* printer, int bold)
{
    return Chamar("PrtSetTextBold", {P(printer), Numero(bold)}, -1,
                  [&](const TMemIniFile&) { return Enviar(printer, escpos::Negrito(bold == 1)); });
}

IMPRESSORA_API int PrtSetTextFont(void* printer, int font)
{
    return Chamar("PrtSetTextFont", {P(printer), Numero(font)}, -1, [&](const TMemIniFile&) {
        return font == 0 || font == 1 ? Enviar(printer, escpos::FonteB(font == 1)) : -2;
    });
}

IMPRESSORA_API int PrtSetCharacterSet(void* printer, int characterSet)
{
    return Chamar("PrtSetCharacterSet", {P(printer), Numero(characterSet)}, -1, [&](const TMemIniFile&) {
        const int tabela = escpos::TabelaDaPagina(characterSet);
        if (tabela < 0) return -2;
        const int r = Enviar(printer, escpos::TabelaDeCaracteres(tabela));
        if (r == 0) gImpressora.Tabela = tabela;
        return r;
    });
}
