/*
 * Describes the two text fields of the ICMS group that carries no rate.
 */
#include "sat/uICMS40.h"

namespace CFe {

const TModelClass& TICMS40::ClassInfo()
{
    static const TModelClass info =
        TModelClassBuilder<TICMS40>("TICMS40").Prop("Orig", &TICMS40::Orig).Prop("CST", &TICMS40::CST).Build();
    return info;
}

}  // namespace CFe
