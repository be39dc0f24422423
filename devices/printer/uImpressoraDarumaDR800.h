#pragma once
// The Daruma DR800: always has a cutter, so the printer proxy never asks
// the operator to tear the paper off; the printout itself still ends with
// the cut only when the cutter answered at start-up.

#include "devices/printer/uImpressoraDarumaFramewordDLL.h"

class TImpressoraDarumaDR800 : public TImpressoraDarumaFramewordDLL {
public:
    TImpressoraDarumaDR800() : TImpressoraDarumaFramewordDLL("TImpressoraDarumaDR800") {}
    std::string GetModelo() override { return "DR800"; }
    bool TemGuilhotina() override { return true; }
};
