#pragma once
// What the printer stand-in libraries share: their settings file, the call
// log, answers set per function, and the printer's device file that the
// ESC/POS bytes go to (see README.md).

#include "platform/uIniFiles.h"

#include <functional>
#include <initializer_list>
#include <string>

#define IMPRESSORA_API extern "C" __attribute__((visibility("default")))

namespace impressorasim {

// The file named by IMPRESSORA_SIM_CONFIG, otherwise "ImpressoraSim.ini"
// beside the library. Read afresh at every call.
std::string ArquivoConfiguracao();

// One argument as the call log writes it.
std::string Texto(const char* s);          // "..." with \n, \r, \t, \", \\ and \xHH escapes; nil
std::string TextoLargo(const wchar_t* s);  // L"..." likewise
std::string Numero(long long n);
std::string Bytes(const unsigned char* p, size_t n);        // [1B 70 00]
std::string Ponteiro(const void* p, const void* esperado);  // "impressora", nil or "?"

// Runs one call of a library function: the answer set for it in
// [RESPOSTAS] (key: the function's name) when there is one, otherwise the
// body's; then writes "Funcao(arg, ...) = answer" to the call log, when
// [IMPRESSORA] Log names one. Calls run one at a time. A body that throws
// answers falha.
int Chamar(const char* funcao, std::initializer_list<std::string> argumentos, int falha,
           const std::function<int(const TMemIniFile&)>& corpo);

// The printer's device: the device file the port name maps to.
class TDispositivo {
public:
    ~TDispositivo() { Fechar(); }
    // [PORTAS] maps a port name ("COM1", "USB", any other) to a device
    // file; without a line of its own "COMn" is /dev/ttyS<n-1> and "USB"
    // /dev/usb/lp0, and any other name has none ("").
    static std::string Caminho(const TMemIniFile& ini, const std::string& porta);
    // Opens the device of the port (closing the one held before); a
    // terminal device is set to raw mode at the speed. A plain file is
    // written at its end, and made when missing.
    bool Abrir(const TMemIniFile& ini, const std::string& porta, int velocidade);
    void Fechar();
    bool Aberto() const { return FHandle >= 0; }
    // false when the device did not take every byte (or none is open).
    bool Escrever(const std::string& bytes) const;

private:
    int FHandle = -1;
};

// The bytes of a text given with its length, 0 meaning up to its NUL.
std::string Bytes(const char* texto, int tamanho);

}  // namespace impressorasim
