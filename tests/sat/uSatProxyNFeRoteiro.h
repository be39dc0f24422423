#pragma once
// A stub NF-e loader for the fiscal proxy's NFC-e tests: whatever text it is
// given, the list holds one note with the numbers below. Kept apart from the
// NF-e model's header, whose enumerators clash with the terminal
// configuration's.

#include "sat/uIZUZuNFe.h"

#include <memory>
#include <string>

struct TNotaRoteiro {
    enum TEmissao { Normal, OffLine, SVCAN };
    // What the loader was given.
    std::string texto;
    bool gerar = true;
    // What the note carries.
    std::string id;
    int serie = 0;
    int numero = 0;
    double dataEmissao = 0;
    TEmissao emissao = Normal;
    bool producao = false;
};

std::unique_ptr<IZUZuNFe> CriaNFeRoteiro(TNotaRoteiro& nota);
