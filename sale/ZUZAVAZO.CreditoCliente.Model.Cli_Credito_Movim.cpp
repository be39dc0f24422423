/*
 * Maps the members of one credit movement to the columns of CLI_CREDITO_MOVIM for the shared
 * persistence code. The builder chain depends on its order: Prop or DateTime introduces a member,
 * and the KeyField, Field and Null_IF_Zero calls that follow apply to that member until the next
 * one is introduced.
 */
#include "sale/ZUZAVAZO.CreditoCliente.Model.Cli_Credito_Movim.h"

const TModelClass& TCLI_CREDITO_MOVIMModel::ClassInfo()
{
    using T = TCLI_CREDITO_MOVIMModel;
    // Built on the first call and reused afterwards. C++ runs a local static's initialiser once
    // even when several threads arrive together, so the returned reference stays valid for the
    // rest of the program.
    static const TModelClass info =
        TModelClassBuilder<T>("TCLI_CREDITO_MOVIMModel")
            .Table("CLI_CREDITO_MOVIM", "Movimento de crédito do cliente")
            .Prop("DV_ID", &T::DV_ID)
            .KeyField()
            .Field("DV_ID", "Código", ftInteger, false, 0, 0, "", true)
            .Prop("DV_CLICOD", &T::DV_CLICOD)
            .Field("DV_CLICOD", "Cliente", ftInteger, false, 0, 0, "", true)
            .Null_IF_Zero()
            .DateTime("DV_DATA", &T::DV_DATA)
            .Field("DV_DATA", "Data", ftDateTime, false, 0, 0, "", true)
            .Null_IF_Zero()
            .DateTime("DV_DH_INCLUSAO", &T::DV_DH_INCLUSAO)
            .Field("DV_DH_INCLUSAO", "Data e hora da inclusão", ftDateTime, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("DV_USUARIO", &T::DV_USUARIO)
            .Field("DV_USUARIO", "Usuário", ftString, false, 10, 0, "", true)
            .Null_IF_Zero()
            .Prop("DV_VALOR", &T::DV_VALOR)
            .Field("DV_VALOR", "Valor", ftFloat, false, 0, 0, "", true)
            .Null_IF_Zero()
            .Prop("DV_TIPO", &T::DV_TIPO)
            .Field("DV_TIPO", "Tipo", ftString, false, 1, 0, "", true)
            .Null_IF_Zero()
            .Prop("DV_DESCRICAO", &T::DV_DESCRICAO)
            .Field("DV_DESCRICAO", "Descrição", ftString, false, 200, 0, "", true)
            .Null_IF_Zero()
            .Build();
    return info;
}
