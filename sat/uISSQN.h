/*
 * Holds the service tax data of one item: deduction, base, rate and the codes that classify the
 * service. The setters only store, so the base is not derived from the deduction.
 */
#pragma once
// Municipal service tax of one item.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TISSQN : public TBaseData {
    DECLARE_MODEL(TISSQN, TBaseData)
public:
    double vDeducISSQN = 0;
    double vBC = 0;
    double vAliq = 0;
    int cMunFG = 0;
    std::string cListServ;
    std::string cServTribMun;
    // Text, so a code such as "01" keeps its leading zero, which an int would lose.
    std::string cNatOp;
    int indIncFisc = 0;

    void SetvDeducISSQN(double Value) { vDeducISSQN = Value; }
    void SetvBC(double Value) { vBC = Value; }
    void SetvAliq(double Value) { vAliq = Value; }
    void SetcMunFG(int Value) { cMunFG = Value; }
    void SetcListServ(const std::string& Value) { cListServ = Value; }
    void SetcServTribMun(const std::string& Value) { cServTribMun = Value; }
    void SetcNatOp(const std::string& Value) { cNatOp = Value; }
    void SetindIncFisc(int Value) { indIncFisc = Value; }
};

}  // namespace CFe
