/*
 * Maps the content of the CF-e to XML: four attributes first, then the nested groups and the list
 * of items. Nested groups are reached through their own descriptions, so a change inside a group
 * belongs in that group's class.
 */
#include "sat/uInfCFe.h"

namespace CFe {

const TModelClass& TInfCFE::ClassInfo()
{
    // XMLAttribute must stay in the chain of its own entry, because an option acts on the entry
    // before it. The det entry also passes TDet::ClassInfo as a function, not its result, so the
    // item description is obtained only when it is called for.
    static const TModelClass info = TModelClassBuilder<TInfCFE>("TInfCFE")
                                        .Prop("versao", &TInfCFE::versao)
                                        .XMLNot_Add_If_Null()
                                        .XMLAttribute()
                                        .Prop("versaoDadosEnt", &TInfCFE::versaoDadosEnt)
                                        .XMLAttribute()
                                        .Prop("versaoSB", &TInfCFE::versaoSB)
                                        .XMLNot_Add_If_Null()
                                        .XMLAttribute()
                                        .Prop("Id", &TInfCFE::Id)
                                        .XMLNot_Add_If_Null()
                                        .XMLAttribute()
                                        .Object("ide", &TInfCFE::ide)
                                        .Object("emit", &TInfCFE::emit)
                                        .Object("dest", &TInfCFE::dest)
                                        .Object("entrega", &TInfCFE::entrega)
                                        .List("det", &TInfCFE::det)
                                        .XMLList(&TDet::ClassInfo)
                                        .Object("total", &TInfCFE::total)
                                        .Object("pgto", &TInfCFE::pgto)
                                        .Object("infAdic", &TInfCFE::infAdic)
                                        .Build();
    return info;
}

}  // namespace CFe
