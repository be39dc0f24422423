#pragma once
// Locks the operator's keyboard and mouse while a fiscal or card operation
// runs, and tells the screens that show the lock state.

#include "shell/uITeclado.h"

#include <vector>

class TTeclado : public IObservableTeclado, public ITeclado {
public:
    TTeclado();

    void Bloquear() override;
    // Also drops whatever was typed or clicked during the lock, so that it is
    // not replayed into the sale screen.
    void Desbloquear() override;
    void Bloquear_Se_desbloqueado() override;
    TTecladoEstado GetEstado() override;

    // Observers are borrowed: each screen removes itself when it closes.
    void RegisterObserver(IObserverTeclado* observer) override;
    void RemoveObserver(IObserverTeclado* observer) override;
    void RemoverTodosObservers() override;
    // An observer that fails does not stop the others nor reach the caller.
    void notityObserves() override;

private:
    TTecladoEstado FEstado;
    std::vector<IObserverTeclado*> FObservers;
};

// The one lock of the program, created by the device manager at start-up and
// never freed.
extern TTeclado* Teclado;
