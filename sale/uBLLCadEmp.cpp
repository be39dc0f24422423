/*
 * Reads the issuing company in two steps. GetCadEmp finds the key of a CADEMP row and passes it to
 * Load, which takes the mapped record from the base class and completes it with the city from
 * CADCID and the state's rate from CADUF.
 */
#include "sale/uBLLCadEmp.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uModelUsuario.h"

namespace {
std::string UsuarioLogado() { return usuarioLogado ? usuarioLogado->USUOPID : std::string(); }
}  // namespace

TBLLCadEmp::TBLLCadEmp(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda)
    : TBaseBLL(&TCadEmp::ClassInfo(), AConnRetaguarda, UsuarioLogado()), FConnLocal(AConnLocal)
{
}

std::unique_ptr<TCadEmp> TBLLCadEmp::GetCadEmp()
{
    ICommandPtr cmd = FConn->CreateCommand();
    cmd->SetCommandText("Select EmpCod from CadEmp");
    OleVariant dados = cmd->ExecuteReader();
    if (dados.Rows.empty() || dados.Rows.front().empty() || dados.Rows.front().front().IsNull())
        throw Exception("Tabela CADEMP Vazia");
    // This is the override below, so the company arrives with its city and rate already filled in.
    std::unique_ptr<TBaseData> emp = Load(dados.Rows.front().front().AsInt64());
    if (!emp) throw Exception("Tabela CADEMP Vazia");
    // The constructor gave the base TCadEmp's class info, which the unchecked cast relies on;
    // release passes the ownership on.
    return std::unique_ptr<TCadEmp>(static_cast<TCadEmp*>(emp.release()));
}

std::unique_ptr<TBaseData> TBLLCadEmp::Load(int64_t AKeyID)
{
    std::unique_ptr<TBaseData> dado = TBaseBLL::Load(AKeyID);
    auto* emp = dynamic_cast<TCadEmp*>(dado.get());
    // A null result goes back as it came, without the lookups.
    if (!emp) return dado;

    {
        ICommandPtr cmd = FConn->CreateCommand();
        cmd->SetCommandText("Select CIDNOME, CIDIBGE from CADCID where CidCod = :CIDCOD");
        cmd->Params().ParamByName("CIDCOD").SetAsInteger(emp->CIDCOD);
        OleVariant cid = cmd->ExecuteReader();
        if (!cid.Rows.empty()) {
            const auto& row = cid.Rows.front();
            emp->CIDNOME = row[0].IsNull() ? std::string() : row[0].AsString();
            // Null columns become an empty name and code 0, while a missing city row leaves both
            // members as the base loaded them.
            emp->CIDIBGE = row[1].IsNull() ? 0 : row[1].AsInteger();
        }
    }
    {
        ICommandPtr cmd = FConn->CreateCommand();
        cmd->SetCommandText("Select P4_ALIQUOTA_ICMS_INTERNA from CADUF where P4_UF = :P4_UF");
        cmd->Params().ParamByName("P4_UF").SetAsString(emp->EMPUF);
        OleVariant uf = cmd->ExecuteReader();
        if (!uf.Rows.empty() && !uf.Rows.front()[0].IsNull()) emp->AliquotaInterna = uf.Rows.front()[0].AsDouble();
        // Without its state's row the sale goes on with rate 0; the log tells
        // the support why the internal ICMS is missing.
        if (uf.Rows.empty())
            GravaLogTXT("Aviso: a UF " + emp->EMPUF +
                        " do emitente não está cadastrada na tabela CADUF; alíquota interna de ICMS considerada 0");
    }
    // Changes the returned object only; nothing is written back to CADEMP here.
    emp->EMPIE = SomenteNumero(emp->EMPIE);
    return dado;
}
