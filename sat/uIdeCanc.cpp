/*
 * Describes how the identification of a cancellation maps to XML. Each entry binds a name to a
 * member, and the option calls that follow refine the entry just before them, so moving an option
 * changes another field. CNPJ and signAC are the two entries without XMLNot_Add_If_Null.
 */
#include "sat/uIdeCanc.h"

#include "sat/uDigitoVerificador.h"

const TModelClass& TIdeCanc::ClassInfo()
{
    // Built on the first call and shared by later ones. cDV goes through the DigitoVerificador
    // functions and has no XMLNull_IF_Zero, since a check digit of 0 must not be taken for a
    // missing one.
    static const TModelClass info =
        TModelClassBuilder<TIdeCanc>("TIdeCanc")
            .Prop("cUF", &TIdeCanc::cUF)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("cNF", &TIdeCanc::cNF)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("cMod", &TIdeCanc::cMod)
            .XMLNomeTag("mod")
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("nserieSAT", &TIdeCanc::nserieSAT)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("nCFe", &TIdeCanc::nCFe)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Date("dEmi", &TIdeCanc::dEmi)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .XMLDateFormat("YYYYMMDD")
            .Time("hEmi", &TIdeCanc::hEmi)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .XMLDateFormat("HHMMSS")
            .Computed("cDV", tkString, "Integer", DigitoVerificador::Texto<TIdeCanc>, DigitoVerificador::Ler<TIdeCanc>)
            .XMLNot_Add_If_Null()
            .Prop("CNPJ", &TIdeCanc::CNPJ)
            .XMLNull_IF_Zero()
            .Prop("signAC", &TIdeCanc::signAC)
            .XMLNull_IF_Zero()
            .Prop("assinaturaQRCODE", &TIdeCanc::assinaturaQRCODE)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Prop("numeroCaixa", &TIdeCanc::numeroCaixa)
            .XMLNull_IF_Zero()
            .XMLNot_Add_If_Null()
            .Build();
    return info;
}
