/*
 * Holds the address as six plain texts, all empty in a new object. The CEP is text as well, which
 * keeps a leading zero: 01001000 would lose its first digit as a number.
 */
#pragma once
// Address of the issuer of a cancellation.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

class TEnderEmitCanc : public TBaseData {
    DECLARE_MODEL(TEnderEmitCanc, TBaseData)
public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    std::string CEP;

    void SetxLgr(const std::string& Value) { xLgr = Value; }
    void Setnro(const std::string& Value) { nro = Value; }
    void SetxCpl(const std::string& Value) { xCpl = Value; }
    void SetxBairro(const std::string& Value) { xBairro = Value; }
    void SetxMun(const std::string& Value) { xMun = Value; }
    void SetCEP(const std::string& Value) { CEP = Value; }
};
