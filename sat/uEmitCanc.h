/*
 * Holds the issuer's texts, where empty means not given, and owns the address object.
 */
#pragma once
// Issuer of a cancellation; the address exists only once the reader
// creates it.

#include "persistence/uBaseData.h"

#include "sat/uEnderEmitCanc.h"

#include <memory>
#include <string>

class TEmitCanc : public TBaseData {
    DECLARE_MODEL(TEmitCanc, TBaseData)
public:
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    // Null until set, so test it before use. Its type is the cancellation's own address class, not
    // the TEnderEmit that a sale's issuer holds.
    std::unique_ptr<TEnderEmitCanc> enderEmit;
    std::string IE;
    std::string IM;

    void SetCNPJ(const std::string& Value) { CNPJ = Value; }
    void SetxNome(const std::string& Value) { xNome = Value; }
    void SetxFant(const std::string& Value) { xFant = Value; }
    void SetenderEmit(std::unique_ptr<TEnderEmitCanc> Value) { enderEmit = std::move(Value); }
    void SetIE(const std::string& Value) { IE = Value; }
    void SetIM(const std::string& Value) { IM = Value; }
};
