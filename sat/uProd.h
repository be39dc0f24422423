#pragma once
// Product of one CF-e item. The NCM code is optional and, when given, of two
// or eight digits: a product without one leaves the element out, since a
// device refuses it empty.

#include "persistence/uBaseData.h"

#include "sat/uObsFiscoDet.h"

#include <memory>
#include <string>

namespace CFe {

class TProd : public TBaseData {
    DECLARE_MODEL(TProd, TBaseData)
public:
    std::string cProd;
    std::string cEAN;
    std::string xProd;
    std::string NCM;
    std::string CEST;
    int CFOP = 0;
    std::string uCom;
    double qCom = 0;
    double vUnCom = 0;
    double vProd = 0;
    std::string indRegra;
    double vDesc = 0;
    double vOutro = 0;
    double vItem = 0;
    double vRatDesc = 0;
    double vRatAcr = 0;
    TModelList<TObsFiscoDet> obsFiscoDet;

    void SetcProd(const std::string& Value) { cProd = Value; }
    void SetcEAN(const std::string& Value) { cEAN = Value; }
    void SetxProd(const std::string& Value) { xProd = Value; }
    void SetNCM(const std::string& Value) { NCM = Value; }
    void SetCEST(const std::string& Value) { CEST = Value; }
    void SetCFOP(int Value) { CFOP = Value; }
    void SetuCom(const std::string& Value) { uCom = Value; }
    void SetqCom(double Value) { qCom = Value; }
    void SetvUnCom(double Value) { vUnCom = Value; }
    void SetvProd(double Value) { vProd = Value; }
    void SetindRegra(const std::string& Value) { indRegra = Value; }
    void SetvDesc(double Value) { vDesc = Value; }
    void SetvOutro(double Value) { vOutro = Value; }
    void SetvItem(double Value) { vItem = Value; }
    void SetvRatDesc(double Value) { vRatDesc = Value; }
    void SetvRatAcr(double Value) { vRatAcr = Value; }
    void SetobsFiscoDet(TModelList<TObsFiscoDet> Value) { obsFiscoDet = std::move(Value); }
};

}  // namespace CFe
