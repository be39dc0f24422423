#pragma once
// The serial device of the scale component: a port name, its settings and a
// time-out, opened and closed on request. The port is what the back office
// stores: "COMn" maps to a device path through the "PORTAS_SERIAIS" section
// of "KIVOSat.ini" ("COM3=/dev/ttyUSB0"; "/dev/ttyS2" when not set), and a
// device path is used as it is.

#include "platform/db/uComponent.h"
#include "platform/uSerialPort.h"

#include <string>

class TZUZuDevice : public TComponent {
public:
    explicit TZUZuDevice(TComponent* AOwner = nullptr);
    ~TZUZuDevice() override;

    const std::string& Porta() const { return FPorta; }
    // Takes effect at the next Ativar.
    void SetPorta(const std::string& value) { FPorta = value; }
    // Seconds a send may take.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int segundos) { FTimeOut = segundos; }
    TSerialSettings& Config() { return FConfig; }
    const TSerialSettings& Config() const { return FConfig; }

    // Opens the port; raises the port's error ("Não foi possível abrir a
    // porta serial ...") or "Porta <porta> sem dispositivo configurado".
    void Ativar();
    void Desativar();
    bool Ativo() const { return FSerial.IsOpen(); }

    // Drops what came in and was not read.
    void Limpar();
    void EnviaString(const std::string& texto);
    int BytesParaLer() const;
    // What is already waiting, or else the first bytes that arrive within
    // the time-out; "" when nothing came.
    std::string LeString(int milissegundos);

    // The device path Porta stands for.
    std::string CaminhoPorta() const;
    // The settings as the scale log shows them ("9600,8,N,1 TimeOut=1").
    std::string DeviceToString() const;

    // Section of "KIVOSat.ini" that maps "COMn" names to device paths.
    static constexpr const char* SecaoPortas = "PORTAS_SERIAIS";

private:
    std::string FPorta;
    int FTimeOut = 1;
    TSerialSettings FConfig;
    TSerialPort FSerial;
};
