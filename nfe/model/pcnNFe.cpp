/*
 * Turns a vehicle's fuel code into a printable description by looking it up in a fixed table.
 */
#include "nfe/model/pcnNFe.h"

#include "platform/uSysUtils.h"

#include <array>

std::string TveicProd::CombDescricao() const
{
    // Order carries the meaning: code n sits at index n - 1, so an entry inserted midway would
    // shift the later codes.
    static const std::array<const char*, 18> descricoes = {
        "01 - ALCOOL",
        "02 - GASOLINA",
        "03 - DIESEL",
        "04 - GASOGENIO",
        "05 - GAS METANO",
        "06 - ELETRICO/FONTE INTERNA",
        "07 - ELETRICO/FONTE EXTERNA",
        "08 - GASOL/GAS NATURAL COMBUSTIVEL",
        "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
        "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
        "11 - VIDE/CAMPO/OBSERVACAO",
        "12 - ALCOOL/GAS NATURAL VEICULAR",
        "13 - GASOLINA/GAS NATURAL VEICULAR",
        "14 - DIESEL/GAS NATURAL VEICULAR",
        "15 - GAS NATURAL VEICULAR",
        "16 - ALCOOL/GASOLINA",
        "17 - GASOLINA/ALCOOL/GAS NATURAL",
        "18 - GASOLINA/ELETRICO",
    };
    // A code that is not a number reads as 0 and so stands for itself.
    const int codigo = StrToIntDef(tpComb, 0);
    // "02" parses to 2 and picks index 1, "02 - GASOLINA"; "19" fails the range test.
    if (codigo >= 1 && codigo <= int(descricoes.size())) return descricoes[codigo - 1];
    return tpComb;
}
