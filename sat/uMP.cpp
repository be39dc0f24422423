/*
 * Describes one payment for the XML and translates its method code into receipt text. The two uses
 * are independent: the XML entry binds cMP as stored, while the text is looked up from its numeric
 * value.
 */
#include "sat/uMP.h"

#include "platform/uSysUtils.h"

namespace CFe {

const TModelClass& TMP::ClassInfo()
{
    static const TModelClass info = TModelClassBuilder<TMP>("TMP")
                                        .Prop("cMP", &TMP::cMP)
                                        .Prop("vMP", &TMP::vMP)
                                        .XMLFormatFloat("0.00")
                                        .Prop("cAdmC", &TMP::cAdmC)
                                        .XMLNot_Add_If_Null()
                                        .Build();
    return info;
}

std::string TMP::GetDescricao() const
{
    // An empty code must leave before StrToInt, which would raise an error on it.
    if (cMP.empty()) return "";
    switch (StrToInt(cMP)) {
    case 1: return "Dinheiro";
    case 2: return "Cheque";
    case 3: return "Cartão de Crédito";
    case 4: return "Cartão de Débito";
    case 5: return "Crédito Loja";
    case 10: return "Vale Alimentação";
    case 11: return "Vale Refeição";
    case 12: return "Vale Presente";
    case 13: return "Vale Combustível";
    case 99: return "Outros";
    // A numeric code outside the list, such as "14", gives an empty text rather than an error.
    default: return "";
    }
}

}  // namespace CFe
