#pragma once
// The receipt printer of a terminal without one (or whose printer could not
// be started): every print runs to the end without printing anything, so a
// sale, a cash movement or a card payment completes as if the printout had
// been made. It never raises.

#include "sale/uIDispositivos.h"

class TImpressoraNula : public IImpressora {
public:
    void ImprimirTexto(const TStringList&) override {}
    void Imprimir(const std::string&, TTipoFonte, bool, bool, bool) override {}
    void ImprimirLn(const std::string&, TTipoFonte, bool, bool, bool) override {}
    void CortaPapel() override {}
    std::string GetModelo() override { return "Sem impressora"; }
    void AbrirGaveta() override {}
    bool StatusDaGaveta() override { return true; }
    void ImprimirCodigoBarras(const std::string&, TCodigoBarras) override {}
    void ImprimirQRCode(const std::string&) override {}
    // 57 compressed, 48 otherwise (no layout asks for the elite font).
    int getColunas_Por_Linha(TTipoFonte fonte) override { return fonte == tfComprimida ? 57 : 48; }
    void Preparar() override {}
    void Liberar() override {}
    // So that the proxy never asks the operator to tear the paper off.
    bool TemGuilhotina() override { return true; }
    TStatusImpressora Status() override { return siOnline; }
    void ImprimirImagem(const std::string&) override {}
};
