#pragma once
// The keyboard lock and the wait window of one operation of the sale and
// payment screens, each released on every path out.

#include "shell/uTeclado.h"
#include "shell/ui/uKivoSatUtils.h"

#include <string>

// Taken at construction; released while the operator is asked something or
// the card program runs (Liberar), taken again after (Travar).
class TTravaTeclado {
public:
    TTravaTeclado() { Travar(); }
    ~TTravaTeclado() { Liberar(); }
    void Travar()
    {
        if (!FTravado && Teclado) Teclado->Bloquear();
        FTravado = true;
    }
    void Liberar()
    {
        if (FTravado && Teclado) Teclado->Desbloquear();
        FTravado = false;
    }
    TTravaTeclado(const TTravaTeclado&) = delete;
    TTravaTeclado& operator=(const TTravaTeclado&) = delete;

private:
    bool FTravado = false;
};

// Shown with its first text, closed on every path.
class TJanelaEspera {
public:
    explicit TJanelaEspera(const std::string& texto) { Mostrar(texto); }
    ~TJanelaEspera() { TKIVOSatUtils::FecharSplash(); }
    void Mostrar(const std::string& texto) { TKIVOSatUtils::MostraSplash(texto); }
    TJanelaEspera(const TJanelaEspera&) = delete;
    TJanelaEspera& operator=(const TJanelaEspera&) = delete;
};
