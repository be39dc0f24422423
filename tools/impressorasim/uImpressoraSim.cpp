/*
 * Runs the exported printer functions and owns the device they write to. Chamar takes the lock,
 * reads the settings, gets the answer from them or from the body it is given, and logs the call.
 * Bodies reach the printer through a TDispositivo, whose Abrir must succeed before Escrever can
 * send anything. The text helpers turn arguments into their log form before Chamar starts.
 */
#include "tools/impressorasim/uImpressoraSim.h"

#include "platform/uFiles.h"
#include "platform/uSerialPort.h"
#include "platform/uSysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace impressorasim {

namespace {

// Recursive, so a body that calls Chamar again on the same thread does not block itself.
std::recursive_mutex& Trava()
{
    static std::recursive_mutex trava;
    return trava;
}

// Keeps a logged call on one line and in plain ASCII: byte E7 becomes \xE7.
void Escapar(std::string& saida, unsigned char c)
{
    switch (c) {
    case '\n': saida += "\\n"; return;
    case '\r': saida += "\\r"; return;
    case '\t': saida += "\\t"; return;
    case '"': saida += "\\\""; return;
    case '\\': saida += "\\\\"; return;
    default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
        saida += char(c);
        return;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    saida += hex;
}

void EscreverLog(const TMemIniFile& ini, const std::string& linha)
{
    const std::string log = Trim(ini.ReadString("IMPRESSORA", "Log", ""));
    if (log.empty()) return;
    try {
        AppendFileBytes(log, linha + "\n");
    } catch (...) {
        // A log that cannot be written never changes what the printer does.
    }
}

}  // namespace

std::string ArquivoConfiguracao()
{
    if (const char* env = std::getenv("IMPRESSORA_SIM_CONFIG"); env && *env) return env;
    Dl_info info{};
    // Finds the loaded module that holds this function, so the settings file is looked for beside
    // it; the working directory is the last resort.
    if (dladdr(reinterpret_cast<void*>(&ArquivoConfiguracao), &info) && info.dli_fname)
        return ExtractFilePath(info.dli_fname) + "ImpressoraSim.ini";
    return "ImpressoraSim.ini";
}

std::string Texto(const char* s)
{
    if (!s) return "nil";
    std::string saida = "\"";
    for (const char* p = s; *p; ++p) Escapar(saida, (unsigned char)*p);
    return saida + "\"";
}

std::string TextoLargo(const wchar_t* s)
{
    if (!s) return "nil";
    std::string saida = "L\"";
    for (const wchar_t* p = s; *p; ++p) {
        if (*p < 0x80) Escapar(saida, (unsigned char)*p);
        else
            saida += "?";
    }
    return saida + "\"";
}

std::string Numero(long long n) { return std::to_string(n); }

std::string Bytes(const unsigned char* p, size_t n)
{
    if (!p) return "nil";
    std::string saida = "[";
    for (size_t i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", p[i]);
        if (i) saida += ' ';
        saida += hex;
    }
    return saida + "]";
}

// Logs a word instead of the address, which could differ from run to run.
std::string Ponteiro(const void* p, const void* esperado)
{
    if (!p) return "nil";
    return p == esperado ? "impressora" : "?";
}

std::string Bytes(const char* texto, int tamanho)
{
    if (!texto) return std::string();
    // A positive size is only an upper limit: "ABC" with 2 gives "AB", with 10 "ABC". Zero or less
    // takes the text up to its terminator.
    if (tamanho > 0) return std::string(texto, strnlen(texto, size_t(tamanho)));
    return std::string(texto);
}

int Chamar(const char* funcao, std::initializer_list<std::string> argumentos, int falha,
           const std::function<int(const TMemIniFile&)>& corpo)
{
    std::lock_guard<std::recursive_mutex> trava(Trava());
    const TMemIniFile ini(ArquivoConfiguracao());
    int resposta = falha;
    const std::string configurada = Trim(ini.ReadString("RESPOSTAS", funcao, ""));
    // A configured number skips the body, so no port is opened and no byte sent. Text that is not
    // a number is ignored and the body runs.
    if (!configurada.empty() && TryStrToInt(configurada, resposta)) {
        // The answer set for the function stands for its whole work.
    } else {
        try {
            resposta = corpo(ini);
        } catch (...) {
            // No exception from a body may leave through the exported function; the caller gets
            // that function's own failure value.
            resposta = falha;
        }
    }
    std::string linha = std::string(funcao) + "(";
    bool primeiro = true;
    for (const std::string& a : argumentos) {
        if (!primeiro) linha += ", ";
        linha += a;
        primeiro = false;
    }
    EscreverLog(ini, linha + ") = " + std::to_string(resposta));
    return resposta;
}

std::string TDispositivo::Caminho(const TMemIniFile& ini, const std::string& porta)
{
    const std::string nome = Trim(porta);
    if (nome.empty()) return std::string();
    // The configured path comes first, so it can redirect even USB and COM names.
    const std::string configurado = Trim(ini.ReadString("PORTAS", nome, ""));
    if (!configurado.empty()) return configurado;
    if (SameText(nome, "USB")) return "/dev/usb/lp0";
    if (nome.size() > 3 && StartsText("COM", nome)) {
        int n = 0;
        const std::string digitos = nome.substr(3);
        // Serial names count from 1 and devices from 0: COM3 is /dev/ttyS2, and COM0 has no
        // device. The digit test refuses signs and spaces before the conversion.
        if (digitos.find_first_not_of("0123456789") == std::string::npos && TryStrToInt(digitos, n) && n >= 1)
            return "/dev/ttyS" + std::to_string(n - 1);
    }
    return std::string();
}

bool TDispositivo::Abrir(const TMemIniFile& ini, const std::string& porta, int velocidade)
{
    // The old device is closed first, so a failed opening leaves none open.
    Fechar();
    const std::string caminho = Caminho(ini, porta);
    if (caminho.empty()) return false;
    int fd = ::open(caminho.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    // Only a missing path is created, as a regular file; other errors, such as denied access, fail
    // at once.
    if (fd < 0 && errno == ENOENT) fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st {};
    // An existing file is continued at its end; writing would otherwise start over its first
    // bytes.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) lseek(fd, 0, SEEK_END);
    // The speed matters for terminals alone; other devices and files ignore it.
    if (isatty(fd)) {
        termios tio{};
        TSerialSettings s;
        s.BaudRate = velocidade;
        bool configurada = false;
        try {
            SerialSettingsToTermios(s, tio);
            configurada = tcsetattr(fd, TCSANOW, &tio) == 0;
        } catch (...) {
        }
        // FHandle does not hold the descriptor yet, so Fechar could not release it later.
        if (!configurada) {
            ::close(fd);
            return false;
        }
    }
    FHandle = fd;
    return true;
}

void TDispositivo::Fechar()
{
    if (FHandle >= 0) ::close(FHandle);
    // Makes a second call harmless: the number may by then belong to another open file.
    FHandle = -1;
}

bool TDispositivo::Escrever(const std::string& bytes) const
{
    if (FHandle < 0) return false;
    size_t feitos = 0;
    // One write may take only part of the bytes, so the rest is sent in further rounds. On false,
    // some bytes may already have reached the device.
    while (feitos < bytes.size()) {
        const ssize_t n = ::write(FHandle, bytes.data() + feitos, bytes.size() - feitos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        feitos += size_t(n);
    }
    return true;
}

}  // namespace impressorasim
