#pragma once
// The Bematech MP-2000 TH: the library configured as model 8.

#include "devices/printer/uImpressoraBematechMP2032dll.h"

class TImpressoraBematechMP2000TH : public TImpressoraBematechMP2032dll {
public:
    TImpressoraBematechMP2000TH() : TImpressoraBematechMP2032dll("TImpressoraBematechMP2000TH", 8) {}
    std::string GetModelo() override { return "Bematech MP-2000 TH"; }
};
