/*
 * Carries rows both ways between a statement dataset's connection and an in-memory dataset. A
 * fetch settles which text and parameters to run, then marks the key columns of the table the rows
 * belong to. An update turns each logged row into at most one statement, its values bound in the
 * order of their markers, and runs the rows in log order inside one transaction. Both directions
 * reach the connection through one helper that opens it when closed, and both choose the table by
 * the same rule.
 */
#include "platform/db/uDataSetProvider.h"

#include "platform/db/uSQLDataSet.h"
#include "platform/db/uSqlConnection.h"
#include "platform/uSysUtils.h"

#include <map>

TDataSetProvider::TDataSetProvider(TComponent* AOwner) : TComponent(AOwner) {}

TDataSetProvider::~TDataSetProvider() = default;

void TDataSetProvider::SetDataSet(TSQLDataSet* ds)
{
    if (FDataSet) RemoveFreeNotification(FDataSet);
    FDataSet = ds;
    if (ds) FreeNotification(ds);
}

void TDataSetProvider::Notification(TComponent* removed)
{
    if (removed == FDataSet) FDataSet = nullptr;
}

namespace {

TSQLConnection& ConnectionOf(TSQLDataSet* ds)
{
    if (!ds) throw EDatabaseError("Missing DataSet property");
    TSQLConnection* c = ds->SQLConnection();
    if (!c) throw EDatabaseError("Missing SQLConnection property");
    if (!c->Connected()) c->Open();
    return *c;
}

// A given name wins; otherwise the first column with a Relation decides. For a join whose columns
// come from ORDERS and then CLIENTS the answer is ORDERS, and the CLIENTS columns are then not
// writable. Empty when every column is an expression.
std::string MainTable(const std::string& given, const std::vector<TColumnInfo>& cols)
{
    if (!given.empty()) return UpperCase(given);
    for (auto& c : cols)
        if (!c.Relation.empty()) return UpperCase(c.Relation);
    return "";
}

// A column the provider may write: it comes straight from the updated table.
bool Writable(const TColumnInfo& c, const std::string& table)
{
    return !c.Origin.empty() && SameText(c.Relation, table);
}

}  // namespace

TDataPacket TDataSetProvider::GetRecords(const std::string& commandText, const TSqlParams& params)
{
    TSQLConnection& conn = ConnectionOf(FDataSet);
    std::string sql = FDataSet->CommandText();
    // Text equal to the dataset's own is no change, so it passes without poAllowCommandText.
    if (!commandText.empty() && commandText != sql) {
        if (!(FOptions & poAllowCommandText)) throw EDatabaseError("CommandText changes are not allowed");
        sql = commandText;
    }
    if (FDataSet->CommandType() == ctTable && commandText.empty()) sql = "SELECT * FROM " + sql;
    // The dataset's own parameters serve only when the caller gave neither parameters nor text; a
    // caller's text runs with the caller's parameters, even if there are none.
    TDataPacket packet =
        conn.Fetch(sql, params.empty() && commandText.empty() ? FDataSet->Params().ToSqlParams() : params);
    std::string table = MainTable(FTableName, packet.Columns);
    if (!table.empty()) {
        const auto& key = conn.PrimaryKeyOf(table);
        // Keys are matched on Origin, not Name, so a key column selected under an alias is still
        // marked.
        for (auto& c : packet.Columns)
            if (SameText(c.Relation, table))
                for (auto& k : key)
                    if (SameText(k, c.Origin)) c.InKey = true;
    }
    return packet;
}

