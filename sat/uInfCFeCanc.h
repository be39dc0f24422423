/*
 * Holds the content of one cancellation as a tree that owns its groups. The same class serves the
 * request and the device's reply, so fields that only the reply carries start empty or zero.
 */
#pragma once
// Content of a cancellation: the key being cancelled is an attribute, so a
// request always names it, even when empty.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include "sat/uDestCanc.h"
#include "sat/uEmitCanc.h"
#include "sat/uIdeCanc.h"
#include "sat/uInfAdicCanc.h"
#include "sat/uTotalCanc.h"

#include <memory>
#include <string>

class TinfCFeCanc : public TBaseData {
    DECLARE_MODEL(TinfCFeCanc, TBaseData)
public:
    std::string versao;
    std::string Id;
    std::string chCanc;
    // Zero stands for no date, which the XML description turns into an absent element; hEmi
    // follows the same rule.
    TDateTime dEmi = 0;
    TDateTime hEmi = 0;
    // This group and the next three exist from construction, so they can be filled without a null
    // test until a setter replaces them with null.
    std::unique_ptr<TIdeCanc> ide = std::make_unique<TIdeCanc>();
    std::unique_ptr<TEmitCanc> emit = std::make_unique<TEmitCanc>();
    std::unique_ptr<TDestCanc> dest = std::make_unique<TDestCanc>();
    std::unique_ptr<TTotalCanc> total = std::make_unique<TTotalCanc>();
    std::unique_ptr<TInfAdicCanc> InfAdicCanc;

    void Setversao(const std::string& Value) { versao = Value; }
    void SetId(const std::string& Value) { Id = Value; }
    void SetchCanc(const std::string& Value) { chCanc = Value; }
    void SetdEmi(TDateTime Value) { dEmi = Value; }
    void SethEmi(TDateTime Value) { hEmi = Value; }
    void Setide(std::unique_ptr<TIdeCanc> Value) { ide = std::move(Value); }
    void Setemit(std::unique_ptr<TEmitCanc> Value) { emit = std::move(Value); }
    void Setdest(std::unique_ptr<TDestCanc> Value) { dest = std::move(Value); }
    void Settotal(std::unique_ptr<TTotalCanc> Value) { total = std::move(Value); }
    void SetInfAdicCanc(std::unique_ptr<TInfAdicCanc> Value) { InfAdicCanc = std::move(Value); }
};
