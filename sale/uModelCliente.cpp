/*
 * Ties the customer members to their CADCLI columns through one shared description, built on the
 * first request for it.
 */
#include "sale/uModelCliente.h"

const TModelClass& TCliente::ClassInfo()
{
    // Property names follow the members and column names the table, so CliCod is bound to CLICOD
    // and CliTab to CLITAB; renaming one side leaves the other as it is. CliTab is text two
    // characters wide, enough for "12", the highest table TProduto::GetPreco tells apart.
    static const TModelClass info = TModelClassBuilder<TCliente>("TCliente")
                                        .Table("CADCLI", "Destinatário")
                                        .Prop("CliCod", &TCliente::CliCod)
                                        .KeyField()
                                        .Field("CLICOD", "Código", ftInteger, true, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("CLIUF", &TCliente::CLIUF)
                                        .Field("CLIUF", "UF", ftString, true, 2, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("CLINOME", &TCliente::CLINOME)
                                        .Field("CLINOME", "Nome", ftString, false, 120, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("CLICGC", &TCliente::CLICGC)
                                        .Field("CLICGC", "CPF", ftString, false, 120, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("CliTab", &TCliente::CliTab)
                                        .Field("CLITAB", "Tabela de preço", ftString, false, 2, 0, "", true)
                                        .Build();
    return info;
}
