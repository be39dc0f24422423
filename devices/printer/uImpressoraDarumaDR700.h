#pragma once
// The Daruma DR700: cuts when its cutter answered at start-up.

#include "devices/printer/uImpressoraDarumaFramewordDLL.h"

class TImpressoraDarumaDR700 : public TImpressoraDarumaFramewordDLL {
public:
    TImpressoraDarumaDR700() : TImpressoraDarumaFramewordDLL("TImpressoraDarumaDR700") {}
    std::string GetModelo() override { return "Daruma DR700"; }
};
