/*
 * Describes the payment group for the XML writer and reader: the MP items first, then the change.
 */
#include "sat/upgto.h"

namespace CFe {

const TModelClass& TPgto::ClassInfo()
{
    // The two markers on vTroco work together: 0 becomes empty text, and empty text writes no
    // element.
    static const TModelClass info = TModelClassBuilder<TPgto>("TPgto")
                                        .List("MP", &TPgto::MP)
                                        .XMLList(&TMP::ClassInfo)
                                        .Prop("vTroco", &TPgto::vTroco)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

}  // namespace CFe
