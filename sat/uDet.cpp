/*
 * Maps one item, with its product and its taxes as child objects.
 */
#include "sat/uDet.h"

namespace CFe {

const TModelClass& TDet::ClassInfo()
{
    // XMLAttribute belongs to nItem alone, so keep it directly after that Prop. infAdProd is
    // dropped when empty, as not every item has extra text.
    static const TModelClass info = TModelClassBuilder<TDet>("TDet")
                                        .Prop("nItem", &TDet::nItem)
                                        .XMLAttribute()
                                        .Object("prod", &TDet::prod)
                                        .Object("imposto", &TDet::imposto)
                                        .Prop("infAdProd", &TDet::infAdProd)
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

}  // namespace CFe
