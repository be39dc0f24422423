#pragma once
// Provider between a statement dataset and an in-memory dataset: it fetches
// the rows, and writes the dataset's change log back as INSERT, UPDATE and
// DELETE statements with bound parameters.
//
// Statements name the table and its columns unquoted, as the server folds
// them to upper case. UPDATE and DELETE locate the row by:
//   upWhereAll      every non-BLOB column in the WHERE with its original value
//                   (a null original compared with IS NULL);
//   upWhereKeyOnly  the key columns only (pfInKey);
//   upWhereChanged  the key columns and the changed columns.
// The first row that fails or that matches no row raises; the statements run
// in the connection's active transaction, or in one of their own that is
// committed when every row went through and rolled back otherwise.

#include "platform/db/uComponent.h"
#include "platform/db/uDataPacket.h"
#include "platform/db/uSqlConnection.h"

#include <memory>
#include <string>
#include <vector>

class TSQLDataSet;

enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

enum TProviderOption : unsigned {
    poAllowCommandText = 1u << 0,
    poPropogateChanges = 1u << 1,
    poReadOnly = 1u << 2,
};
using TProviderOptions = unsigned;

// Per-column provider flags (TField::ProviderFlags).
enum TProviderFlag : unsigned {
    pfInUpdate = 1u << 0,  // written by INSERT and UPDATE
    pfInWhere = 1u << 1,   // compared in the WHERE of upWhereAll / upWhereChanged
    pfInKey = 1u << 2,     // locates the row
    pfHidden = 1u << 3,
};
using TProviderFlags = unsigned;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// The change log an in-memory dataset hands to its provider.
struct TDeltaRow {
    TUpdateStatus Status = usUnmodified;
    std::vector<Variant> OldValues;  // as fetched (empty for inserts)
    std::vector<Variant> NewValues;  // current (empty for deletes)
    std::vector<bool> Changed;       // per column, assigned since fetched
};
struct TDelta {
    std::vector<TColumnInfo> Columns;
    std::vector<TProviderFlags> Flags;
    std::vector<TDeltaRow> Rows;
};

class TDataSetProvider : public TComponent {
public:
    explicit TDataSetProvider(TComponent* AOwner = nullptr);
    ~TDataSetProvider() override;

    TSQLDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TSQLDataSet* ds);
    TUpdateMode UpdateMode() const { return FUpdateMode; }
    void SetUpdateMode(TUpdateMode m) { FUpdateMode = m; }
    TProviderOptions Options() const { return FOptions; }
    void SetOptions(TProviderOptions o) { FOptions = o; }
    // Table the updates go to; when empty, the table the columns come from.
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& t) { FTableName = t; }

    // Runs the dataset's statement (with commandText when given, which needs
    // poAllowCommandText) and answers the rows, key columns marked InKey.
    TDataPacket GetRecords(const std::string& commandText, const TSqlParams& params);
    // Writes the change log; answers the number of rows that failed, which is
    // always 0 here since the first failure raises (maxErrors is kept for
    // callers written against the usual signature).
    int ApplyUpdates(const TDelta& delta, int maxErrors);

protected:
    void Notification(TComponent* removed) override;

private:
    TSQLDataSet* FDataSet = nullptr;
    TUpdateMode FUpdateMode = upWhereAll;
    TProviderOptions FOptions = 0;
    std::string FTableName;
};
