/*
 * Maps the Simples Nacional variant, which has CST as its single field.
 */
#include "sat/uCOFINSSN.h"

namespace CFe {

const TModelClass& TCOFINSSN::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TCOFINSSN>("TCOFINSSN").Prop("CST", &TCOFINSSN::CST).Build();
    return info;
}

}  // namespace CFe
