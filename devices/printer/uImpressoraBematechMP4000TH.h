#pragma once
// The Bematech MP-4000 TH: the library configured as model 5.

#include "devices/printer/uImpressoraBematechMP2032dll.h"

class TImpressoraBematechMP4000TH : public TImpressoraBematechMP2032dll {
public:
    TImpressoraBematechMP4000TH() : TImpressoraBematechMP2032dll("TImpressoraBematechMP4000TH", 5) {}
    std::string GetModelo() override { return "Bematech MP-4000 TH"; }
};
