#pragma once
// The request/reply cycle of a scale read over a serial port. The generic
// model asks with ENQ and finds the weight at fixed positions of the reply
// (PosIni, PosFim); a make's model replaces the request and the reading of
// the reply. The object belongs to the scale component TZUZuBAL, whose
// device it talks through.
//
// Weight codes of UltimoPesoLido and of the weights returned: above 0 the
// weight in kilograms; 0 no weight in the reply; -1 unstable, -2 negative,
// -10 overload; -9 no reply was read, or reading it failed.

#include "platform/db/uComponent.h"
#include "platform/uCurrency.h"

#include <functional>
#include <string>

class TZUZuDevice;

// Models the component knows; a model without a class of its own is read by
// the generic one.
enum TZUZuBALModelo { balNenhum, balMagna };

// A log entry; setting tratado keeps it out of the log file.
using TZUZuBALGravarLog = std::function<void(const std::string& linha, bool& tratado)>;

class TZUZuBALClass : public TComponent {
public:
    // AOwner must be the scale component: raises "Essa Classe deve ser
    // instanciada por TZUZuBAL" otherwise.
    explicit TZUZuBALClass(TComponent* AOwner);
    ~TZUZuBALClass() override;

    // Asks (when aReenviarSolicitarPeso) and reads until a weight other than
    // "unstable" comes or the time-out passes; each read waits at least 1 s.
    virtual double AguardarRespostaPeso(int aMillisecTimeOut = 3000, bool aReenviarSolicitarPeso = false);
    virtual void Ativar();
    virtual void Desativar();
    // Clears the input and sends the request.
    virtual void SolicitarPeso();
    // Reads one reply into UltimaResposta and its weight into UltimoPesoLido.
    virtual void LeSerial(int MillisecTimeOut = 500);
    virtual double LePeso(int MillisecTimeOut = 3000);
    virtual double InterpretarRepostaPeso(const std::string& aResposta);
    virtual void EnviarPrecoKg(int aMillisecTimeOut, Currency aValor);

    bool Ativo() const { return fAtivo; }
    const std::string& ModeloStr() const { return fpModeloStr; }
    double UltimoPesoLido() const { return fpUltimoPesoLido; }
    const std::string& UltimaResposta() const { return fpUltimaResposta; }
    int PosIni() const { return fPosIni; }
    void SetPosIni(int value) { fPosIni = value; }
    int PosFim() const { return fPosFim; }
    void SetPosFim(int value) { fPosFim = value; }
    const std::string& ArqLOG() const { return fArqLOG; }
    void SetArqLOG(const std::string& value) { fArqLOG = value; }
    const TZUZuBALGravarLog& OnGravarLog() const { return fOnGravarLog; }
    void SetOnGravarLog(TZUZuBALGravarLog value) { fOnGravarLog = std::move(value); }

protected:
    // To the log event when set and, unless it took the entry, to the log
    // file when one is named; nothing at all otherwise.
    void GravaLog(const std::string& linha);
    // " - hh:nn:ss:zzz TX -> <request>", the request's control characters
    // written readably.
    void GravaLogEnvio(const std::string& solicitacao);
    // The text at 1-based position index, count bytes long, as Copy cuts
    // it (an index below 1 counts as 1, a count below 1 gives "").
    static std::string CopiaBytes(const std::string& s, long index, long count);
    // "." and "," both become the system's decimal separator.
    static std::string ComSeparadorDecimal(std::string texto);
    // A text with the system's decimal separator read as kilograms, one
    // without it as grams.
    static double LeNumero(const std::string& texto);

    TZUZuDevice* fpDevice = nullptr;
    bool fAtivo = false;
    std::string fpModeloStr = "Generica";
    double fpUltimoPesoLido = 0;
    std::string fpUltimaResposta;
    int fPosIni = 0;
    int fPosFim = 0;
    std::string fArqLOG;
    TZUZuBALGravarLog fOnGravarLog;
};

// Control characters of a request or a reply as "#<code>" ("#13" for the
// carriage return), so that a log line shows what went over the wire.
std::string ZUZuBALTextoLegivel(const std::string& bytes);
