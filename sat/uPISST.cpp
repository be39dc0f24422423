/*
 * Registers a base and rate beside a quantity and value per unit, with the amount last. Unlike the
 * item variants it registers no CST. Rate, quantity and unit value get four decimals; vBC and vPIS
 * have no format rule.
 */
#include "sat/uPISST.h"

namespace CFe {

const TModelClass& TPISST::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPISST>("TPISST")
                                        .Prop("vBC", &TPISST::vBC)
                                        .Prop("pPIS", &TPISST::pPIS)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("qBCProd", &TPISST::qBCProd)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vAliqProd", &TPISST::vAliqProd)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vPIS", &TPISST::vPIS)
                                        .Build();
    return info;
}

}  // namespace CFe
