#pragma once
// The Epson TM-T20: 48 columns in the normal font, 64 compressed, with a
// cutter.

#include "devices/printer/uImpressoraInterfaceEpsonNF.h"

class TImpressoraEpsonTM_T20 : public TImpressoraInterfaceEpsonNF {
public:
    TImpressoraEpsonTM_T20() : TImpressoraInterfaceEpsonNF("TImpressoraEpsonTM_T20") {}
    std::string GetModelo() override { return "Epson TM-T20"; }
    int getColunas_Por_Linha(TTipoFonte pTipoFonte) override
    {
        switch (pTipoFonte) {
        case tfComprimida: return 64;
        case tfElite: return 24;
        default: return 48;
        }
    }
    bool TemGuilhotina() override { return true; }
};
