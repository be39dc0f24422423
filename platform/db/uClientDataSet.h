#pragma once
// In-memory dataset: typed fields by name, a cursor over its records,
// append/insert/edit/delete/post/cancel with a change log, and ApplyUpdates
// through a TDataSetProvider.
//
// Field values are UTF-8 text, numbers, dates (TDateTime) and raw bytes for
// binary BLOBs. Text written into a string field longer than the field's size
// is cut to the size, counted in characters.
//
// The records keep the order they arrived in, unless an index is active; a
// filter hides the records it refuses from the cursor, the record count and
// the sums, but not from Data() nor from the change log.

#include "platform/db/uComponent.h"
#include "platform/db/uDataPacket.h"
#include "platform/db/uDataSetProvider.h"
#include "platform/db/uFieldTypes.h"
#include "platform/db/uParams.h"
#include "platform/uCurrency.h"
#include "platform/uDateUtils.h"
#include "platform/uVariant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TClientDataSet;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

enum TIndexOption : unsigned { ixDescending = 1u << 0, ixCaseInsensitive = 1u << 1 };
using TIndexOptions = unsigned;

// What shows a dataset on screen (a grid) hears from it. The dataset never
// owns its links; a link that goes first removes itself.
class IDataSetLink {
public:
    virtual ~IDataSetLink() = default;
    // Records, fields, order or filter changed: everything shown is stale,
    // the cursor included.
    virtual void DataSetChanged() = 0;
    // The cursor moved to another record.
    virtual void RecordMoved() = 0;
    // The dataset is being freed: forget it.
    virtual void DataSetDestroyed() = 0;
};

class TField {
public:
    TField(TClientDataSet* ds, int index, const TColumnInfo& info);

    const std::string& FieldName() const { return FInfo.Name; }
    TFieldType DataType() const { return FInfo.DataType; }
    int Size() const { return FInfo.Size; }
    int Precision() const { return FInfo.Precision; }
    int Scale() const { return FInfo.Scale; }
    int Index() const { return FIndex; }
    const std::string& Origin() const { return FInfo.Origin; }
    bool Required() const { return FInfo.Required; }
    bool IsBlob() const { return IsBlobFieldType(FInfo.DataType); }
    TClientDataSet* DataSet() const { return FDataSet; }
    const TColumnInfo& Info() const { return FInfo; }

    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags f) { FProviderFlags = f; }

    // Reading: a null field reads as "", 0, False or the empty date.
    bool IsNull() const;
    Variant Value() const;
    std::string AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    std::string AsBytes() const { return AsString(); }
    // The value as fetched or as of the last applied change (null for a new record).
    Variant OldValue() const;

    // Writing needs the dataset in dsEdit or dsInsert ("Dataset not in edit or
    // insert mode"); values are converted to the field's type (EConvertError).
    // An empty text makes a number or date field null; a text field keeps it.
    void SetValue(const Variant& v);
    void Clear();
    void SetAsString(const std::string& v);
    void SetAsInteger(int v);
    void SetAsLargeInt(int64_t v);
    void SetAsFloat(double v);
    void SetAsCurrency(Currency v);
    void SetAsDateTime(TDateTime v);
    void SetAsBoolean(bool v);
    void SetAsBytes(const std::string& bytes);

private:
    Variant Convert(const Variant& v) const;

    TClientDataSet* FDataSet;
    int FIndex;
    TColumnInfo FInfo;
    TProviderFlags FProviderFlags = pfInUpdate | pfInWhere;
};

// Field definitions for a dataset built in memory (CreateDataSet).
struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftString;
    int Size = 0;
    bool Required = false;
};
class TFieldDefs {
public:
    void Add(const std::string& name, TFieldType type, int size = 0, bool required = false)
    {
        FItems.push_back({name, type, size, required});
    }
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const TFieldDef& Items(int i) const { return FItems.at(size_t(i)); }

private:
    std::vector<TFieldDef> FItems;
};

class TClientDataSet : public TComponent {
public:
    explicit TClientDataSet(TComponent* AOwner = nullptr);
    ~TClientDataSet() override;

    // ---- source of the rows
    TDataSetProvider* Provider() const { return FProvider; }
    void SetProvider(TDataSetProvider* p);
    const std::string& CommandText() const { return FCommandText; }
    void SetCommandText(const std::string& sql);  // also reshapes Params
    TParams& Params() { return FParams; }

