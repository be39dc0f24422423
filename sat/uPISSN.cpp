/*
 * Registers CST, the single field of TPISSN, on first use.
 */
#include "sat/uPISSN.h"

namespace CFe {

const TModelClass& TPISSN::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPISSN>("TPISSN").Prop("CST", &TPISSN::CST).Build();
    return info;
}

}  // namespace CFe
