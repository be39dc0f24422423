/*
 * Inserts one operator row into CADUSU through a parameterised command on the caller's back-office
 * connection; the caller picks the number, login, supervisor flag and seller code, while the
 * active and cash-operation columns are fixed.
 */
#include "tests/support/core/uUsuarioTeste.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "sale/uBLLUsuario.h"

void InserirUsuarioTeste(TDBConnection& retaguarda, int nro, const std::string& opid, const std::string& nome,
                         bool supervisor, const std::string& senha, int vndCod)
{
    ICommandPtr cmd = retaguarda.CreateCommand();
    cmd->SetCommandText("INSERT INTO CADUSU (USUNRO, USUOPID, USUNAME, SUPPDV, USUSENHA, VND_COD, OPERACX, USUINATIVO)"
                        " VALUES (:NRO, :OPID, :NOME, :SUP, :SENHA, :VND, 1, 'N')");
    cmd->Params().ParamByName("NRO").SetAsInteger(nro);
    cmd->Params().ParamByName("OPID").SetAsString(opid);
    cmd->Params().ParamByName("NOME").SetAsString(nome);
    cmd->Params().ParamByName("SUP").SetAsString(supervisor ? "S" : "N");
    // The plain password goes through the same routine the application's user class offers, so a
    // login can compare like with like.
    cmd->Params().ParamByName("SENHA").SetAsString(TBLLUsuario::SenhaCifrada(senha));
    cmd->Params().ParamByName("VND").SetAsInteger(vndCod);
    cmd->ExecuteCommand();
}
