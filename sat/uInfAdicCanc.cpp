/*
 * Describes the cancellation's additional information as one list of observations.
 */
#include "sat/uInfAdicCanc.h"

const TModelClass& TInfAdicCanc::ClassInfo()
{
    static const TModelClass info =
        TModelClassBuilder<TInfAdicCanc>("TInfAdicCanc").List("obsFisco", &TInfAdicCanc::obsFisco).Build();
    return info;
}
