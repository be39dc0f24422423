/*
 * Registers the fields for both ways of working out the tax, by rate (vBC, pPIS) and by quantity
 * (qBCProd, vAliqProd), plus the amount vPIS.
 */
#include "sat/uPISOutr.h"

namespace CFe {

const TModelClass& TPISOutr::ClassInfo()
{
    // The two null rules work as a pair: the first turns a zero into null and the second leaves a
    // null out, so unfilled qBCProd, vAliqProd and vPIS produce no element.
    static const TModelClass info = TModelClassBuilder<TPISOutr>("TPISOutr")
                                        .Prop("CST", &TPISOutr::CST)
                                        .Prop("vBC", &TPISOutr::vBC)
                                        .XMLFormatFloat("0.00")
                                        .Prop("pPIS", &TPISOutr::pPIS)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("qBCProd", &TPISOutr::qBCProd)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vAliqProd", &TPISOutr::vAliqProd)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vPIS", &TPISOutr::vPIS)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

}  // namespace CFe
