#include "sat/uEntrega.h"

namespace CFe {

const TModelClass& TEntrega::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TEntrega>("TEntrega")
        .Prop("xLgr", &TEntrega::xLgr)
        .Prop("nro", &TEntrega::nro)
        .Prop("xCpl", &TEntrega::xCpl)
        .Prop("xBairro", &TEntrega::xBairro)
        .Prop("xMun", &TEntrega::xMun)
        .Prop("UF", &TEntrega::UF)
        .Build();
    return info;
}

}  // namespace CFe
