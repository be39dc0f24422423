#pragma once
// The Bematech MP-2500 TH: the library configured as model 8. Its barcodes
// are narrower than a 44-digit access key, so a code longer than 40
// characters prints as two symbols of 22, one under the other.

#include "devices/printer/uImpressoraBematechMP2032dll.h"

class TImpressoraBematechMP2500TH : public TImpressoraBematechMP2032dll {
public:
    TImpressoraBematechMP2500TH() : TImpressoraBematechMP2032dll("TImpressoraBematechMP2500TH", 8) {}
    std::string GetModelo() override { return "Bematech MP-2500 TH"; }
    void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) override;
};
