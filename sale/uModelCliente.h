#pragma once
// A customer of the back office (CADCLI), the recipient of a sale.

#include "persistence/uBaseData.h"

#include <string>

class TCliente : public TBaseData {
    DECLARE_MODEL(TCliente, TBaseData)
public:
    int CliCod = 0;
    std::string CLIUF;
    std::string CLINOME;
    std::string CLICGC;
    // The price table as text; anything that is no number means table 1.
    std::string CliTab;
};
