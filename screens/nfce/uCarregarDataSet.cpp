/*
 * Runs a query and replaces a dataset's rows with its result, copying the columns whose names
 * match the dataset's fields.
 */
#include "screens/nfce/uCarregarDataSet.h"

#include "platform/db/uClientDataSet.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

void CarregarDataSet(TClientDataSet& cds, TDBConnection* conn, const std::string& sql, int nvenda)
{
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(sql);
    // A negative nvenda, the default, means the query has no NVENDA parameter.
    if (nvenda >= 0) cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    const OleVariant dados = cmd->ExecuteReader();
    cds.DisableControls();
    cds.EmptyDataSet();
    for (const auto& linha : dados.Rows) {
        cds.Append();
        for (int i = 0; i < cds.FieldCount(); ++i) {
            TField& campo = cds.Fields(i);
            const int coluna = dados.ColumnIndex(campo.FieldName());
            // Fields with no matching column, or a null value, are left unset.
            if (coluna >= 0 && !linha[size_t(coluna)].IsNull()) campo.SetValue(linha[size_t(coluna)]);
        }
        cds.Post();
    }
    cds.First();
    cds.EnableControls();
}
