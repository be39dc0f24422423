/*
 * Holds the lock state, passes each change to the platform's input lock and then tells the
 * registered observers. The state and the input lock are changed before the notification, so an
 * observer that asks GetEstado sees the new state.
 */
#include "shell/uTeclado.h"

#include "platform/uInputLock.h"

#include <algorithm>

TTeclado* Teclado = nullptr;

TTeclado::TTeclado() : FEstado(teDesbloqueado) {}

void TTeclado::Bloquear()
{
    FEstado = teBloqueado;
    SetInputLocked(true);
    notityObserves();
}

void TTeclado::Desbloquear()
{
    FEstado = teDesbloqueado;
    SetInputLocked(false);
    // Comes before the notification, so observers run with the old input already dropped.
    FlushInput();
    notityObserves();
}

void TTeclado::Bloquear_Se_desbloqueado()
{
    if (FEstado == teDesbloqueado) Bloquear();
}

TTecladoEstado TTeclado::GetEstado() { return FEstado; }

void TTeclado::RegisterObserver(IObserverTeclado* observer) { FObservers.push_back(observer); }

void TTeclado::RemoveObserver(IObserverTeclado* observer)
{
    // Removes one entry only; an observer registered twice needs two removals.
    auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    if (it != FObservers.end()) FObservers.erase(it);
}

void TTeclado::RemoverTodosObservers() { FObservers.clear(); }

void TTeclado::notityObserves()
{
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), nullptr), FObservers.end());
    // An observer may unregister itself (or another) while it is told: walk a
    // copy and skip whoever left meanwhile.
    const auto snapshot = FObservers;
    // An observer registered during this walk is first told at the next change.
    for (IObserverTeclado* observer : snapshot) {
        if (std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end()) continue;
        try {
            observer->UpdateTeclado();
        } catch (...) {
        }
    }
}
