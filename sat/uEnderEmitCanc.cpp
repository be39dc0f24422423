/*
 * Maps the address of a cancellation's issuer with the same six field names as TEnderEmit. The two
 * classes share no code, so a change to one mapping does not reach the other.
 */
#include "sat/uEnderEmitCanc.h"

const TModelClass& TEnderEmitCanc::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TEnderEmitCanc>("TEnderEmitCanc")
                                        .Prop("xLgr", &TEnderEmitCanc::xLgr)
                                        .Prop("nro", &TEnderEmitCanc::nro)
                                        .Prop("xCpl", &TEnderEmitCanc::xCpl)
                                        .Prop("xBairro", &TEnderEmitCanc::xBairro)
                                        .Prop("xMun", &TEnderEmitCanc::xMun)
                                        .Prop("CEP", &TEnderEmitCanc::CEP)
                                        .Build();
    return info;
}
