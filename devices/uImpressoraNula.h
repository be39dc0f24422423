#pragma once
// The receipt printer of a terminal without one (or whose printer could not
// be started): every print runs to the end without printing anything, so a
// sale or a cash movement completes as if the printout had been made.

#include "uIDispositivos.h"

class TImpressoraNula : public IImpressora {
public:
    void Preparar() override {}
    std::string GetModelo() override { return "Sem impressora"; }
    void ImprimirLn(const std::string&, TTipoFonte, bool, bool, bool) override {}
    void ImprimirCodigoBarras(const std::string&, TCodigoBarras) override {}
    void ImprimirQRCode(const std::string&) override {}
    void CortaPapel() override {}
    TStatusImpressora Status() override { return siOnLine; }
    void Liberar() override {}

    // Columns of a line in the font: 57 compressed, 48 otherwise.
    int getColunas_Por_Linha(TTipoFonte fonte) const { return fonte == tfComprimida ? 57 : 48; }
    bool StatusDaGaveta() const { return true; }
    // The proxy never asks the operator to tear the paper off.
    bool TemGuilhotina() const { return true; }
    void AbrirGaveta() {}
};
