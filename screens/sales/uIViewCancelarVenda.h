#pragma once
// The sale-cancellation screen and its controller, without Qt: the screen
// shows one issued sale and asks whether to cancel it; the controller finds
// the sale and cancels it.

#include <string>

class TVenda;

class IControllerCancelarVenda {
public:
    virtual ~IControllerCancelarVenda() = default;
    // "Confimar": cancels the sale shown (nothing when none is shown). A
    // refusal or a failure of the cancellation itself leaves the screen
    // open on the sale as stored.
    virtual void ConfirmarCancelamento() = 0;
    // A text of 44 characters is an access key, any other a sale number
    // (one that is not a number raises the conversion's error); an empty
    // text does nothing. No sale: the screen is emptied and "Venda não
    // localizada" raised.
    virtual void BuscarVenda(const std::string& pPesquisa) = 0;
    // Empties the screen and forgets the sale shown.
    virtual void LimparBusca() = 0;
};

class IViewCancelarVenda {
public:
    virtual ~IViewCancelarVenda() = default;
    // Shows the screen modally; returns when it has closed.
    virtual void MostrarForm() = 0;
    // Lets the screen close and closes it.
    virtual void FecharForm() = 0;
    // Empties the five values.
    virtual void Limpar() = 0;
    virtual void MostarVenda(const TVenda& pVenda) = 0;
};
