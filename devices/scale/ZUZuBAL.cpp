/*
 * Passes weighing calls on to the current model object and keeps the active state around them.
 * Ativar and Desativar let the model act first and change FAtivo afterwards, so an error on
 * opening leaves the component inactive. LePeso and EnviarPrecoKg run inside ComComponenteAtivo,
 * while SolicitarPeso and InterpretarRepostaPeso go straight to the model and activate nothing.
 */
#include "devices/scale/ZUZuBAL.h"

#include "platform/uSysUtils.h"

#include "devices/scale/ZUZuBALMagna.h"
#include "devices/scale/ZUZuDevice.h"

TZUZuBAL::TZUZuBAL(TComponent* AOwner) : TComponent(AOwner)
{
    FDevice = new TZUZuDevice(this);
    FDevice->SetName("ZUZuDevice");
    FDevice->SetPorta("COM1");
    FDevice->SetTimeOut(1);
    TSerialSettings& s = FDevice->Config();
    s.BaudRate = 9600;
    s.DataBits = 8;
    s.Parity = spNone;
    s.StopBits = 1;
    s.HardwareFlowControl = false;
    s.SoftwareFlowControl = false;
    // The device must exist by now, because the model's constructor takes it from its owner.
    FBAL = new TZUZuBALClass(this);
}

TZUZuBAL::~TZUZuBAL()
{
    try {
        // An exception leaving a destructor would end the program, so a port that fails to close
        // is ignored here.
        Desativar();
    } catch (const std::exception&) {
    }
    // The model object talks through the device: it goes first.
    delete FBAL;
    delete FDevice;
}

void TZUZuBAL::SetModelo(TZUZuBALModelo Value)
{
    if (Value == FModelo) return;
    if (FAtivo) throw Exception("Não é possível mudar o Modelo com ZUZuBAL Ativo");
    TZUZuBALClass* novo = nullptr;
    switch (Value) {
    case balMagna: novo = new TZUZuBALMagna(this); break;
    default: novo = new TZUZuBALClass(this); break;
    }
    // The log and position settings live in the model object, so they are copied before the old
    // one is deleted.
    novo->SetArqLOG(FBAL->ArqLOG());
    novo->SetOnGravarLog(FBAL->OnGravarLog());
    novo->SetPosIni(FBAL->PosIni());
    novo->SetPosFim(FBAL->PosFim());
    delete FBAL;
    FBAL = novo;
    FModelo = Value;
}

const std::string& TZUZuBAL::Porta() const { return FDevice->Porta(); }

void TZUZuBAL::SetPorta(const std::string& value) { FDevice->SetPorta(value); }

void TZUZuBAL::SetAtivo(bool value)
{
    if (value) Ativar();
    else
        Desativar();
}

void TZUZuBAL::SetMonitorarBalanca(bool value)
{
    FMonitorarBalanca = value;
    AplicarIntervalo();
}

void TZUZuBAL::SetIntervalo(int value)
{
    FIntervalo = value;
    AplicarIntervalo();
}

void TZUZuBAL::AplicarIntervalo() { FTimerHabilitado = FMonitorarBalanca && FAtivo && FIntervalo > 0; }

void TZUZuBAL::Ativar()
{
    if (FAtivo) return;
    FBAL->Ativar();
    FAtivo = true;
    AplicarIntervalo();
}

void TZUZuBAL::Desativar()
{
    if (!FAtivo) return;
    FTimerHabilitado = false;
    FBAL->Desativar();
    FAtivo = false;
}

template <class F>
auto TZUZuBAL::ComComponenteAtivo(F&& f) -> decltype(f())
{
    const bool estavaAtivo = FAtivo;
    const bool monitorava = FMonitorarBalanca;
    struct TRestaura {
        TZUZuBAL& bal;
        bool ativo, monitorar;
        ~TRestaura()
        {
            bal.SetMonitorarBalanca(monitorar);
            try {
                bal.SetAtivo(ativo);
            } catch (const std::exception&) {
                // Putting an inactive component back only closes its port;
                // the caller's own error, if any, is the one that matters.
            }
        }
    } restaura{*this, estavaAtivo, monitorava};
    // Monitoring goes off before activation; otherwise Ativar would start the timer, whose event
    // could take the reply this call waits for.
    SetMonitorarBalanca(false);
    if (!FAtivo) Ativar();
    return f();
}

double TZUZuBAL::LePeso(int MillisecTimeOut)
{
    return ComComponenteAtivo([&] {
        const double peso = FBAL->LePeso(MillisecTimeOut);
        // The handler runs before the guard restores the state, so the component is still active
        // during it.
        if (FOnLePeso) FOnLePeso(FBAL->UltimaResposta(), peso);
        return peso;
    });
}

void TZUZuBAL::EnviarPrecoKg(int aMillisecTimeOut, Currency aValor)
{
    ComComponenteAtivo([&] { FBAL->EnviarPrecoKg(aMillisecTimeOut, aValor); });
}

void TZUZuBAL::SolicitarPeso() { FBAL->SolicitarPeso(); }

double TZUZuBAL::InterpretarRepostaPeso(const std::string& aResposta)
{
    return FBAL->InterpretarRepostaPeso(aResposta);
}

void TZUZuBAL::LeSerial()
{
    // The timer rests while its event runs, and AplicarIntervalo restarts it only if the settings
    // still allow.
    FTimerHabilitado = false;
    if (FDevice->Ativo() && FDevice->BytesParaLer() > 0) {
        FBAL->LeSerial(500);
        if (FOnLePeso) FOnLePeso(FBAL->UltimaResposta(), FBAL->UltimoPesoLido());
    }
    AplicarIntervalo();
}
