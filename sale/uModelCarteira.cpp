/*
 * Describes the CADCAR table to the model layer: which member holds which column, which column is
 * the key, and the type, width and title of each. The description is built once, on the first call
 * of ClassInfo, and later calls get that same object. No payment rule is applied here; the flags
 * and codes are only carried.
 */
#include "sale/uModelCarteira.h"

// Returns a reference to a function-local static, so callers may keep it after the call and must
// not expect a fresh description.
const TModelClass& TCarteira::ClassInfo()
{
    using T = TCarteira;
    // KeyField, Field and Null_IF_Zero name no property, so they qualify the Prop before them and
    // must move together with it. The field type has to agree with the member: ACEITATROCO is one
    // character of text, while CUPVINCULADO is a bool. D6_S9_CMP and D6_T1_CODIGO are 2 and 3
    // wide, the same as S6_S9_CMP and S6_T1_CODIGO in TPagamento.
    static const TModelClass info = TModelClassBuilder<TCarteira>("TCarteira")
        .Table("CADCAR", "Cadastro de Carteira")
        .Prop("CARCOD", &T::CARCOD).KeyField().Field("CARCOD", "CODIGO", ftInteger, true, 0, 0, "", true)
        .Prop("CARTIPO", &T::CARTIPO).Field("CARTIPO", "TIPO", ftString, true, 30, 0, "", true)
        .Prop("CARDEBCRE", &T::CARDEBCRE).Field("CARDEBCRE", "Tipo de Carteira", ftString, true, 1, 0, "", true)
        .Prop("ACEITATROCO", &T::ACEITATROCO)
            .Field("ACEITATROCO", "Aceita Troco", ftString, false, 1, 0, "", true).Null_IF_Zero()
        .Prop("TPVENDA", &T::TPVENDA).Field("TPVENDA", "tipo da venda", ftString, false, 2, 0, "", true).Null_IF_Zero()
        .Prop("D6_S9_CMP", &T::D6_S9_CMP)
            .Field("D6_S9_CMP", "Código do Meio de Pagamento", ftString, false, 2, 0, "", true).Null_IF_Zero()
        .Prop("D6_T1_CODIGO", &T::D6_T1_CODIGO)
            .Field("D6_T1_CODIGO", "Código da Credenciadora de Cartão de Crédito ou Débito", ftString, false, 3, 0,
                   "", true)
            .Null_IF_Zero()
        .Prop("NRDIASCOMP", &T::NRDIASCOMP)
            .Field("NRDIASCOMP", "Nr Dias", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("PERTXADM", &T::PERTXADM)
            .Field("PERTXADM", "TX Administração", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("D6_ACIONA_TEF", &T::D6_ACIONA_TEF)
            .Field("D6_ACIONA_TEF", "Aciona TEF", ftBoolean, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("D6_QTD_MAX_PARCELA", &T::D6_QTD_MAX_PARCELA)
            .Field("D6_QTD_MAX_PARCELA", "QTD Maxima de parcelas", ftInteger, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("CUPVINCULADO", &T::CUPVINCULADO)
            .Field("CUPVINCULADO", "Cupom vinculado", ftBoolean, false, 0, 0, "", true)
        .Prop("D6_OBRIGA_NSU", &T::D6_OBRIGA_NSU)
            .Field("D6_OBRIGA_NSU", "Obriga o usuário digitar o número do NSU", ftBoolean, false, 0, 0, "", true)
        .Prop("D6_ESCOLHER_PARCELAS", &T::D6_ESCOLHER_PARCELAS)
            .Field("D6_ESCOLHER_PARCELAS", "Permitir se o usuário escolhe as parcelas no momento da venda",
                   ftBoolean, false, 0, 0, "", true)
            .Null_IF_Zero()
        .Prop("D6_ZU_ID", &T::D6_ZU_ID)
            .Field("D6_ZU_ID", "Carteira Digital para transações TEF", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
        .Prop("D6_S9_CMP_NFE", &T::D6_S9_CMP_NFE)
            .Field("D6_S9_CMP_NFE", "Código do Meio de Pagamento NFE", ftString, false, 2, 0, "", true)
            .Null_IF_Zero()
        .Build();
    return info;
}
