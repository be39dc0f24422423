/*
 * Describes the receipt's totals, pairing each name with the member of the same name. The
 * description is built at the first call and returned by reference from then on.
 */
#include "sat/uICMSTot.h"

namespace CFe {

const TModelClass& TICMSTot::ClassInfo()
{
    // No entry carries a null or omit option, so a zero total gets no special treatment here.
    static const TModelClass info = TModelClassBuilder<TICMSTot>("TICMSTot")
                                        .Prop("vICMS", &TICMSTot::vICMS)
                                        .Prop("vProd", &TICMSTot::vProd)
                                        .Prop("vDesc", &TICMSTot::vDesc)
                                        .Prop("vPIS", &TICMSTot::vPIS)
                                        .Prop("vCOFINS", &TICMSTot::vCOFINS)
                                        .Prop("vPISST", &TICMSTot::vPISST)
                                        .Prop("vCOFINSST", &TICMSTot::vCOFINSST)
                                        .Prop("vOutro", &TICMSTot::vOutro)
                                        .Build();
    return info;
}

}  // namespace CFe
