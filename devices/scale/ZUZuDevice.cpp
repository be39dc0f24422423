/*
 * Passes the scale component's port operations on to a serial port object, resolving the port name
 * to a device path at each opening.
 */
#include "devices/scale/ZUZuDevice.h"

#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

TZUZuDevice::TZUZuDevice(TComponent* AOwner) : TComponent(AOwner) {}

TZUZuDevice::~TZUZuDevice() { Desativar(); }

std::string TZUZuDevice::CaminhoPorta() const
{
    return SerialDevicePath(FPorta, TDMConexao::IniFileName(), SecaoPortas);
}

void TZUZuDevice::Ativar()
{
    const std::string caminho = CaminhoPorta();
    if (caminho.empty()) throw Exception("Porta " + FPorta + " sem dispositivo configurado");
    FSerial.Open(caminho, FConfig);
}

void TZUZuDevice::Desativar() { FSerial.Close(); }

void TZUZuDevice::Limpar() { FSerial.ClearInput(); }

// FTimeOut counts seconds while Send takes milliseconds, so the default 1 becomes 1000; LeString's
// argument is in milliseconds already and passes unchanged.
void TZUZuDevice::EnviaString(const std::string& texto) { FSerial.Send(texto, FTimeOut * 1000); }

int TZUZuDevice::BytesParaLer() const { return FSerial.BytesWaiting(); }

std::string TZUZuDevice::LeString(int milissegundos) { return FSerial.Read(milissegundos); }

std::string TZUZuDevice::DeviceToString() const
{
    return SerialSettingsText(FConfig) + " TimeOut=" + std::to_string(FTimeOut);
}
