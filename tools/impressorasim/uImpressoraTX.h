#pragma once
// The printer behind the text-and-command libraries of Bematech ("MP2032")
// and Epson ("InterfaceEpsonNF"), which share most of their functions: a
// port opened on the device, formatted text in Windows-1252, raw commands,
// barcodes after their configuration, QR codes, BMP pictures, the cut and
// the drawer. The functions both libraries export are here whole, logged
// and answered (see uImpressoraSim); each library adds its own.
//
// Answers: 1 done, 0 the printer did not take it (no port, a failed write),
// -2 an invalid argument and -1 an execution error; a library that knows
// only done and failed answers 0 for every failure.

#include "tools/impressorasim/uEscPos.h"
#include "tools/impressorasim/uImpressoraSim.h"

#include <string>

namespace impressorasim {

class TImpressoraTX {
public:
    static constexpr int Feito = 1;
    static constexpr int Falhou = 0;
    static constexpr int Invalido = -2;

    // apenasFeitoOuFalhou: every failure answers 0. modoTotal: the mode of
    // AcionaGuilhotina that cuts through (the other leaves a point).
    TImpressoraTX(bool apenasFeitoOuFalhou, int modoTotal)
        : FApenasFeitoOuFalhou(apenasFeitoOuFalhou), FModoTotal(modoTotal)
    {
    }

    // Opens the port's device and sets the printer to Windows-1252.
    int IniciaPorta(const char* porta, int velocidade);
    // letter: 1 compressed (font B), 2 normal, 3 elite (font A).
    int FormataTX(const char* texto, int tipoLetra, int italico, int sublinhado, int expandido, int enfatizado);
    int ConfiguraCodigoBarras(int altura, int largura, int posicaoCaracteres, int fonte, int margem);
    int ImprimeCodigoBarrasCODE128(const char* codigo);
    int ImprimeCodigoBarrasCODE39(const char* codigo);
    // correction 0 to 3 (L, M, Q, H), module 1 to 16, version 0 to 40.
    int ImprimeCodigoQRCODE(int errorCorrectionLevel, int moduleSize, int codeType, int QRCodeVersion,
                            int encodingModes, const char* codeQr);
    int AcionaGuilhotina(int modo);
    // 1 (the drawer closed) while a port is open, 0 otherwise.
    int Le_Status_Gaveta();

    // The unlogged work of the library's own functions.
    int FechaPorta();
    int Enviar(const std::string& bytes);
    int Bmp(const char* arquivo);
    int Gaveta();
    bool Aberta() const { return FPorta.Aberto(); }
    // The answer as the library gives it.
    int Resposta(int r) const { return FApenasFeitoOuFalhou && r != Feito ? Falhou : r; }

private:
    int Simbolo(const std::string& simbolo);
    int Chamada(const char* funcao, std::initializer_list<std::string> argumentos, int falha,
                const std::function<int(const TMemIniFile&)>& corpo)
    {
        return Chamar(funcao, argumentos, Resposta(falha),
                      [&](const TMemIniFile& ini) { return Resposta(corpo(ini)); });
    }

    const bool FApenasFeitoOuFalhou;
    const int FModoTotal;
    TDispositivo FPorta;
    escpos::TConfiguracaoCodigo FCodigo;
};

}  // namespace impressorasim

// Exports the functions both libraries have, on their printer object and
// the speed expression of IniciaPorta.
#define IMPRESSORA_TX_FUNCOES(impressora, velocidade)                                                                 \
    IMPRESSORA_API int IniciaPorta(const char* porta) { return impressora.IniciaPorta(porta, velocidade); }           \
    IMPRESSORA_API int FormataTX(const char* texto, int tipoLetra, int italico, int sublinhado, int expandido,        \
                                 int enfatizado)                                                                      \
    {                                                                                                                 \
        return impressora.FormataTX(texto, tipoLetra, italico, sublinhado, expandido, enfatizado);                    \
    }                                                                                                                 \
    IMPRESSORA_API int AcionaGuilhotina(int modo) { return impressora.AcionaGuilhotina(modo); }                       \
    IMPRESSORA_API int ConfiguraCodigoBarras(int altura, int largura, int posicaoCaracteres, int fonte, int margem)   \
    {                                                                                                                 \
        return impressora.ConfiguraCodigoBarras(altura, largura, posicaoCaracteres, fonte, margem);                   \
    }                                                                                                                 \
    IMPRESSORA_API int ImprimeCodigoBarrasCODE128(const char* codigo)                                                 \
    {                                                                                                                 \
        return impressora.ImprimeCodigoBarrasCODE128(codigo);                                                         \
    }                                                                                                                 \
    IMPRESSORA_API int ImprimeCodigoBarrasCODE39(const char* codigo)                                                  \
    {                                                                                                                 \
        return impressora.ImprimeCodigoBarrasCODE39(codigo);                                                          \
    }                                                                                                                 \
    IMPRESSORA_API int ImprimeCodigoQRCODE(int errorCorrectionLevel, int moduleSize, int codeType, int QRCodeVersion, \
                                           int encodingModes, const char* codeQr)                                     \
    {                                                                                                                 \
        return impressora.ImprimeCodigoQRCODE(errorCorrectionLevel, moduleSize, codeType, QRCodeVersion,              \
                                              encodingModes, codeQr);                                                 \
    }                                                                                                                 \
    IMPRESSORA_API int Le_Status_Gaveta() { return impressora.Le_Status_Gaveta(); }
