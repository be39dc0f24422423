#pragma once
// The cash statement and its controller, without Qt: the screen lists per
// wallet the count of movements, entries, exits and balance of the open
// session, with the cash-sale and credit totals; the controller prints it.

#include "persistence/uBaseData.h"

#include "sale/uModelCaixaFechamento.h"

class IControllerExtratoCaixa {
public:
    virtual ~IControllerExtratoCaixa() = default;
    // F2: prints the summary read when the screen opened.
    virtual void ImprimirExtratoCaixa() = 0;
    // Escape: closes the screen.
    virtual void Fechar() = 0;
    // Asked by the screen's close event.
    virtual bool PodeFechar() const = 0;
};

class IViewExtratoCaixa {
public:
    virtual ~IViewExtratoCaixa() = default;
    virtual void SetExtrato(const TModelList<TCaixaFechamento>& pFechamentos) = 0;
    // Shows the screen modally; returns when it has closed.
    virtual void MostrarForm() = 0;
    virtual void FecharForm() = 0;
};
