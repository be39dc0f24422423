/*
 * Holds the consumer as plain texts, where empty means not given. The setters check nothing, so
 * choosing between CNPJ and CPF is the filler's job.
 */
#pragma once
// Consumer identified on the CF-e.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TDest : public TBaseData {
    DECLARE_MODEL(TDest, TBaseData)
public:
    std::string CNPJ;
    std::string CPF;
    std::string xNome;

    void SetCNPJ(const std::string& Value) { CNPJ = Value; }
    void SetCPF(const std::string& Value) { CPF = Value; }
    void SetxNome(const std::string& Value) { xNome = Value; }
};

}  // namespace CFe
