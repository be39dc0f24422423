/*
 * Maps the cancelled coupon's total to XML; a zero vCFe is emptied and then left out of the
 * document.
 */
#include "sat/uTotalCanc.h"

const TModelClass& TTotalCanc::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TTotalCanc>("TTotalCanc")
                                        .Prop("vCFe", &TTotalCanc::vCFe)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}
