/*
 * Registers the five COFINS variants as child objects, each under its own name, so that the one in
 * use tells the reader which class to fill.
 */
#include "sat/uCOFINS.h"

namespace CFe {

const TModelClass& TCOFINS::ClassInfo()
{
    // Built on the first call and shared by later ones.
    static const TModelClass info = TModelClassBuilder<TCOFINS>("TCOFINS")
                                        .Object("COFINSAliq", &TCOFINS::COFINSAliq)
                                        .Object("COFINSQtde", &TCOFINS::COFINSQtde)
                                        .Object("COFINSNT", &TCOFINS::COFINSNT)
                                        .Object("COFINSSN", &TCOFINS::COFINSSN)
                                        .Object("COFINSOutr", &TCOFINS::COFINSOutr)
                                        .Build();
    return info;
}

}  // namespace CFe
