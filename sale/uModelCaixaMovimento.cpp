/*
 * Maps one drawer movement to its table, so that generic persistence code can store it and read it
 * back. The direction is kept in its own one-character column, S2_ENTSAI, apart from the amount,
 * and S2_S1_ID ties the row to its cash session.
 */
#include "sale/uModelCaixaMovimento.h"

const TModelClass& TCaixaMovimento::ClassInfo()
{
    using T = TCaixaMovimento;
    // S2_Data and S2_Hora are the two properties whose names differ in case from their columns,
    // S2_DATA and S2_HORA; keep both spellings when editing. Date, time and operator also go
    // without Null_IF_Zero, unlike the other fields after the key. Texts have declared sizes, such
    // as 40 for the operation type and 500 for the remark, and nothing here shortens a longer
    // value.
    static const TModelClass info = TModelClassBuilder<T>("TCaixaMovimento")
        .Table("CAIXA_MOVIMENTO", "Movimento do caixa")
        .Prop("S2_ID", &T::S2_ID).KeyField()
            .Field("S2_ID", "Código", ftInteger, true, 0, 0, "", true)
        .Prop("S2_CARCOD", &T::S2_CARCOD)
            .Field("S2_CARCOD", "CARTEIRA", ftInteger, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("S2_VALOR", &T::S2_VALOR)
            .Field("S2_VALOR", "Valor", ftFloat, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("S2_ENTSAI", &T::S2_ENTSAI)
            .Field("S2_ENTSAI", "Entrada ou Saída", ftString, true, 1, 0, "", true).Null_IF_Zero()
        .Prop("S2_TIPO_OPERACAO", &T::S2_TIPO_OPERACAO)
            .Field("S2_TIPO_OPERACAO", "Tipo da operação", ftString, true, 40, 0, "", true).Null_IF_Zero()
        .Prop("S2_DESCRICAO", &T::S2_DESCRICAO)
            .Field("S2_DESCRICAO", "Descrição", ftString, false, 100, 0, "", true).Null_IF_Zero()
        .Prop("S2_OBS", &T::S2_OBS)
            .Field("S2_OBS", "Observação", ftString, false, 500, 0, "", true).Null_IF_Zero()
        .Prop("S2_S1_ID", &T::S2_S1_ID)
            .Field("S2_S1_ID", "Número de controle", ftInteger, true, 0, 0, "", true).Null_IF_Zero()
        .Date("S2_Data", &T::S2_Data)
            .Field("S2_DATA", "Data", ftDate, true, 0, 0, "", true)
        .Time("S2_Hora", &T::S2_Hora)
            .Field("S2_HORA", "Hora", ftTime, true, 0, 0, "", true)
        .Prop("S2_USUOPID", &T::S2_USUOPID)
            .Field("S2_USUOPID", "Usuário", ftString, true, 10, 0, "", true)
        .Prop("S2_NRCAIXA", &T::S2_NRCAIXA)
            .Field("S2_NRCAIXA", "S2_NRCAIXA", ftInteger, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("S2_ENVIADO", &T::S2_ENVIADO)
            .Field("S2_ENVIADO", "S2_ENVIADO", ftBoolean, true, 0, 0, "", true).Null_IF_Zero()
        .Build();
    // The same object is returned on each call.
    return info;
}
