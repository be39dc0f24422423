#pragma once
// The keyboard and mouse lock as the screens and devices see it.

enum TTecladoEstado { teBloqueado, teDesbloqueado };

class IObserverTeclado {
public:
    virtual ~IObserverTeclado() = default;
    // Called after every change of the lock.
    virtual void UpdateTeclado() = 0;
};

class IObservableTeclado {
public:
    virtual ~IObservableTeclado() = default;
    virtual void RegisterObserver(IObserverTeclado* observer) = 0;
    virtual void RemoveObserver(IObserverTeclado* observer) = 0;
    virtual void RemoverTodosObservers() = 0;
    virtual void notityObserves() = 0;
};

class ITeclado {
public:
    virtual ~ITeclado() = default;
    virtual void Bloquear() = 0;
    virtual void Desbloquear() = 0;
    virtual void Bloquear_Se_desbloqueado() = 0;
    virtual TTecladoEstado GetEstado() = 0;
};
