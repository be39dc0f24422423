/*
 * Hands a sale's payments to its contingency copy and records the link in VEND, which two lookups
 * follow in either direction. The transfer checks its arguments, runs its SQL and only then
 * changes the payments in memory, so a failing statement leaves those objects untouched.
 */
#include "sale/uVendaCopiaContingencia.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "sale/uModelPagamento.h"
#include "sale/uModelVenda.h"

#include <stdexcept>

namespace {

void Executar(TDBConnection* conn, const std::string& sql, const std::vector<std::pair<const char*, int>>& params)
{
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(sql);
    for (const auto& [nome, valor] : params) cmd->Params().ParamByName(nome).SetAsInteger(valor);
    cmd->ExecuteCommand();
}

// Binds valor to :NVENDA, so each query passed in must use that name; no row and a null column
// both give 0.
int Inteiro(TDBConnection* conn, const std::string& sql, int valor)
{
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(sql);
    cmd->Params().ParamByName("NVENDA").SetAsInteger(valor);
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty() || rows.Rows[0][0].IsNull()) return 0;
    return int(rows.Rows[0][0].AsInt64());
}

}  // namespace

void TransferirParaCopiaContingencia(TDBConnection* conn, int pNVendaPrimeira, TVenda* pCopia,
                                     const std::vector<int>& pIdsPrimeira)
{
    // Equal numbers must stop here: the delete below would otherwise remove the very payments that
    // are to be moved.
    if (!pCopia || pCopia->NVENDA <= 0 || pNVendaPrimeira <= 0 || pCopia->NVENDA == pNVendaPrimeira)
        throw Exception("Cópia da venda em contingência não informada");
    if (pIdsPrimeira.size() != size_t(pCopia->Pagamentos.Count()))
        throw Exception("Pagamentos da venda " + IntToStr(pNVendaPrimeira) + " não conferem com os da cópia");
    const int copia = pCopia->NVENDA;
    // Must run before the update, which gives the moved rows this same number; afterwards it would
    // delete them too.
    Executar(conn, "delete from VENTP where NVENDA = :COPIA", {{"COPIA", copia}});
    Executar(conn, "update VENTP set NVENDA = :COPIA where NVENDA = :PRIMEIRA",
             {{"COPIA", copia}, {"PRIMEIRA", pNVendaPrimeira}});
    Executar(conn, "update VEND set C2_NVENDA_COPIA_CONTINGENCIA = :COPIA where NVENDA = :PRIMEIRA",
             {{"COPIA", copia}, {"PRIMEIRA", pNVendaPrimeira}});
    int i = 0;
    for (TPagamento* pag : pCopia->Pagamentos) {
        // Ids pair by position: with ids 40 and 41, the first payment takes 40 and the second 41.
        pag->VenTP_ID = pIdsPrimeira[size_t(i++)];
        pag->NVENDA = copia;
    }
}

int NVendaCopiaContingencia(TDBConnection* conn, int pNVenda)
{
    return Inteiro(conn, "select C2_NVENDA_COPIA_CONTINGENCIA from VEND where NVENDA = :NVENDA", pNVenda);
}

int NVendaPrimeiraDaCopia(TDBConnection* conn, int pNVenda)
{
    return Inteiro(conn, "select first 1 NVENDA from VEND where C2_NVENDA_COPIA_CONTINGENCIA = :NVENDA order by NVENDA",
                   pNVenda);
}
