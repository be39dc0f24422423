#pragma once
// Starts the terminal's devices through the device manager, in the order
// they depend on each other (printer, fiscal device, scale, keyboard lock,
// card-payment client), then the card-payment proxy and the printer proxy.

class TInicializacaoSitema {
public:
    TInicializacaoSitema() = delete;
    // A device the operator will not go without ends the program: the
    // device manager raises a silent abort and no later device is started.
    static void Inicializar();
};
