/*
 * Maps the issuer of a sale, with the address as a child object. CNPJ, IE and indRatISSQN have no
 * omission rule; the other plain fields are left out when they hold nothing.
 */
#include "sat/uEmit.h"

namespace CFe {

const TModelClass& TEmit::ClassInfo()
{
    // The rules follow the field they act on. For the two integer fields, 0 stands for not given:
    // a cRegTrib of 0 leaves no element, while 3 is written as 3. A new optional integer needs
    // both rules, since the second one acts on null and not on 0.
    static const TModelClass info = TModelClassBuilder<TEmit>("TEmit")
                                        .Prop("CNPJ", &TEmit::CNPJ)
                                        .Prop("xNome", &TEmit::xNome)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("xFant", &TEmit::xFant)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Object("enderEmit", &TEmit::enderEmit)
                                        .Prop("IE", &TEmit::IE)
                                        .Prop("IM", &TEmit::IM)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("cRegTrib", &TEmit::cRegTrib)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("cRegTribISSQN", &TEmit::cRegTribISSQN)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("indRatISSQN", &TEmit::indRatISSQN)
                                        .Build();
    return info;
}

}  // namespace CFe
