#pragma once
// The Bematech MP-100S TH: the library configured as model 7.

#include "devices/printer/uImpressoraBematechMP2032dll.h"

class TImpressoraBematechMP100STH : public TImpressoraBematechMP2032dll {
public:
    TImpressoraBematechMP100STH() : TImpressoraBematechMP2032dll("TImpressoraBematechMP100STH", 7) {}
    std::string GetModelo() override { return "Bematech MP-100S TH"; }
};
