/*
 * Describes the CSOSN group that also carries a rate, built once and shared by later calls.
 */
#include "sat/uICMSSN900.h"

namespace CFe {

const TModelClass& TICMSSN900::ClassInfo()
{
    // The float format must stay directly after pICMS, the property it qualifies.
    static const TModelClass info = TModelClassBuilder<TICMSSN900>("TICMSSN900")
                                        .Prop("Orig", &TICMSSN900::Orig)
                                        .Prop("CSOSN", &TICMSSN900::CSOSN)
                                        .Prop("pICMS", &TICMSSN900::pICMS)
                                        .XMLFormatFloat("0.00")
                                        .Build();
    return info;
}

}  // namespace CFe
