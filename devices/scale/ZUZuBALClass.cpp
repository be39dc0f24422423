// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "devices/scale/ZUZuBALClass.h"

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSleep.h"
#include "platform/uSysUtils.h"

#include "devices/scale/ZUZuBAL.h"
#include "devices/scale/ZUZuDevice.h"

#include <algorithm>

namespace {

TComponent* DonoValido(TComponent* AOwner)
{
    // The check runs while the base class is being initialised, before fpDevice casts the same
    // owner without a test. A null owner is refused too, because dynamic_cast then yields null.
    if (!dynamic_cast<TZUZuBAL*>(AOwner)) throw Exception("Essa Classe deve ser instanciada por TZUZuBAL");
    return AOwner;
}

std::string Hora() { return FormatDateTime("hh:nn:ss:zzz", Now()); }

}  // namespace

std::string ZUZuBALTextoLegivel(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        // Control bytes become # and their decimal code: byte 13 is written as #13.
        if (c < 32 || c == 127) out += "#" + std::to_string(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

TZUZuBALClass::TZUZuBALClass(TComponent* AOwner)
    : TComponent(DonoValido(AOwner)), fpDevice(static_cast<TZUZuBAL*>(AOwner)->Device())
{
}

TZUZuBALClass::~TZUZuBALClass() = default;

void TZUZuBALClass::GravaLog(const std::string& linha)
{
    bool tratado = false;
    if (fOnGravarLog) fOnGravarLog(linha, tratado);
    // A handler that sets tratado keeps the line out of the file, and an empty file name turns the
    // file log off.
    if (tratado || fArqLOG.empty()) return;
    try {
        AppendFileBytes(fArqLOG, "-- " + FormatDateTime("dd/mm hh:nn:ss:zzz", Now()) + " - " + linha + sLineBreak);
    } catch (const std::exception&) {
        // A log that cannot be written must not stop a weighing.
    }
}

void TZUZuBALClass::GravaLogEnvio(const std::string& solicitacao)
{
    GravaLog(" - " + Hora() + " TX -> " + ZUZuBALTextoLegivel(solicitacao));
}

void TZUZuBALClass::Ativar()
{
    if (fAtivo) return;
    const std::string tracos(80, '-');
    GravaLog(std::string(sLineBreak) + tracos + sLineBreak + "ATIVAR - " +
             FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Now()) + " - Modelo: " + fpModeloStr + " - Porta: " +
             fpDevice->Porta() + "         Device: " + fpDevice->DeviceToString() + sLineBreak + tracos + sLineBreak);
    // With no port set the device is left alone, yet the model still becomes active. If opening
    // throws, fAtivo remains false.
    if (!fpDevice->Porta().empty()) fpDevice->Ativar();
    fAtivo = true;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = 0;
}

void TZUZuBALClass::Desativar()
{
    if (!fAtivo) return;
    if (!fpDevice->Porta().empty()) fpDevice->Desativar();
    fAtivo = false;
}

void TZUZuBALClass::SolicitarPeso()
{
    // Byte 5 is the ASCII enquiry character. Limpar comes before the sending, so it cannot discard
    // the reply to this request.
    const std::string enq(1, '\x05');
    GravaLogEnvio(enq);
    fpDevice->Limpar();
    fpDevice->EnviaString(enq);
}

void TZUZuBALClass::LeSerial(int MillisecTimeOut)
{
    // The old reading is cleared first, so a failed one cannot pass for a new weight.
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        // The port hands over what is already waiting, or else the first
        // bytes that arrive in time: a reply still arriving is taken as far
        // as it came.
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut);
        if (fpUltimaResposta.empty()) throw Exception("Tempo de espera esgotado na leitura da balança");
        GravaLog(" - " + Hora() + " RX <- " + ZUZuBALTextoLegivel(fpUltimaResposta));
        fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
    } catch (const std::exception&) {
        // A timeout or a read error ends here as the weight -9 and does not reach the caller as an
        // exception.
        fpUltimoPesoLido = -9;
    }
    GravaLog("              UltimoPesoLido: " + FloatToStr(fpUltimoPesoLido) +
             " - Resposta: " + ZUZuBALTextoLegivel(fpUltimaResposta));
}

double TZUZuBALClass::LePeso(int MillisecTimeOut)
{
    // The "Generica" model repeats its request until the deadline; the others ask once, wait 200
    // ms and read.
    if (fpModeloStr == "Generica") return AguardarRespostaPeso(MillisecTimeOut, true);
    SolicitarPeso();
    Sleep(200);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TZUZuBALClass::AguardarRespostaPeso(int aMillisecTimeOut, bool aReenviarSolicitarPeso)
{
    const uint64_t limite = GetTickCount64() + static_cast<uint64_t>(std::max(aMillisecTimeOut, 0));
    double resultado = -1;
    // Only -1 keeps the loop going, so a weight, a zero or another code such as -9 ends it. A
    // timeout of zero returns -1 without sending anything.
    while (resultado == -1 && GetTickCount64() < limite) {
        if (aReenviarSolicitarPeso) {
            SolicitarPeso();
            Sleep(200);
        }
        const uint64_t agora = GetTickCount64();
        const int restante = agora >= limite ? 0 : static_cast<int>(limite - agora);
        // A read gets at least 1000 ms: with 300 ms left it may still wait the full second, so the
        // call can outlast its timeout.
        LeSerial(std::max(restante, 1000));
        resultado = fpUltimoPesoLido;
    }
    return resultado;
}

std::string TZUZuBALClass::CopiaBytes(const std::string& s, long index, long count)
{
    // Positions count from 1, and lower ones are raised to 1. A count past the end gives what is
    // there.
    if (index < 1) index = 1;
    if (count < 1 || index > static_cast<long>(s.size())) return {};
    return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

std::string TZUZuBALClass::ComSeparadorDecimal(std::string texto)
{
    const char separador = FormatSettings().DecimalSeparator;
    std::replace(texto.begin(), texto.end(), '.', separador);
    std::replace(texto.begin(), texto.end(), ',', separador);
    return texto;
}

double TZUZuBALClass::LeNumero(const std::string& texto)
{
    // Without a decimal separator the digits are thousandths: 01250 gives 1.25, while 1,250 is
    // read as it stands.
    if (texto.find(FormatSettings().DecimalSeparator) == std::string::npos) return StrToInt(texto) / 1000.0;
    return StrToFloat(texto);
}

double TZUZuBALClass::InterpretarRepostaPeso(const std::string& aResposta)
{
    if (aResposta.empty() || (fPosIni == 0 && fPosFim == 0)) return 0;
    // fPosFim is passed as a count, not an end position: 3 and 6 take bytes 3 to 8.
    const std::string texto = ComSeparadorDecimal(Trim(CopiaBytes(aResposta, fPosIni, fPosFim)));
    try {
        return LeNumero(texto);
    } catch (const EConvertError&) {
        const char primeiro = texto.empty() ? '\0' : texto[0];
        switch (primeiro) {
        case 'I': return -1;
        case 'N': return -2;
        case 'S': return -10;
        default: return 0;
        }
    }
}

void TZUZuBALClass::EnviarPrecoKg(int aMillisecTimeOut, Currency aValor)
{
    throw Exception("Modelo " + fpModeloStr + " não possui essa funcionalidade");
}
