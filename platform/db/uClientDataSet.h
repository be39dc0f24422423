#pragma once
// In-memory dataset: typed fields by name, a cursor over its records,
// append/insert/edit/delete/post/cancel with a change log, and ApplyUpdates
// through a TDataSetProvider.
//
// Field values are UTF-8 text, numbers, dates (TDateTime) and raw bytes for
// binary BLOBs. Text written into a string field longer than the field's size
// is cut to the size, counted in characters.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "db/uComponent.h"
#include "db/uDataPacket.h"
#include "db/uDataSetProvider.h"
#include "db/uFieldTypes.h"
#include "db/uParams.h"
#include "uCurrency.h"
#include "uDateUtils.h"
#include "uVariant.h"

class TClientDataSet;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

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
    { FItems.push_back({name, type, size, required}); }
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
    void SetCommandText(const std::string& sql);   // also reshapes Params
    TParams& Params() { return FParams; }

    // Opens through the provider (raises "Missing data provider or data packet"
    // without one); Close drops records and the change log.
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool a) { if (a) Open(); else Close(); }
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
    int RecordCount() const { return int(FRecords.size()); }
    bool IsEmpty() const { return FRecords.empty(); }
    int RecNo() const { return FRecords.empty() ? 0 : FCursor + 1; }
    void SetRecNo(int n);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    void First();
    void Last();
    void Next();
    void Prior();
    // keyFields separated by ";"; one value per field.
    bool Locate(const std::string& keyFields, const std::vector<Variant>& values, TLocateOptions options = 0);
    bool Locate(const std::string& keyField, const Variant& value, TLocateOptions options = 0)
    { return Locate(keyField, std::vector<Variant>{value}, options); }

    // ---- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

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
        std::vector<Variant> Old;       // as fetched; empty for inserted records
        std::vector<bool> Changed;
        TUpdateStatus Status = usUnmodified;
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

protected:
    void Notification(TComponent* removed) override;

private:
    TDataSetProvider* FProvider = nullptr;
    std::string FCommandText;
    TParams FParams;
    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TRecord> FRecords;
    std::vector<TRecord> FDeleted;      // deleted fetched records, for the change log
    TDataSetState FState = dsInactive;
    int FCursor = 0;
    bool FEof = true;
    bool FBof = true;
    TRecord FBuffer;                    // the record being edited or inserted
    int FInsertPos = -1;
};
