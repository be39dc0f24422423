/*
 * Describes the item's ICMS group once, tying each variant's name to the pointer member that owns
 * it, so a new variant needs both a member and an entry here.
 */
#include "sat/uICMS.h"

namespace CFe {

const TModelClass& TICMS::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TICMS>("TICMS")
                                        .Object("ICMS00", &TICMS::ICMS00)
                                        .Object("ICMS40", &TICMS::ICMS40)
                                        .Object("ICMSSN102", &TICMS::ICMSSN102)
                                        .Object("ICMSSN900", &TICMS::ICMSSN900)
                                        .Build();
    return info;
}

}  // namespace CFe
