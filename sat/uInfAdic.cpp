/*
 * Describes the consumer text as a single plain entry without XML options.
 */
#include "sat/uInfAdic.h"

namespace CFe {

const TModelClass& TInfAdic::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TInfAdic>("TInfAdic").Prop("infCpl", &TInfAdic::infCpl).Build();
    return info;
}

}  // namespace CFe
