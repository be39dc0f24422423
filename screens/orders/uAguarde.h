#pragma once
// The keyboard and mouse lock with the wait window for one operation of the
// order and quick-sale screens, both released on every path, also when the
// operation fails.

#include "shell/uTeclado.h"
#include "shell/ui/uKivoSatUtils.h"

#include <string>

class TAguarde {
public:
    explicit TAguarde(const std::string& pMensagem)
    {
        if (Teclado) Teclado->Bloquear();
        TKIVOSatUtils::MostraSplash(pMensagem);
    }
    ~TAguarde()
    {
        TKIVOSatUtils::FecharSplash();
        if (Teclado) Teclado->Desbloquear();
    }
    TAguarde(const TAguarde&) = delete;
    TAguarde& operator=(const TAguarde&) = delete;
};
