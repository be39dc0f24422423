#pragma once
// Chooses, creates and installs the terminal's devices once at start-up: the
// receipt printer, the fiscal device, the scale (each by a number of the
// terminal row `caixaPDV`), the card-payment client and the keyboard lock.
// When a driver cannot be created the operator is asked whether to go on
// without that device: Yes installs its null driver, No ends the program.
//
// The drivers live in the globals `impressora`, `sat`, `balanca`, `TEF` and
// `Teclado` for the whole run.

#include <functional>
#include <memory>

class IImpressora;
class ISat;
class IBalanca;
class ITEF;

class TGerenciadorDeHardware {
public:
    using TCriadorImpressora = std::function<std::shared_ptr<IImpressora>()>;
    using TCriadorSat = std::function<std::shared_ptr<ISat>()>;
    using TCriadorBalanca = std::function<std::shared_ptr<IBalanca>()>;
    using TCriadorTEF = std::function<std::shared_ptr<ITEF>()>;

    TGerenciadorDeHardware() = delete;

    // `impressora` from caixaPDV.Impressora.
    static void InicializarImpressora();
    // `sat` from caixaPDV.MODELO_SAT (11 is the NFC-e issuer).
    static void InicializarSat();
    // `balanca` from caixaPDV.H4_V4_ID.
    static void InicializarBalanca();
    // `Teclado`: a new lock, unlocked and without observers. Cannot fail.
    static void InicializarTeclado();
    // `TEF` from caixaPDV.H4_V9_ID; any number without a client is the null
    // client. Errors of the client reach the caller.
    static void InicializarTEF();

    // The driver tables, by model number. A number without a driver selects
    // the device's null driver without any question. Each make is added here
    // as its driver is written; the NFC-e issuer (model 11), which lives
    // above this layer, is added by the program's start-up.
    static void RegistrarImpressora(int modelo, TCriadorImpressora criador);
    static void RegistrarSat(int modelo, TCriadorSat criador);
    static void RegistrarBalanca(int modelo, TCriadorBalanca criador);
    static void RegistrarTEF(int modelo, TCriadorTEF criador);
    // The null fiscal driver installed for an unknown model and after Yes.
    static void RegistrarSatNulo(TCriadorSat criador);
    // Back to the tables the program is built with.
    static void RestaurarTabelas();

    // Model number of the NFC-e issuer in caixaPDV.MODELO_SAT.
    static constexpr int ModeloSatNFCe = 11;
};
