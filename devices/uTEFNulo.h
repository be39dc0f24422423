#pragma once
// The card-payment client of a terminal that works without the card program:
// it never reaches one, so every card payment counts as refused.

#include "uIDispositivos.h"

class TTEFNulo : public ITEF {
};
