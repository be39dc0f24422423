#pragma once
// Delivery address. The complement is optional and, when given, at least one
// character long: a delivery without one leaves the element out, since a
// device refuses it empty.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TEntrega : public TBaseData {
    DECLARE_MODEL(TEntrega, TBaseData)
public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    std::string UF;

    void SetxLgr(const std::string& Value) { xLgr = Value; }
    void Setnro(const std::string& Value) { nro = Value; }
    void SetxCpl(const std::string& Value) { xCpl = Value; }
    void SetxBairro(const std::string& Value) { xBairro = Value; }
    void SetxMun(const std::string& Value) { xMun = Value; }
    void SetUF(const std::string& Value) { UF = Value; }
};

}  // namespace CFe
