#pragma once
// The order import by number and its controller, without Qt: the operator
// types the number of a back-office order, sees its customer, total and
// items checked against the sale rules, and confirms the import.

#include "persistence/uBaseData.h"

class TVendaItem;

class IControllerBuscaPedido {
public:
    virtual ~IControllerBuscaPedido() = default;
    // Rechecks the items and imports the typed order into the sale, then
    // closes; an error empties the screen and is raised again.
    virtual void Confirma() = 0;
    virtual void Cancela() = 0;
    // Reads the order and checks its items; 0 or less does nothing.
    virtual void BuscarPedido(int pPedNum) = 0;
    // The form's key press: Escape cancels, Enter moves to the next control.
    virtual void TeclaPressionada(char& key) = 0;
};

class IViewBuscaPedido {
public:
    virtual ~IViewBuscaPedido() = default;
    // The typed number, 0 when empty.
    virtual int GetPedido() = 0;
    virtual void SetNomeCliente(const std::string& pNome) = 0;
    virtual void SetCPF_CNPJ_Cliente(const std::string& pCPF_CNPJ) = 0;
    // Lists the items; a failing item turns its row red, disables
    // "Confirmar" and is reported in one message.
    virtual void SetItens(const TModelList<TVendaItem>& pItens) = 0;
    virtual void SetValotTotal(double pValor) = 0;
    virtual void Limpa() = 0;
    // The next control in tab order takes the focus.
    virtual void ProximoControle() = 0;
    // Shows the screen modally; returns when it has closed.
    virtual void MostrarForm() = 0;
    virtual void FecharForm() = 0;
};
