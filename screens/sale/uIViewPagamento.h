#pragma once
// The payment screen and its controller, without Qt: what the screen passes
// to the controller (payments, the whole-sale discount, confirming, giving
// up) and what the controller asks of the screen.

#include <functional>

class IControllerPagamento {
public:
    virtual ~IControllerPagamento() = default;
    // Enter in the value box: a payment of that value on that wallet.
    virtual void AdicionaPagamento(int pCarCod, double pValor) = 0;
    // F8: shows the discount box while the sale has no payment.
    virtual void DarDesconto() = 0;
    // Enter in the discount box.
    virtual void ConfirmaDesconto() = 0;
    // The confirm button.
    virtual void ConfirmaOperacaoPagamento() = 0;
    // Escape: every payment removed, the sale back to the sale screen.
    virtual void AbortarOperacaoPagamento() = 0;
    // The sale holds card transactions.
    virtual bool TemComprovantesTEF() = 0;
};

// What the controller hooks on the screen: the close question (false keeps
// the screen open) and the release of a function key (its virtual key code,
// tvF2 to tvF12 of uIViewVenda.h; consumed by setting it to 0).
struct TEventosViewPagamento {
    std::function<bool()> CloseQuery;
    std::function<void(int& key)> KeyUp;
};

class IViewPagamento {
public:
    virtual ~IViewPagamento() = default;
    // Kept for the callers of the screen's interface; the totals are painted
    // from the sale's notifications.
    virtual void SetCarCodDinheiro(int pCarCod) = 0;
    virtual void SetCarCodCartao(int pCarCod) = 0;
    virtual void SetCarCodCheque(int pCarCod) = 0;
    virtual void SetTotalVenda(double pValor) = 0;
    virtual void SetValorPago(double pValor) = 0;
    virtual void SetValorQueFalta(double pValor) = 0;
    virtual void SetValorTroco(double pValor) = 0;
    // The discount box as a number, 0 when empty.
    virtual double GetDesconto() = 0;
    virtual void EnableDesconto() = 0;
    virtual void DisableDesconto() = 0;
    virtual void LimparTela() = 0;
    // The wallet of the sale screen's payment key becomes current.
    virtual void SetFormaDePagamento(char pKey) = 0;

    virtual void SetEventos(TEventosViewPagamento pEventos) = 0;
    // Stops observing the sale and the terminal row (safe to repeat).
    virtual void RemoverRegistros() = 0;
    // Shows the screen modally; returns when it has closed.
    virtual void MostrarModal() = 0;
    // Closes the screen when the close question lets it.
    virtual void Fechar() = 0;
};
