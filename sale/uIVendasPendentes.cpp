#include "sale/uIVendasPendentes.h"

#include "persistence/uDBCommand.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelVenda.h"

#include <string>

bool TVendasPendentesLocal::ExisteVendaPendente()
{
    ICommandPtr cmd = FConn->CreateCommand();
    cmd->SetCommandText("select first 1 a.NVENDA from VEND a where " + TBLLVenda::CondicaoVendaPendente("a"));
    return !cmd->ExecuteReader().Rows.empty();
}

int TVendasPendentesLocal::VendaAguardandoConsultaNFCe()
{
    // A contingency copy leaves the first sale at 35 without payments: only
    // a sale that still holds its payments waits for its note's outcome.
    ICommandPtr cmd = FConn->CreateCommand();
    cmd->SetCommandText(
        "select first 1 a.NVENDA from VEND a where a.STCOD = " + std::to_string(StatusVenda::NFCeAssinada) +
        " and exists (select 1 from VENTP p where p.NVENDA = a.NVENDA) order by a.NVENDA");
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty() || rows.Rows[0][0].IsNull()) return 0;
    return int(rows.Rows[0][0].AsInt64());
}
