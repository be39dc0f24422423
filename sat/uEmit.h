/*
 * Holds the issuer's texts and codes and owns its address. The setters store values unchecked.
 */
#pragma once
// Issuer of the CF-e; the address exists only once a filler or the reader
// creates it.

#include "persistence/uBaseData.h"

#include "sat/uEnderEmit.h"

#include <memory>
#include <string>

namespace CFe {

class TEmit : public TBaseData {
    DECLARE_MODEL(TEmit, TBaseData)
public:
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    // Null in a new object, unlike the children of TDet, so create it before filling the address
    // and test it before reading.
    std::unique_ptr<TEnderEmit> enderEmit;
    std::string IE;
    std::string IM;
    // 0 means not given here and in cRegTribISSQN; the mapping then leaves the field out.
    int cRegTrib = 0;
    int cRegTribISSQN = 0;
    std::string indRatISSQN;

    void SetCNPJ(const std::string& Value) { CNPJ = Value; }
    void SetxNome(const std::string& Value) { xNome = Value; }
    void SetxFant(const std::string& Value) { xFant = Value; }
    void SetenderEmit(std::unique_ptr<TEnderEmit> Value) { enderEmit = std::move(Value); }
    void SetIE(const std::string& Value) { IE = Value; }
    void SetIM(const std::string& Value) { IM = Value; }
    void SetcRegTrib(int Value) { cRegTrib = Value; }
    void SetcRegTribISSQN(int Value) { cRegTribISSQN = Value; }
    void SetindRatISSQN(const std::string& Value) { indRatISSQN = Value; }
};

}  // namespace CFe