    // Opens through the provider (raises "Missing data provider or data packet"
    // without one); Close drops records and the change log.
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool a)
    {
        if (a) Open();
        else
            Close();
    }
    // Loads a packet (ExecuteReader's result) and opens on it; no change log.
    void SetData(const TDataPacket& packet);
    // The current records as a packet.
    TDataPacket Data() const;
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    // An empty dataset with the fields of FieldDefs.
    void CreateDataSet();
    void EmptyDataSet();
    void Refresh();

    // ---- fields
    int FieldCount() const { return int(FFields.size()); }
    TField& Fields(int i) const { return *FFields.at(size_t(i)); }
    // Raises EDatabaseError "Field 'NAME' not found" (case-insensitive).
    TField& FieldByName(const std::string& name) const;
    TField* FindField(const std::string& name) const;

    // ---- cursor
    TDataSetState State() const { return FState; }
    // The visible records (all of them unless filtered).
    int RecordCount() const { return VisibleCount(); }
    bool IsEmpty() const { return VisibleCount() == 0; }
    int RecNo() const { return IsEmpty() ? 0 : FCursor + 1; }
    void SetRecNo(int n);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    void First();
    void Last();
    void Next();
    void Prior();
    // keyFields separated by ";"; one value per field. Only visible records
    // are searched.
    bool Locate(const std::string& keyFields, const std::vector<Variant>& values, TLocateOptions options = 0);
    bool Locate(const std::string& keyField, const Variant& value, TLocateOptions options = 0)
    {
        return Locate(keyField, std::vector<Variant>{value}, options);
    }

    // ---- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // The value of a field in the visible record at position index (0 is the
    // first), without moving the cursor; the record being edited shows its
    // edited values.
    Variant RecordValue(int index, int field) const;

    // ---- order
    // Indexes survive Close and apply to whatever the dataset holds next.
    // fields: names separated by ";". The active index keeps the visible
    // records sorted (records of equal keys in arrival order); a posted
    // record moves to its place and the cursor goes with it.
    void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options = 0);
    // "" puts the records back in arrival order; an unknown name raises.
    void SetIndexName(const std::string& name);
    const std::string& IndexName() const { return FIndexName; }
    // An ascending index on the fields, made on the spot ("" drops it).
    void SetIndexFieldNames(const std::string& fields);

    // ---- filter
    // Called, while Filtered, with the dataset positioned on the record to
    // judge (its fields read that record); true keeps the record visible.
    std::function<bool(TClientDataSet&)> OnFilterRecord;
    bool Filtered() const { return FFiltered; }
    // Switching the filter (or judging again with Refilter) goes to the first
    // visible record.
    void SetFiltered(bool on);
    void Refilter();

    // ---- aggregate
    // Sum of a field over the visible records, nulls counting as 0.
    double Sum(const std::string& fieldName) const;

    // ---- links
    void AddLink(IDataSetLink* link);
    void RemoveLink(IDataSetLink* link);
    // Holds the links' updates while a batch of changes runs; the last
    // EnableControls tells them once.
    void DisableControls() { ++FControlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return FControlsDisabled > 0; }

    // ---- change log
    int ChangeCount() const;
    TUpdateStatus UpdateStatus() const;
    // Writes the change log through the provider, then merges it.
    int ApplyUpdates(int maxErrors);
    void MergeChangeLog();
    void CancelUpdates();

private:
    friend class TField;
    struct TRecord {
        std::vector<Variant> Values;
        std::vector<Variant> Old;  // as fetched; empty for inserted records
        std::vector<bool> Changed;
        TUpdateStatus Status = usUnmodified;
    };
    struct TIndexDef {
        std::string Name, Fields;
        TIndexOptions Options = 0;
    };

    void BuildFields(const std::vector<TColumnInfo>& columns);
    void LoadRows(const TDataPacket& packet);
    void CheckActive() const;
    void CheckBrowseForMove();
    const Variant& CurrentValue(int field) const;
    const Variant& CurrentOld(int field) const;
    void WriteValue(int field, Variant v);
    void SetCursor(int pos);
    std::vector<TColumnInfo> ColumnsOfFields() const;

    // The visible records: all of them in arrival order, or, with an index
    // or a filter, the positions in FRecords that FView lists.
    bool HasView() const { return !FIndexName.empty() || FFiltered; }
    int VisibleCount() const { return HasView() ? int(FView.size()) : int(FRecords.size()); }
    int Physical(int pos) const { return HasView() ? FView[size_t(pos)] : pos; }
    TRecord& Rec(int pos) { return FRecords[size_t(Physical(pos))]; }
    const TRecord& Rec(int pos) const { return FRecords[size_t(Physical(pos))]; }
    void RebuildView();
    bool Accepts(const TRecord& r);
    // Puts the cursor on the record at physical position phys, or near pos
    // when the record is not visible.
    void FollowRecord(int phys, int pos);
    void NotifyChanged();
    void NotifyMoved();

protected:
    void Notification(TComponent* removed) override;

private:
    TDataSetProvider* FProvider = nullptr;
    std::string FCommandText;
    TParams FParams;
    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TRecord> FRecords;
    std::vector<TRecord> FDeleted;  // deleted fetched records, for the change log
    TDataSetState FState = dsInactive;
    int FCursor = 0;
    bool FEof = true;
    bool FBof = true;
    TRecord FBuffer;  // the record being edited or inserted
    int FInsertPos = -1;

    std::vector<TIndexDef> FIndexes;
    std::string FIndexName;
    bool FFiltered = false;
    std::vector<int> FView;
    const TRecord* FJudging = nullptr;  // the record OnFilterRecord reads
    std::vector<IDataSetLink*> FLinks;
    int FControlsDisabled = 0;
};
