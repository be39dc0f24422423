#pragma once
// The symbols that reports draw: QR codes (libqrencode) and Code 128 in
// subset C (libzint), as module patterns the report scales to its page.

#include "platform/uSysUtils.h"

#include <string>
#include <vector>

struct TQRSymbol {
    int Side = 0;            // modules per side, quiet zone not included
    std::vector<bool> Dark;  // row by row
    bool At(int x, int y) const { return Dark[size_t(y) * size_t(Side) + size_t(x)]; }
};

// level: 'L', 'M', 'Q' or 'H'. Raises Exception when the data does not fit
// a QR code.
TQRSymbol EncodeQRCode(const std::string& data, char level);

struct TBarcodeBars {
    int Modules = 0;  // width of the whole symbol in modules
    struct TBar {
        int Start, Width;  // in modules
    };
    std::vector<TBar> Bars;
};

// Code 128 of a text of digits in pairs, written in subset C from the start
// character to the stop. Raises Exception for any other text.
TBarcodeBars EncodeCode128C(const std::string& digits);
