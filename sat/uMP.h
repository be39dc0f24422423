#pragma once
// One payment of the CF-e.

#include "persistence/uBaseData.h"

#include <memory>
#include <string>

namespace CFe {

class TMP : public TBaseData {
    DECLARE_MODEL(TMP, TBaseData)
public:
    std::string cMP;
    double vMP = 0;
    std::string cAdmC;

    void SetcMP(const std::string& Value) { cMP = Value; }
    void SetvMP(double Value) { vMP = Value; }
    void SetcAdmC(const std::string& Value) { cAdmC = Value; }

    // Text of the payment method for receipts; "01" and "1" are the same code.
    std::string GetDescricao() const;
};

}  // namespace CFe
