/*
 * Maps COFINS by substitution, with rate and quantity fields in the same object. The last three
 * use four decimals, so a pCOFINS of 3 is written as 3.0000; no field is dropped for being zero.
 */
#include "sat/uCOFINSST.h"

namespace CFe {

const TModelClass& TCOFINSST::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TCOFINSST>("TCOFINSST")
                                        .Prop("vBC", &TCOFINSST::vBC)
                                        .Prop("pCOFINS", &TCOFINSST::pCOFINS)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("qBCProd", &TCOFINSST::qBCProd)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vAliqProd", &TCOFINSST::vAliqProd)
                                        .XMLFormatFloat("0.0000")
                                        .Build();
    return info;
}

}  // namespace CFe
