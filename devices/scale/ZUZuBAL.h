#pragma once
// The scale component: owns the serial device and a model object that
// knows the scale's request and reply, and reads one weight at a time.
// LePeso opens the port when the component is inactive and closes it again
// afterwards, so nothing stays open between weighings.
//
// Monitoring mode (MonitorarBalanca) reads whatever the scale sends on a
// timer of Intervalo ms; the component keeps the timer's state and LeSerial
// is its event. The program never turns monitoring on.

#include "platform/db/uComponent.h"
#include "platform/uCurrency.h"

#include "devices/scale/ZUZuBALClass.h"

#include <functional>
#include <string>

class TZUZuDevice;

// Told after each reading: the raw reply and the weight read from it.
using TZUZuBALLePeso = std::function<void(const std::string& resposta, double peso)>;

class TZUZuBAL : public TComponent {
public:
    explicit TZUZuBAL(TComponent* AOwner = nullptr);
    ~TZUZuBAL() override;

    TZUZuBALModelo Modelo() const { return FModelo; }
    // Raises "Não é possível mudar o Modelo com ZUZuBAL Ativo" while active.
    void SetModelo(TZUZuBALModelo Value);
    const std::string& Porta() const;
    void SetPorta(const std::string& value);
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool value);
    bool MonitorarBalanca() const { return FMonitorarBalanca; }
    void SetMonitorarBalanca(bool value);
    int Intervalo() const { return FIntervalo; }
    void SetIntervalo(int value);
    // Whether the monitoring timer runs.
    bool TimerHabilitado() const { return FTimerHabilitado; }

    TZUZuBALClass* BAL() const { return FBAL; }
    TZUZuDevice* Device() const { return FDevice; }
    const std::string& ModeloStr() const { return FBAL->ModeloStr(); }

    const std::string& ArqLOG() const { return FBAL->ArqLOG(); }
    void SetArqLOG(const std::string& value) { FBAL->SetArqLOG(value); }
    const TZUZuBALGravarLog& OnGravarLog() const { return FBAL->OnGravarLog(); }
    void SetOnGravarLog(TZUZuBALGravarLog value) { FBAL->SetOnGravarLog(std::move(value)); }
    int PosIni() const { return FBAL->PosIni(); }
    void SetPosIni(int value) { FBAL->SetPosIni(value); }
    int PosFim() const { return FBAL->PosFim(); }
    void SetPosFim(int value) { FBAL->SetPosFim(value); }
    const TZUZuBALLePeso& OnLePeso() const { return FOnLePeso; }
    void SetOnLePeso(TZUZuBALLePeso value) { FOnLePeso = std::move(value); }
    double UltimoPesoLido() const { return FBAL->UltimoPesoLido(); }
    const std::string& UltimaResposta() const { return FBAL->UltimaResposta(); }

    void Ativar();
    void Desativar();

    // One weighing (see the weight codes of TZUZuBALClass). Errors of the
    // port reach the caller; the component's state before the call is put
    // back in every case.
    double LePeso(int MillisecTimeOut = 3000);
    void EnviarPrecoKg(int aMillisecTimeOut, Currency aValor);
    void SolicitarPeso();
    double InterpretarRepostaPeso(const std::string& aResposta);

    // The monitoring timer's event: reads what the scale sent, if anything.
    void LeSerial();

private:
    // Puts the timer in the state the settings ask for.
    void AplicarIntervalo();
    // Runs f with the component active, then puts Ativo and
    // MonitorarBalanca back as they were.
    template <class F>
    auto ComComponenteAtivo(F&& f) -> decltype(f());

    TZUZuBALModelo FModelo = balNenhum;
    bool FAtivo = false;
    bool FMonitorarBalanca = false;
    int FIntervalo = 200;
    bool FTimerHabilitado = false;
    TZUZuDevice* FDevice = nullptr;
    TZUZuBALClass* FBAL = nullptr;
    TZUZuBALLePeso FOnLePeso;
};
