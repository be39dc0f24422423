#pragma once
// The Bematech MP-4200 TH: the library configured as model 7.

#include "devices/printer/uImpressoraBematechMP2032dll.h"

class TImpressoraBematechMP4200TH : public TImpressoraBematechMP2032dll {
public:
    TImpressoraBematechMP4200TH() : TImpressoraBematechMP2032dll("TImpressoraBematechMP4200TH", 7) {}
    std::string GetModelo() override { return "Bematech MP-4200 TH"; }
};
