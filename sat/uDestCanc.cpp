/*
 * Maps the consumer of a cancelled document; an empty CNPJ or CPF is left out, so only the one
 * given is written.
 */
#include "sat/uDestCanc.h"

const TModelClass& TDestCanc::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TDestCanc>("TDestCanc")
                                        .Prop("CNPJ", &TDestCanc::CNPJ)
                                        .XMLNot_Add_If_Null()
                                        .Prop("CPF", &TDestCanc::CPF)
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}
