/*
 * Maps COFINS by quantity. Quantity and unit value both keep four decimals, so 1.5 is written as
 * 1.5000; vCOFINS sets no format of its own, and no field has an omission rule.
 */
#include "sat/uCOFINSQtde.h"

namespace CFe {

const TModelClass& TCOFINSQtde::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TCOFINSQtde>("TCOFINSQtde")
                                        .Prop("CST", &TCOFINSQtde::CST)
                                        .Prop("qBCProd", &TCOFINSQtde::qBCProd)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vAliqProd", &TCOFINSQtde::vAliqProd)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vCOFINS", &TCOFINSQtde::vCOFINS)
                                        .Build();
    return info;
}

}  // namespace CFe
