/*
 * Holds the whole content of one CF-e as a tree that owns its parts. Most groups exist from
 * construction, so a filler can write through them at once, while the delivery group starts null
 * and items are added one by one to the list.
 */
#pragma once
// Content of the CF-e. The version attributes and the identifier come
// from the device; only the input layout version is written when empty.

#include "persistence/uBaseData.h"

#include "sat/uDest.h"
#include "sat/uDet.h"
#include "sat/uEmit.h"
#include "sat/uEntrega.h"
#include "sat/uIde.h"
#include "sat/uInfAdic.h"
#include "sat/uTotal.h"
#include "sat/upgto.h"

#include <memory>
#include <string>

namespace CFe {

class TInfCFE : public TBaseData {
    DECLARE_MODEL(TInfCFE, TBaseData)
public:
    std::string versao;
    std::string versaoDadosEnt;
    std::string versaoSB;
    std::string Id;
    // Created with the object because the layout filler dereferences it without a null test; the
    // same holds for emit, dest, total, pgto and infAdic.
    std::unique_ptr<TIde> ide = std::make_unique<TIde>();
    std::unique_ptr<TEmit> emit = std::make_unique<TEmit>();
    std::unique_ptr<TDest> dest = std::make_unique<TDest>();
    // Null means a sale without delivery; the filler creates it only when the sale has a delivery
    // street.
    std::unique_ptr<TEntrega> entrega;
    TModelList<TDet> det;
    std::unique_ptr<TTotal> total = std::make_unique<TTotal>();
    std::unique_ptr<TPgto> pgto = std::make_unique<TPgto>();
    std::unique_ptr<TInfAdic> infAdic = std::make_unique<TInfAdic>();

    void Setversao(const std::string& Value) { versao = Value; }
    void SetversaoDadosEnt(const std::string& Value) { versaoDadosEnt = Value; }
    void SetversaoSB(const std::string& Value) { versaoSB = Value; }
    void SetId(const std::string& Value) { Id = Value; }
    // Takes ownership and destroys the previous group. Passing null leaves the tree without it, so
    // code that writes through ide must not run afterwards.
    void Setide(std::unique_ptr<TIde> Value) { ide = std::move(Value); }
    void Setemit(std::unique_ptr<TEmit> Value) { emit = std::move(Value); }
    void Setdest(std::unique_ptr<TDest> Value) { dest = std::move(Value); }
    void Setentrega(std::unique_ptr<TEntrega> Value) { entrega = std::move(Value); }
    void Setdet(TModelList<TDet> Value) { det = std::move(Value); }
    void Settotal(std::unique_ptr<TTotal> Value) { total = std::move(Value); }
    void Setpgto(std::unique_ptr<TPgto> Value) { pgto = std::move(Value); }
    void SetinfAdic(std::unique_ptr<TInfAdic> Value) { infAdic = std::move(Value); }
};

}  // namespace CFe
