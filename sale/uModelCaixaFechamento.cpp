/*
 * Maps a closing line to its table, one property for each stored member, linked to its session by
 * S4_S1_ID. The members TPVenda and QTD are left out of the chain on purpose, since they are
 * filled for the screen and have no column.
 */
#include "sale/uModelCaixaFechamento.h"

const TModelClass& TCaixaFechamento::ClassInfo()
{
    using T = TCaixaFechamento;
    // Nothing here computes the balance: with 500 in and 120 out, whoever fills the line must put
    // 380 in S4_VALOR_SALDO. The amounts carry no Null_IF_Zero, unlike the till number and the
    // sent flag.
    static const TModelClass info =
        TModelClassBuilder<T>("TCaixaFechamento")
            .Table("CAIXA_FECHAMENTO", "Fechamento")
            .Prop("S4_ID", &T::S4_ID)
            .KeyField()
            .Field("S4_ID", "Código", ftInteger, true, 0, 0, "", true)
            .Prop("S4_CARCOD", &T::S4_CARCOD)
            .Field("S4_CARCOD", "Carteira", ftInteger, true, 0, 0, "", true)
            .Prop("S4_S1_ID", &T::S4_S1_ID)
            .Field("S4_S1_ID", "Controle de caixa", ftInteger, true, 0, 0, "", true)
            .Prop("S4_VALOR_ENTRADAS", &T::S4_VALOR_ENTRADAS)
            .Field("S4_VALOR_ENTRADAS", "Valor das entradas", ftFloat, true, 0, 0, "", true)
            .Prop("S4_VALOR_SAIDAS", &T::S4_VALOR_SAIDAS)
            .Field("S4_VALOR_SAIDAS", "Valor das saídas", ftFloat, true, 0, 0, "", true)
            .Prop("S4_VALOR_SALDO", &T::S4_VALOR_SALDO)
            .Field("S4_VALOR_SALDO", "Valor do saldo (Entradas - Saídas)", ftFloat, true, 0, 0, "", true)
            .Prop("S4_VALOR_DIGITADO", &T::S4_VALOR_DIGITADO)
            .Field("S4_VALOR_DIGITADO", "Valor digitado", ftFloat, true, 0, 0, "", true)
            .Prop("S4_NRCAIXA", &T::S4_NRCAIXA)
            .Field("S4_NRCAIXA", "S4_NRCAIXA", ftInteger, true, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("S4_ENVIADO", &T::S4_ENVIADO)
            .Field("S4_ENVIADO", "S4_ENVIADO", ftBoolean, true, 0, 0, "", true)
            .Null_IF_Zero()
            .Build();
    // Built on the first call and shared by later ones.
    return info;
}
