#pragma once
// The price check and its controller, without Qt: the screen reads a
// barcode or a quantity and shows the item's description, quantity, unit
// price and total; the controller finds the product and prices it.

#include <string>

class TVendaItem;

class IControllerConsultaPreco {
public:
    virtual ~IControllerConsultaPreco() = default;
    // F5: the product search, showing price table 1.
    virtual void BuscarProduto() = 0;
    // Enter: the product with that barcode; an unknown one raises the
    // search's message and keeps the display.
    virtual void BuscarProdutoPorCodigoDeBarras(const std::string& pCodigoDeBarras) = 0;
    // "*" or "X": the quantity for the next products.
    virtual void AlterarQTD(const std::string& pQuantidade) = 0;
};

class IViewConsultaPreco {
public:
    virtual ~IViewConsultaPreco() = default;
    // "PASSE O PRODUTO", the values and the box empty, the box focused.
    virtual void Limpar() = 0;
    virtual void SetItemConsultado(TVendaItem* pItem) = 0;
    virtual std::string GetCommandText() = 0;
    // Writes the box, focuses it and selects its text.
    virtual void SetCommandText(const std::string& pTexto) = 0;
    // Shows the screen modally; returns when it has closed.
    virtual void MostrarForm() = 0;
};