int TDataSetProvider::ApplyUpdates(const TDelta& delta, int maxErrors)
{
    // Checked before the empty test, so a read-only provider raises even when there is nothing to
    // write.
    if (FOptions & poReadOnly) throw EDatabaseError("Cannot modify a read-only dataset");
    if (delta.Rows.empty()) return 0;
    TSQLConnection& conn = ConnectionOf(FDataSet);
    std::string table = MainTable(FTableName, delta.Columns);
    if (table.empty()) throw EDatabaseError("Unable to resolve to dataset: no table name");
    const auto& cols = delta.Columns;
    const size_t n = cols.size();

    auto inKey = [&](size_t i) { return (delta.Flags[i] & pfInKey) != 0; };
    auto whereAll = [&](size_t i) {
        return Writable(cols[i], table) && (delta.Flags[i] & pfInWhere) && !IsBlobFieldType(cols[i].DataType);
    };

    // Statements are prepared once per text for the whole call: rows of one
    // shape share them.
    // The connection keeps them past the call: the next record of the same
    // table is written with the statements already prepared.
    std::map<std::vector<bool>, std::string> inserts;
    auto run = [&](const std::string& sql, const std::vector<Variant>& values) {
        return conn.Mantido(sql).ExecuteValues(values);
    };

    // Appends the WHERE and its values to what the caller has already put in sql and values. The
    // markers are positional, so the SET values of an UPDATE must be in the list before this runs.
    auto buildWhere = [&](const TDeltaRow& r, std::string& sql, std::vector<Variant>& values) {
        std::vector<size_t> use;
        for (size_t i = 0; i < n; ++i) {
            bool take = false;
            switch (FUpdateMode) {
            case upWhereAll: take = whereAll(i); break;
            case upWhereKeyOnly: take = inKey(i) && Writable(cols[i], table); break;
            case upWhereChanged:
                // Under upWhereChanged a deleted row is located by its key columns alone, since
                // changed columns count only for usModified.
                take =
                    Writable(cols[i], table) && (inKey(i) || (whereAll(i) && r.Status == usModified && r.Changed[i]));
                break;
            }
            if (take) use.push_back(i);
        }
        // Without this check the statement would have no condition and would reach every row of
        // the table.
        if (use.empty()) throw EDatabaseError("Unable to find record. No key specified");
        sql += " WHERE ";
        for (size_t k = 0; k < use.size(); ++k) {
            size_t i = use[k];
            if (k) sql += " AND ";
            // In SQL a comparison with = NULL matches no row, so a null original needs IS NULL and
            // binds no value.
            if (r.OldValues[i].IsNull()) sql += cols[i].Origin + " IS NULL";
            else {
                sql += cols[i].Origin + " = ?";
                values.push_back(r.OldValues[i]);
            }
        }
    };

    // Null when a transaction is already active; committing or rolling back is then left to
    // whoever started it.
    TSQLTransaction* own = conn.ActiveTransaction() ? nullptr : conn.StartTransaction();
    try {
        for (const TDeltaRow& r : delta.Rows) {
            std::string sql;
            std::vector<Variant> values;
            values.reserve(n);
            switch (r.Status) {
            case usInserted: {
                // Rows that fill the same columns share one statement.
                std::vector<bool> shape(n, false);
                for (size_t i = 0; i < n; ++i) {
                    if (!Writable(cols[i], table) || !(delta.Flags[i] & pfInUpdate)) continue;
                    // A null nobody assigned is left out, so the column's database default can
                    // apply; a null that was assigned is written.
                    if (r.NewValues[i].IsNull() && !r.Changed[i]) continue;
                    shape[i] = true;
                    values.push_back(r.NewValues[i]);
                }
                // The first row of a shape finds an empty text and builds it. With columns A, B, C
                // and only B left out, the shape is true, false, true and the text ends in (A, C)
                // VALUES (?, ?).
                std::string& texto = inserts[shape];
                if (texto.empty()) {
                    std::string names, marks;
                    for (size_t i = 0; i < n; ++i) {
                        if (!shape[i]) continue;
                        if (!names.empty()) {
                            names += ", ";
                            marks += ", ";
                        }
                        names += cols[i].Origin;
                        marks += "?";
                    }
                    texto = names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                          : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
                }
                conn.Mantido(texto).ExecuteValues(values);
                break;
            }
            case usModified: {
                std::string sets;
                for (size_t i = 0; i < n; ++i) {
                    if (!r.Changed[i] || !Writable(cols[i], table) || !(delta.Flags[i] & pfInUpdate)) continue;
                    // A column assigned its original value again is not written. Nullness is
                    // compared as well, so going from null to a value that compares equal to it,
                    // or back, still counts as a change.
                    if (r.NewValues[i] == r.OldValues[i] && r.NewValues[i].IsNull() == r.OldValues[i].IsNull())
                        continue;
                    if (!sets.empty()) sets += ", ";
                    sets += cols[i].Origin + " = ?";
                    values.push_back(r.NewValues[i]);
                }
                // Nothing really changed, so the row is passed over without a statement and
                // without checking that it still exists.
                if (sets.empty()) break;
                sql = "UPDATE " + table + " SET " + sets;
                buildWhere(r, sql, values);
                if (run(sql, values) == 0) throw EDatabaseError("Record not found or changed by another user");
                break;
            }
            case usDeleted: {
                sql = "DELETE FROM " + table;
                buildWhere(r, sql, values);
                if (run(sql, values) == 0) throw EDatabaseError("Record not found or changed by another user");
                break;
            }
            case usUnmodified: break;
            }
        }
        if (own) conn.Commit(own);
    } catch (...) {
        if (own) {
            // A failing rollback is swallowed so that the rethrow below reports the error that
            // stopped the update.
            try {
                conn.Rollback(own);
            } catch (...) {
            }
        }
        throw;
    }
    return 0;
}
