#pragma once
// Observer the sale and payment screens implement on the sale they show.
// (The terminal row's observer is declared with the row itself.)

// Told after every change of the observed sale; must not free the sale.
class IObserverVenda {
public:
    virtual ~IObserverVenda() = default;
    virtual void UpdateVenda() = 0;
};
