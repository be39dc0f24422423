/*
 * Registers CST, the quantity, the value per unit and the amount. Four decimals keep small unit
 * values: 0.0125 stays 0.0125, where two would give 0.01. vPIS gets no format rule here.
 */
#include "sat/uPISQtde.h"

namespace CFe {

const TModelClass& TPISQtde::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPISQtde>("TPISQtde")
                                        .Prop("CST", &TPISQtde::CST)
                                        .Prop("qBCProd", &TPISQtde::qBCProd)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vAliqProd", &TPISQtde::vAliqProd)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vPIS", &TPISQtde::vPIS)
                                        .Build();
    return info;
}

}  // namespace CFe
