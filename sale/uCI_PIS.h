#pragma once
// The item's PIS: situation code, base, rate and value.

#include <string>

class TCI_PIS {
public:
    std::string CST;
    double vBC = 0;
    double pPIS = 0;
    double vPIS = 0;
};
