/*
 * Builds the field description of the fully taxed ICMS group on first use and hands out that same
 * object afterwards.
 */
#include "sat/uICMS00.h"

namespace CFe {

const TModelClass& TICMS00::ClassInfo()
{
    // XMLFormatFloat follows pICMS and gives it two decimals.
    static const TModelClass info = TModelClassBuilder<TICMS00>("TICMS00")
                                        .Prop("Orig", &TICMS00::Orig)
                                        .Prop("CST", &TICMS00::CST)
                                        .Prop("pICMS", &TICMS00::pICMS)
                                        .XMLFormatFloat("0.00")
                                        .Build();
    return info;
}

}  // namespace CFe
