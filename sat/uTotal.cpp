/*
 * Maps the CF-e totals to named properties, from which TXMLUtils writes and reads the XML.
 */
#include "sat/uTotal.h"

namespace CFe {

const TModelClass& TTotal::ClassInfo()
{
    // A zero vCFe becomes empty text and its element is left out; a zero vCFeLei12741 is still
    // written, with two decimals.
    static const TModelClass info = TModelClassBuilder<TTotal>("TTotal")
                                        .Object("ICMSTot", &TTotal::ICMSTot)
                                        .Prop("vCFe", &TTotal::vCFe)
                                        .XMLNot_Add_If_Null()
                                        .XMLNull_IF_Zero()
                                        .Object("DescAcrEntr", &TTotal::DescAcrEntr)
                                        .Prop("vCFeLei12741", &TTotal::vCFeLei12741)
                                        .XMLFormatFloat("0.00")
                                        .Build();
    return info;
}

}  // namespace CFe
