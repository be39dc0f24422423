/*
 * Reads card transactions from the local database, either the one tied to a given payment or the
 * list of those still unconfirmed.
 */
#include "sale/uBLLVenTef.h"

#include "persistence/uDBCommand.h"
#include "persistence/uFactorySQL.h"

TBLLVenTEf::TBLLVenTEf(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda)
    : TBaseBLL(&TVenTef::ClassInfo(), AConnLocal, ""), FConnLocal(AConnLocal), FConnRetaguarda(AConnRetaguarda)
{
}

std::unique_ptr<TVenTef> TBLLVenTEf::LoadFromVenTp_Id(int AVenTp_Id)
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText("Select W1_ID From VenTef Where W1_VENTP_ID = :W1_VENTP_ID");
    cmd->Params().ParamByName("W1_VENTP_ID").SetAsInteger(AVenTp_Id);
    OleVariant dados = cmd->ExecuteReader();
    // The query fetches only the key; Load then reads the full row. No row, a null key or a key of
    // 0 or below means the payment has no transaction.
    if (dados.Rows.empty() || dados.Rows.front()[0].IsNull()) return nullptr;
    const int64_t id = dados.Rows.front()[0].AsInt64();
    if (id <= 0) return nullptr;
    std::unique_ptr<TBaseData> dado = Load(id);
    return std::unique_ptr<TVenTef>(static_cast<TVenTef*>(dado.release()));
}

TModelList<TVenTef> TBLLVenTEf::PagamentosPendentes()
{
    // W1_CONFIRMADO 'N' is the only filter, so the list spans all sales.
    return TFactorySQL::LoadList<TVenTef>({}, FConnLocal, nullptr, "Select * From VenTef Where W1_CONFIRMADO = 'N'");
}
