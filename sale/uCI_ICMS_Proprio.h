#pragma once
// The item's own ICMS: origin, situation code, base, reduction, rate, value.

#include <string>

class TCI_ICMS_Proprio {
public:
    // One-character goods origin.
    std::string Orig;
    // Exactly one of the two is filled: CSOSN under Simples Nacional, CST
    // otherwise.
    std::string CST;
    std::string CSOSN;
    double vBC = 0;
    // Percentage of base reduction.
    double pReduz = 0;
    double pICMS = 0;
    double vICMS = 0;

    // CST when filled, else CSOSN.
    const std::string& getCST_or_CSOSN() const;
};
