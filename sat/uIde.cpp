/*
 * Describes the identification group of the receipt, including how each value is named, formatted
 * or left out in the XML. Most entries are bound to a member; cDV instead goes through a pair of
 * DigitoVerificador functions.
 */
#include "sat/uIde.h"

#include "sat/uDigitoVerificador.h"

namespace CFe {

const TModelClass& TIde::ClassInfo()
{
    // Option calls qualify the property just before them, so move them together. XMLNull_IF_Zero
    // turns a zero into null and XMLNot_Add_If_Null then drops it. The date and time masks write
    // 31 January 2024, 14:05:09 as 20240131 and 140509.
    static const TModelClass info =
        TModelClassBuilder<TIde>("TIde")
            .Prop("cUF", &TIde::cUF)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("cNF", &TIde::cNF)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("cMod", &TIde::cMod)
            .XMLNomeTag("mod")
            .XMLNot_Add_If_Null()
            .Prop("nserieSAT", &TIde::nserieSAT)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("nCFe", &TIde::nCFe)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Date("dEmi", &TIde::dEmi)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .XMLDateFormat("YYYYMMDD")
            .Time("hEmi", &TIde::hEmi)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .XMLDateFormat("hhmmss")
            .Computed("cDV", tkString, "Integer", DigitoVerificador::Texto<TIde>, DigitoVerificador::Ler<TIde>)
            .XMLNot_Add_If_Null()
            .Prop("tpAmb", &TIde::tpAmb)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("CNPJ", &TIde::CNPJ)
            .Prop("signAC", &TIde::signAC)
            .Prop("assinaturaQRCODE", &TIde::assinaturaQRCODE)
            .XMLNot_Add_If_Null()
            .Prop("numeroCaixa", &TIde::numeroCaixa)
            .Build();
    return info;
}

}  // namespace CFe
