/*
 * Describes a cash session to the persistence layer as data: a table, its key and one entry for
 * each mapped member, built as a fluent chain. Generic code can then read and write a
 * TCaixaControle through this description, and no session rule such as opening or closing is
 * applied here.
 */
#include "sale/uModelCaixaControle.h"

// The description is a function-local static, so the chain runs once, at the first call, and later
// calls return the same object.
const TModelClass& TCaixaControle::ClassInfo()
{
    using B = TModelClassBuilder<TCaixaControle>;
    // Each Field call, and the KeyField or Null_IF_Zero beside it, belongs to the Prop, Date or
    // Time before it, so a new member goes in as a whole group. The flag after the field type is
    // true for the opening data and false for the closing date, time and operator, which a session
    // still open does not have.
    static const TModelClass info = B("TCaixaControle")
        .Table("CAIXA_CONTROLE", "Controle de caixa")
        .Prop("S1_ID", &TCaixaControle::S1_ID).KeyField()
            .Field("S1_ID", "Código", ftInteger, true, 0, 0, "", true)
        .Prop("S1_SITUACAO", &TCaixaControle::S1_SITUACAO)
            .Field("S1_SITUACAO", "Situação", ftString, true, 1, 0, "", true).Null_IF_Zero()
        .Date("S1_DATA_ABERTURA", &TCaixaControle::S1_DATA_ABERTURA)
            .Field("S1_DATA_ABERTURA", "Data da Abertura", ftDate, true, 0, 0, "", true).Null_IF_Zero()
        .Time("S1_HORA_ABERTURA", &TCaixaControle::S1_HORA_ABERTURA)
            .Field("S1_HORA_ABERTURA", "Hora da Abertura", ftTime, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("S1_USUOPID_ABERTURA", &TCaixaControle::S1_USUOPID_ABERTURA)
            .Field("S1_USUOPID_ABERTURA", "Usuário que abriu", ftString, true, 10, 0, "", true).Null_IF_Zero()
        .Date("S1_DATA_FECHAMENTO", &TCaixaControle::S1_DATA_FECHAMENTO)
            .Field("S1_DATA_FECHAMENTO", "Data de fechamento", ftDate, false, 0, 0, "", true).Null_IF_Zero()
        .Time("S1_HORA_FECHAMENTO", &TCaixaControle::S1_HORA_FECHAMENTO)
            .Field("S1_HORA_FECHAMENTO", "Hora do fechamento", ftTime, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("S1_USUOPID_FECHAMENTO", &TCaixaControle::S1_USUOPID_FECHAMENTO)
            .Field("S1_USUOPID_FECHAMENTO", "Usuário que fechou", ftString, false, 10, 0, "", true).Null_IF_Zero()
        .Prop("S1_NRCAIXA", &TCaixaControle::S1_NRCAIXA)
            .Field("S1_NRCAIXA", "Número do caixa", ftInteger, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("S1_ENVIADO", &TCaixaControle::S1_ENVIADO)
            .Field("S1_ENVIADO", "S1_ENVIADO", ftBoolean, true, 0, 0, "", true).Null_IF_Zero()
        .Prop("S1_VALOR_PROXIMO", &TCaixaControle::S1_VALOR_PROXIMO)
            .Field("S1_VALOR_PROXIMO", "Valor deixado para o proximo", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("S1_VALOR_ANTERIOR", &TCaixaControle::S1_VALOR_ANTERIOR)
            .Field("S1_VALOR_ANTERIOR", "Valor deixado pelo proximo", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Prop("S1_VALOR_EFETIVO", &TCaixaControle::S1_VALOR_EFETIVO)
            .Field("S1_VALOR_EFETIVO", "Valor efetivo encontrado", ftFloat, false, 0, 0, "", true).Null_IF_Zero()
        .Build();
    // The reference stays valid until the program ends, so callers may keep it.
    return info;
}
