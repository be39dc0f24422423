#pragma once
// Makes the CF-e input XML of a sale in the layout version the device
// accepts; the fiscal proxy holds one of these for its whole life.

#include <string>

class TVenda;

class ILayoutEntrada {
public:
    virtual ~ILayoutEntrada() = default;
    // The complete input XML, declaration included, in the ANSI code page.
    // As a side effect the sale's written items are numbered (C3_NITEM).
    virtual std::string GetXMLEnviaDadosVenda(TVenda& pVenda) = 0;
};
