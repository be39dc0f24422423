/*
 * Runs a dataset's command on its connection, which Need checks and opens if closed, with a fresh
 * copy of the parameters for each run.
 */
#include "platform/db/uSQLDataSet.h"

#include "platform/db/uSqlConnection.h"
#include "platform/uSysUtils.h"

namespace {
TSQLConnection& Need(TSQLConnection* c)
{
    if (!c) throw EDatabaseError("Missing SQLConnection property");
    if (!c->Connected()) c->Open();
    return *c;
}
}  // namespace

TDataPacket TSQLDataSet::Fetch()
{
    TSQLConnection& c = Need(FConnection);
    // With ctTable the text is a table name: ORDERS runs as "SELECT * FROM ORDERS".
    std::string sql = FCommandType == ctTable ? "SELECT * FROM " + FCommandText : FCommandText;
    return c.Fetch(sql, FParams.ToSqlParams());
}

int TSQLDataSet::ExecSQL()
{
    TSQLConnection& c = Need(FConnection);
    return c.Execute(FCommandText, FParams.ToSqlParams());
}
