/*
 * Maps COFINS by rate to its XML fields, with two decimals for vBC and four for pCOFINS: 100 is
 * written as 100.00 and 1.65 as 1.6500.
 */
#include "sat/uCOFINSAliq.h"

namespace CFe {

const TModelClass& TCOFINSAliq::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TCOFINSAliq>("TCOFINSAliq")
                                        .Prop("CST", &TCOFINSAliq::CST)
                                        .Prop("vBC", &TCOFINSAliq::vBC)
                                        .XMLFormatFloat("0.00")
                                        .Prop("pCOFINS", &TCOFINSAliq::pCOFINS)
                                        .XMLFormatFloat("0.0000")
                                        .Build();
    return info;
}

}  // namespace CFe
