/*
 * Registers the three fields of TPISAliq; each format call follows the Prop it belongs to, so a
 * rate of 1.65 is written with four decimals, as 1.6500.
 */
#include "sat/uPISAliq.h"

namespace CFe {

const TModelClass& TPISAliq::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPISAliq>("TPISAliq")
                                        .Prop("CST", &TPISAliq::CST)
                                        .Prop("vBC", &TPISAliq::vBC)
                                        .XMLFormatFloat("0.00")
                                        .Prop("pPIS", &TPISAliq::pPIS)
                                        .XMLFormatFloat("0.0000")
                                        .Build();
    return info;
}

}  // namespace CFe
