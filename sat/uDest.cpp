/*
 * Maps the consumer with every field optional: one known by CPF alone is written without CNPJ and
 * xNome, instead of with empty elements for them.
 */
#include "sat/uDest.h"

namespace CFe {

const TModelClass& TDest::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TDest>("TDest")
                                        .Prop("CNPJ", &TDest::CNPJ)
                                        .XMLNot_Add_If_Null()
                                        .Prop("CPF", &TDest::CPF)
                                        .XMLNot_Add_If_Null()
                                        .Prop("xNome", &TDest::xNome)
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

}  // namespace CFe
