/*
 * Maps the cancellation tree for the serializer: infCFe is registered as a child object, and xml
 * is marked to be ignored.
 */
#include "sat/uCFeCanc.h"

const TModelClass& TCFeCanc::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TCFeCanc>("TCFeCanc")
                                        .Object("infCFe", &TCFeCanc::infCFe)
                                        .Prop("xml", &TCFeCanc::xml)
                                        .XMLIgnore()
                                        .Build();
    return info;
}
