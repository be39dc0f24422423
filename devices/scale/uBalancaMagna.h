#pragma once
// The Magna scale on a serial port, through the scale component: each
// weighing opens the port, asks, waits 200 ms, reads the reply within 3 s
// and closes the port again.

#include "sale/uIDispositivos.h"

#include <memory>
#include <string>

class TZUZuBAL;

class TBalancaMagna : public IBalanca {
public:
    // The port is the terminal row's scale port; an empty one raises
    // "Informe a porta de comunicação com a balança".
    TBalancaMagna();
    ~TBalancaMagna() override;
    TBalancaMagna(const TBalancaMagna&) = delete;
    TBalancaMagna& operator=(const TBalancaMagna&) = delete;

    // The weight, 0 (no weight in the reply), -2 (negative) or -9 (no reply
    // read). A port error raises "Erro ao capturar peso da balança, verifique
    // a conexao com o equipamento" with the port's message on the next line.
    double GetPeso() override;
    std::string GetModelo() override { return "Magna"; }

    TZUZuBAL& Componente() { return *FZUZUBal; }

private:
    std::unique_ptr<TZUZuBAL> FZUZUBal;
};
