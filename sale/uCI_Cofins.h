#pragma once
// The item's COFINS: situation code, base, rate and value.

#include <string>

class TCI_Cofins {
public:
    std::string CST;
    double vBC = 0;
    double pCofins = 0;
    double vCofins = 0;
};
