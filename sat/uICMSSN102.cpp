/*
 * Describes the ICMS group identified by CSOSN instead of CST; both its fields are text and carry
 * no options.
 */
#include "sat/uICMSSN102.h"

namespace CFe {

const TModelClass& TICMSSN102::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TICMSSN102>("TICMSSN102")
                                        .Prop("Orig", &TICMSSN102::Orig)
                                        .Prop("CSOSN", &TICMSSN102::CSOSN)
                                        .Build();
    return info;
}

}  // namespace CFe
