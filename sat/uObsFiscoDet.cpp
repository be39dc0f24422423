/*
 * Describes an observation on one item as two text entries, whose names carry the suffix Det,
 * unlike the cancellation's pair.
 */
#include "sat/uObsFiscoDet.h"

namespace CFe {

const TModelClass& TObsFiscoDet::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TObsFiscoDet>("TObsFiscoDet")
                                        .Prop("xCampoDet", &TObsFiscoDet::xCampoDet)
                                        .Prop("xTextoDet", &TObsFiscoDet::xTextoDet)
                                        .Build();
    return info;
}

}  // namespace CFe
