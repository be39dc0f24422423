/*
 * Maps the subtotal adjustments so that only those in use are written: vDescSubtot 5 with
 * vAcresSubtot 0 gives a single field, 5.00.
 */
#include "sat/uDescAcrEntr.h"

namespace CFe {

const TModelClass& TDescAcrEntr::ClassInfo()
{
    // The two zero rules work as a pair: the first turns 0 into null, the second drops the null.
    static const TModelClass info = TModelClassBuilder<TDescAcrEntr>("TDescAcrEntr")
                                        .Prop("vDescSubtot", &TDescAcrEntr::vDescSubtot)
                                        .XMLFormatFloat("0.00")
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vAcresSubtot", &TDescAcrEntr::vAcresSubtot)
                                        .XMLFormatFloat("0.00")
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

}  // namespace CFe
