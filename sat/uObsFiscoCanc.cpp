/*
 * Describes an observation on a cancellation as a pair of plain text entries, without any XML
 * options.
 */
#include "sat/uObsFiscoCanc.h"

const TModelClass& TObsFiscoCanc::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TObsFiscoCanc>("TObsFiscoCanc")
                                        .Prop("xCampo", &TObsFiscoCanc::xCampo)
                                        .Prop("xTexto", &TObsFiscoCanc::xTexto)
                                        .Build();
    return info;
}
