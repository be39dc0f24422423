/*
 * Describes TPis to the model layer once, on the first call: five named object members, one for
 * each way PIS can be given, unset ones being null pointers.
 */
#include "sat/uPIS.h"

namespace CFe {

const TModelClass& TPis::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TPis>("TPis")
                                        .Object("PISAliq", &TPis::PISAliq)
                                        .Object("PISQtde", &TPis::PISQtde)
                                        .Object("PISNT", &TPis::PISNT)
                                        .Object("PISSN", &TPis::PISSN)
                                        .Object("PISOutr", &TPis::PISOutr)
                                        .Build();
    return info;
}

}  // namespace CFe
