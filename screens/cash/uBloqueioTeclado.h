#pragma once
// Holds the keyboard and mouse lock for the length of a scope: the cash
// operations lock while they save, print and send, and release on every
// path, also when they fail.

#include "shell/uTeclado.h"

class TBloqueioTeclado {
public:
    TBloqueioTeclado()
    {
        if (Teclado) Teclado->Bloquear();
    }
    ~TBloqueioTeclado()
    {
        if (Teclado) Teclado->Desbloquear();
    }
    TBloqueioTeclado(const TBloqueioTeclado&) = delete;
    TBloqueioTeclado& operator=(const TBloqueioTeclado&) = delete;
};
