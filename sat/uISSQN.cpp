/*
 * Describes the service tax group of an item, mixing amounts, whole numbers and text codes in one
 * description that is built once.
 */
#include "sat/uISSQN.h"

namespace CFe {

const TModelClass& TISSQN::ClassInfo()
{
    // The two options after vBC belong to it alone: a zero base counts as null and a null is left
    // out, while the other fields have no such rule.
    static const TModelClass info = TModelClassBuilder<TISSQN>("TISSQN")
                                        .Prop("vDeducISSQN", &TISSQN::vDeducISSQN)
                                        .Prop("vBC", &TISSQN::vBC)
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("vAliq", &TISSQN::vAliq)
                                        .Prop("cMunFG", &TISSQN::cMunFG)
                                        .Prop("cListServ", &TISSQN::cListServ)
                                        .Prop("cServTribMun", &TISSQN::cServTribMun)
                                        .Prop("cNatOp", &TISSQN::cNatOp)
                                        .Prop("indIncFisc", &TISSQN::indIncFisc)
                                        .Build();
    return info;
}

}  // namespace CFe
