/*
 * Maps the issuer's address as six plain text fields. None has an omission rule, xCpl included,
 * which sets it apart from the delivery address in TEntrega, where an empty complement is dropped.
 */
#include "sat/uEnderEmit.h"

namespace CFe {

const TModelClass& TEnderEmit::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TEnderEmit>("TEnderEmit")
                                        .Prop("xLgr", &TEnderEmit::xLgr)
                                        .Prop("nro", &TEnderEmit::nro)
                                        .Prop("xCpl", &TEnderEmit::xCpl)
                                        .Prop("xBairro", &TEnderEmit::xBairro)
                                        .Prop("xMun", &TEnderEmit::xMun)
                                        .Prop("CEP", &TEnderEmit::CEP)
                                        .Build();
    return info;
}

}  // namespace CFe
