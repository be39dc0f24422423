#pragma once
// The Elgin i7 over the library bound for the whole process (PrinterLib),
// the twin of TImpressoraElgin_i7.

#include "devices/printer/uImpressoraElgin_i7.h"

class TImpressoraElgin_i7_Estatica : public TImpressoraElgin_i7Comum {
public:
    // Raises "DLL HprtPrinter.dll não localizada" or "Erro ao carregar
    // função ..." while the library cannot be bound.
    TImpressoraElgin_i7_Estatica();
    std::string GetModelo() override { return "Elgin i7 DLL Estática"; }
};
