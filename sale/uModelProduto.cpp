/*
 * Chooses a product's price by table number and describes the CADPRO columns the product is read
 * from. The twelve prices are separate members, so they are listed twice here: in the switch of
 * GetPreco and in the array that ClassInfo loops over. Both lists must stay in step with the
 * members. The description is built once, on first use.
 */
#include "sale/uModelProduto.h"

double TProduto::GetPreco(int tabela) const
{
    // The chosen price is returned as it stands: a zero in table 5 gives 0 and does not fall back
    // to table 1.
    switch (tabela) {
    case 2: return ProTab2;
    case 3: return ProTab3;
    case 4: return ProTab4;
    case 5: return ProTab5;
    case 6: return ProTab6;
    case 7: return ProTab7;
    case 8: return ProTab8;
    case 9: return ProTab9;
    case 10: return ProTab10;
    case 11: return ProTab11;
    case 12: return ProTab12;
    // Table 1 has no case of its own, so 0, 1 and 13 all end here. The caller gets a price and no
    // sign that the number was out of range.
    default: return ProTab1;
    }
}

const TModelClass& TProduto::ClassInfo()
{
    using P = TProduto;
    // The lambda is called on the spot, which lets a description that needs a loop still
    // initialise a static, and so run only once.
    static const TModelClass info = [] {
        TModelClassBuilder<P> b("TProduto");
        // This chain stops after ProTri so that the loop can add the price columns to the same
        // builder; the rest follows after it.
        b.Table("CADPRO", "Produtos")
            .Prop("ProCod", &P::ProCod)
            .KeyField()
            .Field("PROCOD", "Código", ftInteger, true, 0, 0, "", true)
            .Prop("ProNome", &P::ProNome)
            .Field("PRONOME", "Descrição", ftString, true, 50, 0, "", true)
            .Prop("ProRef", &P::ProRef)
            .Field("ProRef", "Referencia", ftString, true, 16, 0, "", true)
            .Prop("PROABREV", &P::PROABREV)
            .Field("PROABREV", "Descrição abreviada", ftString, false, 20, 0, "", true)
            .Prop("ProOri", &P::ProOri)
            .Field("ProOri", "Código de Barras", ftString, false, 13, 0, "", true)
            .Prop("ProUni", &P::ProUni)
            .Field("ProUni", "Unidade", ftString, false, 3, 0, "", true)
            .Prop("ProTri", &P::ProTri)
            .Field("ProTri", "ProTri", ftString, false, 4, 0, "", true);
        // Pointers to members in table order: position 0 is ProTab1 and position 11 is ProTab12.
        // Swapping two entries would load prices into the wrong tables without any compile error.
        // A further table needs a member, an entry here, a higher size and loop limit, and a case
        // in GetPreco.
        double P::*tabs[12] = {&P::ProTab1, &P::ProTab2, &P::ProTab3, &P::ProTab4,  &P::ProTab5,  &P::ProTab6,
                               &P::ProTab7, &P::ProTab8, &P::ProTab9, &P::ProTab10, &P::ProTab11, &P::ProTab12};
        // The name serves as both property and column, so i = 0 binds "ProTab1" and i = 11 binds
        // "ProTab12".
        for (int i = 0; i < 12; ++i) {
            std::string name = "ProTab" + std::to_string(i + 1);
            // Every price column shows the same title in the back office.
            b.Prop(name, tabs[i]).Field(name, "ProTab1", ftFloat, false, 0, 0, "", true);
        }
        // Tax codes are text, which keeps their leading zeros. PROCONTRESTOQUE is a single
        // character, while INATIVO and BLOQVEN are booleans, so they are tested differently. The
        // AliqLei12741 rates, GrupoBloqueado, FabricanteBloqueado and Casadec have no Prop in this
        // description: whoever loads a product must fill them separately, or they keep their zero
        // and false defaults.
        b.Prop("ProCusto", &P::ProCusto)
            .Field("ProCusto", "ProCusto", ftFloat, false, 0, 0, "", true)
            .Prop("PROCLASS", &P::PROCLASS)
            .Field("PROCLASS", "PROCLASS", ftString, false, 15, 0, "", true)
            .Prop("CST_PISCOFINS", &P::CST_PISCOFINS)
            .Field("CST_PISCOFINS", "CST_PISCOFINS", ftString, false, 2, 0, "", true)
            .Prop("B8_CRETPISCOFINS", &P::B8_CRETPISCOFINS)
            .Field("B8_CRETPISCOFINS", "B8_CRETPISCOFINS", ftBoolean, false, 0, 0, "", true)
            .Prop("CST_IPI", &P::CST_IPI)
            .Field("CST_IPI", "CST_IPI", ftString, false, 2, 0, "", true)
            .Prop("B8_J3_COD_ORIGEM", &P::B8_J3_COD_ORIGEM)
            .Field("B8_J3_COD_ORIGEM", "B8_J3_COD_ORIGEM", ftString, false, 1, 0, "", true)
            .Prop("B8_I5_COD_CST_ICMS", &P::B8_I5_COD_CST_ICMS)
            .Field("B8_I5_COD_CST_ICMS", "B8_I5_COD_CST_ICMS", ftString, false, 3, 0, "", true)
            .Prop("PROICMSDIF", &P::PROICMSDIF)
            .Field("PROICMSDIF", "PROICMSDIF", ftFloat, false, 0, 0, "", true)
            .Prop("PROREDUZICMS", &P::PROREDUZICMS)
            .Field("PROREDUZICMS", "PROREDUZICMS", ftFloat, false, 0, 0, "", true)
            .Prop("B8_REDUCAO_BC_ICMS_ST", &P::B8_REDUCAO_BC_ICMS_ST)
            .Field("B8_REDUCAO_BC_ICMS_ST", "B8_REDUCAO_BC_ICMS_ST", ftFloat, false, 0, 0, "", true)
            .Prop("B8_CEST", &P::B8_CEST)
            .Field("B8_CEST", "B8_CEST", ftString, false, 7, 0, "", true)
            .Prop("TP_REG", &P::TP_REG)
            .Field("TP_REG", "TP_REG", ftInteger, true, 0, 0, "", true)
            .Prop("INATIVO", &P::INATIVO)
            .Field("INATIVO", "INATIVO", ftBoolean, true, 0, 0, "", true)
            .Prop("BLOQVEN", &P::BLOQVEN)
            .Field("BLOQVEN", "Venda Bloqueada", ftBoolean, true, 0, 0, "", true)
            .Prop("B8_CONAPELIDO", &P::B8_CONAPELIDO)
            .Field("B8_CONAPELIDO", "Descrição abreviada", ftString, false, 10, 0, "", true)
            .Null_IF_Zero()
            .Prop("B8_CONAPELIDO_PIS", &P::B8_CONAPELIDO_PIS)
            .Field("B8_CONAPELIDO_PIS", "Descrição abreviada", ftString, false, 10, 0, "", true)
            .Null_IF_Zero()
            .Prop("B8_CONAPELIDO_COFINS", &P::B8_CONAPELIDO_COFINS)
            .Field("B8_CONAPELIDO_COFINS", "Descrição abreviada", ftString, false, 10, 0, "", true)
            .Null_IF_Zero()
            .Prop("PROFAB", &P::PROFAB)
            .Field("PROFAB", "Fabricante", ftInteger, false, 0, 0, "", true)
            .Prop("PROGRU", &P::PROGRU)
            .Field("PROGRU", "Fabricante", ftInteger, false, 0, 0, "", true)
            .Prop("PROCONTRESTOQUE", &P::PROCONTRESTOQUE)
            .Field("PROCONTRESTOQUE", "PROCONTRESTOQUE", ftString, false, 1, 0, "", true)
            .Prop("QTDE_EMB", &P::QTDE_EMB)
            .Field("QTDE_EMB", "QTDE_EMB", ftFloat, false, 0, 0, "", true)
            // The IBS/CBS situation codes have three digits ("000", "410").
            .Prop("B8_FN_CST_IBS_CBS", &P::B8_FN_CST_IBS_CBS)
            .Field("B8_FN_CST_IBS_CBS", "B8_FN_CST_IBS_CBS", ftString, false, 3, 0, "", true)
            .Null_IF_Zero()
            .Prop("B8_FM_ID", &P::B8_FM_ID)
            .Field("B8_FM_ID", "B8_FM_ID", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero();
        // The lambda declares no return type, so the description leaves it by value and does not
        // depend on the local builder.
        return b.Build();
    }();
    return info;
}
