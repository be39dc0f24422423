#pragma once
// The scale of a terminal without one: the sale screen knows it by the model
// text "Sem balança" and never asks it for a weight.

#include "sale/uIDispositivos.h"

#include <string>

class TBalancaNula : public IBalanca {
public:
    std::string GetModelo() override { return "Sem balança"; }
    double GetPeso() override { return 1.0; }
};
