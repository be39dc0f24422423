#pragma once
// The Toledo Prix scale, read through the maker's library "P05.dll" (here
// "P05.so"): the port opens for each weighing, up to three readings are
// taken half a second apart until one gives a weight, a beep tells the
// operator the weight was taken, and the port closes again.
//
// The library is loaded when the driver is created and stays loaded for the
// whole run. Its path is the one set for "TBalancaToledoPrix" in the
// "BIBLIOTECAS_BALANCA" section of "KIVOSat.ini", otherwise "P05.so" in
// the program folder.

#include "platform/uDynLib.h"

#include "sale/uIDispositivos.h"

#include <string>

// The port settings in the library's codes.
struct TBalanca {
    int PortaBal = 0;
    int BaudRateBal = 0;
    int DataBitsBal = 0;
    int ParidadeBal = 0;
};

class TBalancaToledoPrix : public IBalanca {
public:
    // biblioteca: path of the library; "" = configured or default path.
    // Raises "Não foi possivel localizar a dll P05.dll", "Erro ao carregar
    // função <função> da DLL P05.dll" and, for a scale port whose digits
    // make no number, "Erro ao configurar portar de comunicação com a
    // balança".
    explicit TBalancaToledoPrix(const std::string& biblioteca = "");
    TBalancaToledoPrix(const TBalancaToledoPrix&) = delete;
    TBalancaToledoPrix& operator=(const TBalancaToledoPrix&) = delete;

    // Raises "Não foi possível abrir porta de comunicação com a balança";
    // 0 when no reading gave a weight.
    double GetPeso() override;
    std::string GetModelo() override { return "Toledo Prix"; }

    int Porta() const { return intPorta; }
    const TBalanca& Configuracao() const { return xBalanca; }
    const std::string& Biblioteca() const { return hDLLP0.Path(); }

    static constexpr const char* SecaoBibliotecas = "BIBLIOTECAS_BALANCA";
    static constexpr const char* ArquivoPadrao = "P05.so";

private:
    using TAbrePorta = int (*)(int porta, int baudRate, int dataBits, int paridade);
    using TPegaPeso = int (*)(int opcao, char* peso, const char* diretorio);
    using TFechaPorta = int (*)();

    TDynLib hDLLP0;
    int intPorta = 0;
    TBalanca xBalanca;
    TAbrePorta FAbrePorta = nullptr;
    TPegaPeso FPegaPeso = nullptr;
    TFechaPorta FFechaPorta = nullptr;
};
