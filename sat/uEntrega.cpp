/*
 * Maps the delivery address, where xCpl is the single optional field.
 */
#include "sat/uEntrega.h"

namespace CFe {

const TModelClass& TEntrega::ClassInfo()
{
    // XMLNot_Add_If_Null must stay directly after xCpl: one line lower it would act on xBairro,
    // and an empty complement would be written again.
    static const TModelClass info = TModelClassBuilder<TEntrega>("TEntrega")
                                        .Prop("xLgr", &TEntrega::xLgr)
                                        .Prop("nro", &TEntrega::nro)
                                        .Prop("xCpl", &TEntrega::xCpl)
                                        .XMLNot_Add_If_Null()
                                        .Prop("xBairro", &TEntrega::xBairro)
                                        .Prop("xMun", &TEntrega::xMun)
                                        .Prop("UF", &TEntrega::UF)
                                        .Build();
    return info;
}

}  // namespace CFe
