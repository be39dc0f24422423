#pragma once
// The delivery-address screen and its controller, without Qt.

#include <string>

class IControllerEntrega {
public:
    virtual ~IControllerEntrega() = default;
    // Copies the address into the sale and closes.
    virtual void Confirmar() = 0;
    // Closes; the sale keeps the address it had.
    virtual void Cancelar() = 0;
};

class IViewEntrega {
public:
    virtual ~IViewEntrega() = default;
    // Shows the screen modally; returns when it has closed.
    virtual void MostrarForm() = 0;
    // Allows the screen to close and closes it.
    virtual void FecharForm() = 0;
    // Empties street, number, district, city and UF.
    virtual void Limpar() = 0;
    virtual std::string GetLogradouro() = 0;
    virtual std::string GetNumero() = 0;
    virtual std::string GetComplemento() = 0;
    virtual std::string GetBairro() = 0;
    // The chosen city's key; 0 when no city is chosen.
    virtual int GetCidCod() = 0;
    // The chosen city's state (it cannot be typed).
    virtual std::string GetUF() = 0;
};
