/*
 * Registers CST, the single field TPISNT hands to the writer.
 */
#include "sat/uPISNT.h"

namespace CFe {

const TModelClass& TPISNT::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPISNT>("TPISNT").Prop("CST", &TPISNT::CST).Build();
    return info;
}

}  // namespace CFe
