/*
 * Holds the consumer's CNPJ or CPF as plain text, where empty means not given; it carries no name.
 */
#pragma once
// Consumer of the cancelled CF-e.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

class TDestCanc : public TBaseData {
    DECLARE_MODEL(TDestCanc, TBaseData)
public:
    std::string CNPJ;
    std::string CPF;

    void SetCNPJ(const std::string& Value) { CNPJ = Value; }
    void SetCPF(const std::string& Value) { CPF = Value; }
};
