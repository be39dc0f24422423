/*
 * Maps the issuer of a cancellation. It differs from the sale's issuer in that every plain field
 * is optional, CNPJ and IE included, and that the tax regime fields do not exist.
 */
#include "sat/uEmitCanc.h"

const TModelClass& TEmitCanc::ClassInfo()
{
    // Each pair of rules covers the Prop above it. An issuer with just CNPJ filled gives that one
    // text field, and the rest are dropped instead of being written empty.
    static const TModelClass info = TModelClassBuilder<TEmitCanc>("TEmitCanc")
                                        .Prop("CNPJ", &TEmitCanc::CNPJ)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("xNome", &TEmitCanc::xNome)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("xFant", &TEmitCanc::xFant)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Object("enderEmit", &TEmitCanc::enderEmit)
                                        .Prop("IE", &TEmitCanc::IE)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("IM", &TEmitCanc::IM)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}
