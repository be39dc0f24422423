// Stand-in for the Toledo library "P05": the three functions the Toledo Prix
// driver calls, speaking our own framing over a serial port.
//
//   AbrePorta(port, baud code, data-bits code, parity code) -> 1 opened, 0 not
//   PegaPeso(option, 6-byte buffer, folder)                  -> 1 weight read, 0 none
//   FechaPorta()                                             -> 1
//
// A weighing sends ENQ (0x05) and expects STX (0x02), six ASCII characters
// (the weight in grams) and ETX (0x03) within the reply time-out. The six
// characters are handed over as they came; the driver reads them as a
// number. See README.md.

#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uSerialPort.h"
#include "platform/uSysUtils.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

#define P05_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr char ENQ = '\x05';
constexpr char STX = '\x02';
constexpr char ETX = '\x03';

std::mutex gMutex;
TSerialPort gPorta;
int gTempoLimite = 1000;

// P05_CONFIG, otherwise "P05.ini" beside the library.
std::string ArquivoConfiguracao()
{
    if (const char* env = std::getenv("P05_CONFIG"); env && *env) return env;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ArquivoConfiguracao), &info) && info.dli_fname)
        return ExtractFilePath(info.dli_fname) + "P05.ini";
    return "P05.ini";
}

bool Configuracao(int baud, int dados, int paridade, TSerialSettings& s)
{
    static const int velocidades[] = {2400, 4800, 9600, 19200, 38400};
    if (baud < 0 || baud > 4 || dados < 0 || dados > 1 || paridade < 0 || paridade > 2) return false;
    s.BaudRate = velocidades[baud];
    s.DataBits = dados == 0 ? 7 : 8;
    s.Parity = paridade == 1 ? spOdd : paridade == 2 ? spEven : spNone;
    s.StopBits = 1;
    return true;
}

}  // namespace

P05_API int AbrePorta(int porta, int baudRate, int dataBits, int paridade)
{
    std::lock_guard<std::mutex> lock(gMutex);
    try {
        gPorta.Close();
        TSerialSettings s;
        if (!Configuracao(baudRate, dataBits, paridade, s)) return 0;
        const std::string arquivo = ArquivoConfiguracao();
        const std::string caminho = SerialDevicePath("COM" + std::to_string(porta), arquivo, "PORTAS_SERIAIS");
        if (caminho.empty()) return 0;
        gTempoLimite = TMemIniFile(arquivo).ReadInteger("P05", "TempoLimite", 1000);
        gPorta.Open(caminho, s);
        return 1;
    } catch (...) {
        return 0;
    }
}

P05_API int PegaPeso(int opcao, char* peso, const char* diretorio)
{
    (void)opcao;
    (void)diretorio;
    std::lock_guard<std::mutex> lock(gMutex);
    if (!peso || !gPorta.IsOpen()) return 0;
    try {
        gPorta.ClearInput();
        gPorta.Send(std::string(1, ENQ), gTempoLimite);
        // Bytes before the last STX are noise; a frame whose ETX does not
        // come in time, or that is not six characters long, is no weight.
        const std::string resposta = gPorta.ReadUntil(ETX, gTempoLimite, 256);
        const size_t inicio = resposta.rfind(STX);
        if (resposta.empty() || resposta.back() != ETX || inicio == std::string::npos) return 0;
        const std::string quadro = resposta.substr(inicio + 1, resposta.size() - inicio - 2);
        if (quadro.size() != 6) return 0;
        std::memcpy(peso, quadro.data(), 6);
        return 1;
    } catch (...) {
        return 0;
    }
}

P05_API int FechaPorta()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gPorta.Close();
    return 1;
}
