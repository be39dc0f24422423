/*
 * Describes the back office users in CADUSU for the model layer, with USUNRO as the key, in one
 * object built on first use and shared afterwards.
 */
#include "sale/uModelUsuario.h"

const TModelClass& TUsuario::ClassInfo()
{
    // Senha, the last property, has a Prop but no Field, so it is given no column here; USUSENHA
    // is the one bound to the six-character column. Keep the two apart when reading or setting a
    // user. OPERACX is described as an integer, whereas SUPPDV and USUINATIVO are booleans.
    // Null_IF_Zero is set on USUNRO, USUOPID and USUNAME only.
    static const TModelClass info = TModelClassBuilder<TUsuario>("TUsuario")
                                        .Table("CADUSU", "Usuários")
                                        .Prop("USUNRO", &TUsuario::USUNRO)
                                        .KeyField()
                                        .Field("USUNRO", "Número", ftInteger, true, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("USUOPID", &TUsuario::USUOPID)
                                        .Field("USUOPID", "USUOPID", ftString, true, 10, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("USUNAME", &TUsuario::USUNAME)
                                        .Field("USUNAME", "Nome", ftString, true, 30, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("SUPPDV", &TUsuario::SUPPDV)
                                        .Field("SUPPDV", "Supervisor", ftBoolean, true, 0, 0, "", true)
                                        .Prop("USUSENHA", &TUsuario::USUSENHA)
                                        .Field("USUSENHA", "Senha", ftString, true, 6, 0, "", true)
                                        .Prop("VND_COD", &TUsuario::VND_COD)
                                        .Field("VND_COD", "Vendedor", ftInteger, true, 0, 0, "", true)
                                        .Prop("OPERACX", &TUsuario::OPERACX)
                                        .Field("OPERACX", "Operador de caixa", ftInteger, true, 0, 0, "", true)
                                        .Prop("USUINATIVO", &TUsuario::USUINATIVO)
                                        .Field("USUINATIVO", "Usuário Inativo", ftBoolean, true, 0, 0, "", true)
                                        .Prop("Senha", &TUsuario::Senha)
                                        .Build();
    // The reference stays valid after the call, because the object is static.
    return info;
}
