/*
 * Maps the tax groups of one item to XML, with the approximate tax total formatted to two
 * decimals, so 3.5 goes out as 3.50.
 */
#include "sat/uImposto.h"

namespace CFe {

const TModelClass& TImposto::ClassInfo()
{
    // ICMS, PISST, COFINSST and ISSQN may hold a null pointer when this description is applied to
    // an item.
    static const TModelClass info = TModelClassBuilder<TImposto>("TImposto")
                                        .Prop("vItem12741", &TImposto::vItem12741)
                                        .XMLFormatFloat("0.00")
                                        .Object("ICMS", &TImposto::ICMS)
                                        .Object("PIS", &TImposto::PIS)
                                        .Object("PISST", &TImposto::PISST)
                                        .Object("COFINS", &TImposto::COFINS)
                                        .Object("COFINSST", &TImposto::COFINSST)
                                        .Object("ISSQN", &TImposto::ISSQN)
                                        .Build();
    return info;
}

}  // namespace CFe
