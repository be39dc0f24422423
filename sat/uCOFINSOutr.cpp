/*
 * Maps the COFINS variant for other cases. vBC and pCOFINS have a format and no omission rule,
 * while the remaining three amounts are left out when zero.
 */
#include "sat/uCOFINSOutr.h"

namespace CFe {

const TModelClass& TCOFINSOutr::ClassInfo()
{
    // A modifier acts on the Prop just before it, so move them together. With vBC 10 and qBCProd
    // 0, vBC is written as 10.00 and qBCProd is absent.
    static const TModelClass info = TModelClassBuilder<TCOFINSOutr>("TCOFINSOutr")
                                        .Prop("CST", &TCOFINSOutr::CST)
                                        .Prop("vBC", &TCOFINSOutr::vBC)
                                        .XMLFormatFloat("0.00")
                                        .Prop("pCOFINS", &TCOFINSOutr::pCOFINS)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("qBCProd", &TCOFINSOutr::qBCProd)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vAliqProd", &TCOFINSOutr::vAliqProd)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vCOFINS", &TCOFINSOutr::vCOFINS)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

}  // namespace CFe
