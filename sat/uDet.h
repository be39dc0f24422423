#pragma once
// One item of the CF-e; the item number travels as an attribute of "det".

#include "persistence/uBaseData.h"

#include "sat/uImposto.h"
#include "sat/uProd.h"

#include <memory>
#include <string>

namespace CFe {

class TDet : public TBaseData {
    DECLARE_MODEL(TDet, TBaseData)
public:
    int nItem = 0;
    std::unique_ptr<TProd> prod = std::make_unique<TProd>();
    std::unique_ptr<TImposto> imposto = std::make_unique<TImposto>();
    std::string infAdProd;

    void SetnItem(int Value) { nItem = Value; }
    void Setprod(std::unique_ptr<TProd> Value) { prod = std::move(Value); }
    void Setimposto(std::unique_ptr<TImposto> Value) { imposto = std::move(Value); }
    void SetinfAdProd(const std::string& Value) { infAdProd = Value; }
};

}  // namespace CFe
