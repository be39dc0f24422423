/*
 * Describes one product to the model layer: codes, description, quantities and amounts, then a
 * list of TObsFiscoDet. Chained rules apply to the Prop named just before them, so a Prop inserted
 * between a field and its rule would take over that rule. The description is built on the first
 * call and shared by all products.
 */
#include "sat/uProd.h"

namespace CFe {

const TModelClass& TProd::ClassInfo()
{
    // A text of "0" in cEAN or CEST counts as null and is left out, while NCM has only the null
    // rule. vProd, vItem, vRatDesc and vRatAcr are left out at zero, so a sale that does not fill
    // them sends no such element. A qCom of 1.5 at a vUnCom of 3.5 is written as 1.5000 and 3.50.
    // The list receives TObsFiscoDet::ClassInfo as a function, not its result.
    static const TModelClass info = TModelClassBuilder<TProd>("TProd")
                                        .Prop("cProd", &TProd::cProd)
                                        .Prop("cEAN", &TProd::cEAN)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("xProd", &TProd::xProd)
                                        .Prop("NCM", &TProd::NCM)
                                        .XMLNot_Add_If_Null()
                                        .Prop("CEST", &TProd::CEST)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("CFOP", &TProd::CFOP)
                                        .Prop("uCom", &TProd::uCom)
                                        .Prop("qCom", &TProd::qCom)
                                        .XMLFormatFloat("0.0000")
                                        .Prop("vUnCom", &TProd::vUnCom)
                                        .XMLFormatFloat("0.00")
                                        .Prop("vProd", &TProd::vProd)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("indRegra", &TProd::indRegra)
                                        .Prop("vDesc", &TProd::vDesc)
                                        .XMLFormatFloat("0.00")
                                        .Prop("vOutro", &TProd::vOutro)
                                        .XMLFormatFloat("0.00")
                                        .Prop("vItem", &TProd::vItem)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vRatDesc", &TProd::vRatDesc)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vRatAcr", &TProd::vRatAcr)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .List("obsFiscoDet", &TProd::obsFiscoDet)
                                        .XMLList(&TObsFiscoDet::ClassInfo)
                                        .Build();
    return info;
}

}  // namespace CFe
