/*
 * Maps the untaxed variant, which has CST as its single field.
 */
#include "sat/uCOFINSNT.h"

namespace CFe {

const TModelClass& TCOFINSNT::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TCOFINSNT>("TCOFINSNT").Prop("CST", &TCOFINSNT::CST).Build();
    return info;
}

}  // namespace CFe
