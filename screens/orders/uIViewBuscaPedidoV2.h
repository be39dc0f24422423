#pragma once
// The multi-order import of one customer and its controller, without Qt:
// the operator picks a customer, marks some of its open orders, advances to
// their items checked against the sale rules and confirms.

#include "persistence/uBaseData.h"

#include <vector>

class TVendaItem;

class IControllerBuscaPedidoV2 {
public:
    virtual ~IControllerBuscaPedidoV2() = default;
    // From the order page to the items of the marked orders.
    virtual void Avancar() = 0;
    // Imports every marked order into the sale, then closes.
    virtual void Confirma() = 0;
    virtual void Cancela() = 0;
};

class IViewBuscaPedidoV2 {
public:
    virtual ~IViewBuscaPedidoV2() = default;
    // The numbers of the marked orders, in list order.
    virtual std::vector<int> GetPedidos() = 0;
    // The chosen customer (0 when none).
    virtual int GetCliCod() = 0;
    // Shows the item page with the items; a failing one turns red and keeps
    // "Avançar" disabled.
    virtual void SetItens(const TModelList<TVendaItem>& pItens) = 0;
    // Starts again: no customer, the order page, nothing listed.
    virtual void Limpa() = 0;
    virtual void MostrarForm() = 0;
    virtual void FecharForm() = 0;
};
