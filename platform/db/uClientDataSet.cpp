/*
 * Holds a result set in memory: records with their change status, a cursor, one buffer for the row
 * being edited or inserted, and a list of deleted rows. Open or SetData fills it, fields read and
 * write through the dataset, Post moves the buffer into the records, and ApplyUpdates sends the
 * collected changes to the provider. An index or a filter adds a view, a list of physical record
 * numbers in visible order, and cursor positions then count in that view. It must be rebuilt
 * whenever records are inserted or removed. Links hear of changes and moves unless controls are
 * disabled.
 */
#include "platform/db/uClientDataSet.h"

#include "platform/uSysUtils.h"

#include <algorithm>
#include <cmath>

namespace {
// Gives the functions that return a reference something to refer to when there is no current row.
const Variant& NullValue()
{
    static const Variant v;
    return v;
}
// The types whose text Convert cuts to the column size.
bool IsCutText(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar; }
// Holds the links' updates for a block; they hear once at its end, also
// when it fails.
class THoldControls {
public:
    explicit THoldControls(TClientDataSet& ds) : FDs(ds) { FDs.DisableControls(); }
    // Disabling is counted, so in nested blocks the links hear when the outermost one ends.
    ~THoldControls() { FDs.EnableControls(); }
    THoldControls(const THoldControls&) = delete;
    THoldControls& operator=(const THoldControls&) = delete;

private:
    TClientDataSet& FDs;
};
}  // namespace

// ------------------------------------------------------------------ TField

TField::TField(TClientDataSet* ds, int index, const TColumnInfo& info) : FDataSet(ds), FIndex(index), FInfo(info)
{
    // This is the starting value; ColumnsOfFields later reads the key mark back from the flags, so
    // a change to them is passed on.
    if (FInfo.InKey) FProviderFlags |= pfInKey;
}

// Like the other readers, this goes through CurrentValue, so it sees the edit buffer during an
// edit and the judged record during filtering.
bool TField::IsNull() const { return FDataSet->CurrentValue(FIndex).IsNull(); }
Variant TField::Value() const { return FDataSet->CurrentValue(FIndex); }
Variant TField::OldValue() const { return FDataSet->CurrentOld(FIndex); }

std::string TField::AsString() const
{
    const Variant& v = FDataSet->CurrentValue(FIndex);
    if (v.IsNull()) return "";
    // The column type decides the format, so a date column shows no time and a time column no
    // date.
    switch (FInfo.DataType) {
    case ftDate: return DateToStr(v.AsDateTime());
    case ftTime: return TimeToStr(v.AsDateTime());
    case ftDateTime:
    case ftTimeStamp: return DateTimeToStr(v.AsDateTime());
    default: return v.AsString();
    }
}

int TField::AsInteger() const { return FDataSet->CurrentValue(FIndex).AsInteger(); }
int64_t TField::AsLargeInt() const { return FDataSet->CurrentValue(FIndex).AsInt64(); }
double TField::AsFloat() const { return FDataSet->CurrentValue(FIndex).AsDouble(); }
Currency TField::AsCurrency() const { return FDataSet->CurrentValue(FIndex).AsCurrency(); }
TDateTime TField::AsDateTime() const { return FDataSet->CurrentValue(FIndex).AsDateTime(); }
bool TField::AsBoolean() const { return FDataSet->CurrentValue(FIndex).AsBoolean(); }

// Brings a value to the kind its column stores, so that rows entered by hand compare and sort like
// the column's type. Null passes through unchanged.
Variant TField::Convert(const Variant& v) const
{
    if (v.IsNull()) return v;
    TFieldType t = FInfo.DataType;
    if (IsCutText(t)) {
        std::string s = v.kind() == Variant::vkDateTime ? DateTimeToStr(v.AsDateTime()) : v.AsString();
        // The column holds Size characters; longer text is cut, not refused.
        if (FInfo.Size > 0 && Length(s) > FInfo.Size) s = Copy(s, 1, FInfo.Size);
        return Variant(std::move(s));
    }
    if (IsBlobFieldType(t)) return Variant(v.AsString());
    if (IsIntegerFieldType(t)) return Variant(v.AsInt64());
    switch (t) {
    case ftFloat: return Variant(v.AsDouble());
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        // Currency keeps four decimals, so a column with a larger scale is held as a double:
        // 1.23456 at scale 5 would lose its last digit as Currency.
        if (FInfo.Scale > 4) return Variant(v.AsDouble());
        return Variant(v.AsCurrency());
    // The whole part is the day: 45000.75 becomes 45000.
    case ftDate: return Variant::FromDateTime(std::trunc(v.AsDateTime()));
    case ftTime: {
        TDateTime d = v.AsDateTime();
        // Keeps the time of day: 45000.75 becomes 0.75. Before day zero the fraction is negative,
        // and fabs turns -1.25 into 0.25.
        return Variant::FromDateTime(std::fabs(d - std::trunc(d)));
    }
    case ftDateTime:
    case ftTimeStamp: return Variant::FromDateTime(v.AsDateTime());
    case ftBoolean: return Variant(v.AsBoolean());
    default: return v;
    }
}

void TField::SetValue(const Variant& v) { FDataSet->WriteValue(FIndex, Convert(v)); }
void TField::Clear() { FDataSet->WriteValue(FIndex, Variant()); }
void TField::SetAsString(const std::string& v)
{
    // An empty text is null for the non-text fields, as data-aware code expects.
    if (v.empty() && !IsTextFieldType(FInfo.DataType) && !IsBlobFieldType(FInfo.DataType)) {
        Clear();
        return;
    }
    SetValue(Variant(v));
}
void TField::SetAsInteger(int v) { SetValue(Variant(v)); }
void TField::SetAsLargeInt(int64_t v) { SetValue(Variant(v)); }
void TField::SetAsFloat(double v) { SetValue(Variant(v)); }
void TField::SetAsCurrency(Currency v) { SetValue(Variant(v)); }
void TField::SetAsDateTime(TDateTime v) { SetValue(Variant::FromDateTime(v)); }
void TField::SetAsBoolean(bool v) { SetValue(Variant(v)); }
// Bypasses Convert, so the bytes are stored as given, neither cut to the column size nor
// converted.
void TField::SetAsBytes(const std::string& bytes) { FDataSet->WriteValue(FIndex, Variant(bytes)); }

// ---------------------------------------------------------- TClientDataSet

TClientDataSet::TClientDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TClientDataSet::~TClientDataSet()
{
    // The list is copied and emptied first, so a link that calls RemoveLink from DataSetDestroyed
    // does not disturb the loop.
    const std::vector<IDataSetLink*> links = FLinks;
    FLinks.clear();
    for (IDataSetLink* l : links) l->DataSetDestroyed();
}

void TClientDataSet::SetProvider(TDataSetProvider* p)
{
    // The old provider is released before the new one is registered, so Notification hears about
    // the current one.
    if (FProvider) RemoveFreeNotification(FProvider);
    FProvider = p;
    if (p) FreeNotification(p);
}

void TClientDataSet::Notification(TComponent* removed)
{
    // A provider that goes away leaves the fetched rows in place.
    if (removed == FProvider) FProvider = nullptr;
}

void TClientDataSet::SetCommandText(const std::string& sql)
{
    FCommandText = sql;
    FParams.ParseSQL(sql);
}

// Destroys the previous field objects, so pointers and references from FindField or FieldByName do
// not outlive a reload. A field's index is its column position and also its place in a record's
// Values.
void TClientDataSet::BuildFields(const std::vector<TColumnInfo>& columns)
{
    FFields.clear();
    for (size_t i = 0; i < columns.size(); ++i) FFields.push_back(std::make_unique<TField>(this, int(i), columns[i]));
}

// Replaces the records and forgets the change log. BuildFields must have run, because the row
// width comes from the fields.
void TClientDataSet::LoadRows(const TDataPacket& packet)
{
    FRecords.clear();
    FDeleted.clear();
    FRecords.reserve(packet.Rows.size());
    const size_t n = FFields.size();
    for (const auto& row : packet.Rows) {
        TRecord r;
        r.Values = row;
        // A short row is filled with nulls and a long one is cut, so a field index stays valid in
        // each record.
        r.Values.resize(n);
        r.Changed.assign(n, false);
        FRecords.push_back(std::move(r));
    }
    RebuildView();
}

void TClientDataSet::Open()
{
    if (Active()) return;
    if (!FProvider) throw EDatabaseError("Missing data provider or data packet");
    // Fetched before anything is changed, so a provider that raises leaves the dataset closed.
    TDataPacket packet = FProvider->GetRecords(FCommandText, FParams.ToSqlParams());
    THoldControls hold(*this);
    BuildFields(packet.Columns);
    // Set before the rows are loaded, because RebuildView leaves the view empty while the dataset
    // is inactive.
    FState = dsBrowse;
    LoadRows(packet);
    First();
}

// Drops the rows, an unfinished edit and unapplied changes without asking. The provider, command
// text, parameters, indexes and filter setting stay for the next Open.
void TClientDataSet::Close()
{
    const bool wasActive = Active();
    FRecords.clear();
    FDeleted.clear();
    FView.clear();
    FFields.clear();
    FBuffer = TRecord();
    FState = dsInactive;
    FCursor = 0;
    FEof = FBof = true;
    if (wasActive) NotifyChanged();
}

// Loads a packet without needing a provider. The previous contents and their unapplied changes are
// discarded.
void TClientDataSet::SetData(const TDataPacket& packet)
{
    THoldControls hold(*this);
    Close();
    BuildFields(packet.Columns);
    FState = dsBrowse;
    LoadRows(packet);
    First();
}

std::vector<TColumnInfo> TClientDataSet::ColumnsOfFields() const
{
    std::vector<TColumnInfo> cols;
    cols.reserve(FFields.size());
    for (auto& f : FFields) {
        TColumnInfo c = f->Info();
        // The key mark comes from the field's present flags, not from the column as it was loaded.
        c.InKey = (f->ProviderFlags() & pfInKey) != 0;
        cols.push_back(std::move(c));
    }
    return cols;
}

TDataPacket TClientDataSet::Data() const
{
    TDataPacket p;
    // A row still being edited is given as last posted; unposted inserts and deleted rows are left
    // out.
    p.Columns = ColumnsOfFields();
    // Every record in arrival order, whatever the index and the filter.
    for (auto& r : FRecords) p.Rows.push_back(r.Values);
    return p;
}

void TClientDataSet::CreateDataSet()
{
    if (FFieldDefs.Count() == 0) throw EDatabaseError("Cannot create a dataset without fields");
    Close();
    std::vector<TColumnInfo> cols;
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        const TFieldDef& d = FFieldDefs.Items(i);
        TColumnInfo c;
        c.Name = d.Name;
        c.DataType = d.DataType;
        c.Size = d.Size;
        c.Required = d.Required;
        // For decimal types the definition's Size means the number of decimals, 4 when not given.
        // A Size of 2 becomes Scale 2 with Size 0.
        if (d.DataType == ftBCD || d.DataType == ftFMTBcd) {
            c.Scale = d.Size > 0 ? d.Size : 4;
            c.Size = 0;
        }
        cols.push_back(std::move(c));
    }
    THoldControls hold(*this);
    BuildFields(cols);
    FState = dsBrowse;
    RebuildView();
    First();
}

void TClientDataSet::EmptyDataSet()
{
    CheckActive();
    THoldControls hold(*this);
    // Cancelled before the rows go, because First posts an open edit or insert and would otherwise
    // act on the buffer after the records are emptied.
    if (FState != dsBrowse) Cancel();
    FRecords.clear();
    // The emptied rows are not recorded as deletions, so a later ApplyUpdates does not delete them
    // at the provider.
    FDeleted.clear();
    FView.clear();
    First();
}

void TClientDataSet::Refresh()
{
    CheckActive();
    // Reloading would throw the logged changes away, so they must be applied or cancelled first.
    if (ChangeCount() > 0) throw EDatabaseError("Must apply updates before refreshing data");
    if (!FProvider) throw EDatabaseError("Missing data provider or data packet");
    int pos = FCursor;
    TDataPacket packet = FProvider->GetRecords(FCommandText, FParams.ToSqlParams());
    THoldControls hold(*this);
    BuildFields(packet.Columns);
    FState = dsBrowse;
    LoadRows(packet);
    // The cursor returns to the same position, not to the same record. From position 9, a reload
    // that brings 4 rows ends on position 3.
    SetCursor(std::min(pos, RecordCount() - 1));
}

TField* TClientDataSet::FindField(const std::string& name) const
{
    // Names match without regard to case, and with duplicate names the first column wins. The
    // field stays owned by the dataset.
    for (auto& f : FFields)
        if (SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TClientDataSet::FieldByName(const std::string& name) const
{
    TField* f = FindField(name);
    if (!f) throw EDatabaseError("Field '" + name + "' not found");
    return *f;
}

void TClientDataSet::CheckActive() const
{
    if (FState == dsInactive) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// Leaving a row posts its pending edit or insert, so the moving methods call this first. They
// should read positions after it, since posting can move the cursor.
void TClientDataSet::CheckBrowseForMove()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) Post();
}

// Chooses the row that fields read: the record under the filter's judgement first, then the
// buffer, then the row at the cursor. A closed or empty dataset reads as null. The reference is
// for immediate use, since changing the records or the buffer can invalidate it.
const Variant& TClientDataSet::CurrentValue(int field) const
{
    if (FJudging) return FJudging->Values[size_t(field)];
    if (FState == dsEdit || FState == dsInsert) return FBuffer.Values[size_t(field)];
    if (FState == dsInactive || IsEmpty()) return NullValue();
    return Rec(FCursor).Values[size_t(field)];
}

const Variant& TClientDataSet::CurrentOld(int field) const
{
    const TRecord* r = nullptr;
    if (FJudging) r = FJudging;
    else if (FState == dsEdit || FState == dsInsert)
        r = &FBuffer;
    else if (FState != dsInactive && !IsEmpty())
        r = &Rec(FCursor);
    // An inserted row has no earlier value, so its old value is null.
    if (!r || r->Status == usInserted) return NullValue();
    if (r->Old.empty()) return r->Values[size_t(field)];
    return r->Old[size_t(field)];
}

// Values reach the buffer alone; Post stores them and Cancel drops them. The column is marked as
// changed even when the new value equals the old one.
void TClientDataSet::WriteValue(int field, Variant v)
{
    if (FState != dsEdit && FState != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
    FBuffer.Values[size_t(field)] = std::move(v);
    FBuffer.Changed[size_t(field)] = true;
}

// Clamps the position to the visible rows and clears both end flags. It neither posts nor
// notifies; callers do that and set Eof or Bof afterwards where needed.
void TClientDataSet::SetCursor(int pos)
{
    if (IsEmpty()) {
        FCursor = 0;
        FEof = FBof = true;
        return;
    }
    FCursor = std::clamp(pos, 0, RecordCount() - 1);
    FEof = false;
    FBof = false;
}

void TClientDataSet::First()
{
    CheckBrowseForMove();
    SetCursor(0);
    // Must follow SetCursor, which clears this flag when there are rows.
    FBof = true;
    FEof = IsEmpty();
    NotifyMoved();
}

void TClientDataSet::Last()
{
    CheckBrowseForMove();
    SetCursor(RecordCount() - 1);
    FEof = true;
    FBof = IsEmpty();
    NotifyMoved();
}

// On the last row the cursor stays and Eof is set, which lets a loop on Eof handle that row. With
// 3 rows, two calls reach the last one and the third sets Eof without notifying a move.
void TClientDataSet::Next()
{
    CheckBrowseForMove();
    if (FCursor + 1 < RecordCount()) {
        ++FCursor;
        FBof = false;
        NotifyMoved();
    } else {
        FEof = true;
    }
}

void TClientDataSet::Prior()
{
    CheckBrowseForMove();
    if (FCursor > 0) {
        --FCursor;
        FEof = false;
        NotifyMoved();
    } else {
        FBof = true;
    }
}

void TClientDataSet::SetRecNo(int n)
{
    CheckBrowseForMove();
    const int before = FCursor;
    // Record numbers start at 1 and cursor positions at 0. Out of range values are clamped, so 0
    // goes to the first row.
    SetCursor(n - 1);
    if (FCursor != before) NotifyMoved();
}

// Searches the visible rows from the first one, wherever the cursor is, and stops at the first
// match. Without a match the search leaves the cursor alone.
bool TClientDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& values, TLocateOptions options)
{
    CheckBrowseForMove();
    std::vector<TField*> fields;
    for (const std::string& name : SplitString(keyFields, ';')) fields.push_back(&FieldByName(Trim(name)));
    if (fields.size() != values.size()) throw EDatabaseError("Locate: one value per key field");
    auto matches = [&](const TRecord& r) {
        for (size_t k = 0; k < fields.size(); ++k) {
            const Variant& have = r.Values[size_t(fields[k]->Index())];
            const Variant& want = values[k];
            // Null matches null and nothing else.
            if (want.IsNull() || have.IsNull()) {
                if (want.IsNull() != have.IsNull()) return false;
                continue;
            }
            TFieldType t = fields[k]->DataType();
            // A text search value forces a text comparison even on a numeric column.
            if (IsTextFieldType(t) || want.kind() == Variant::vkString) {
                std::string a = have.AsString(), b = want.AsString();
                if (options & loCaseInsensitive) {
                    a = AnsiUpperCase(a);
                    b = AnsiUpperCase(b);
                }
                if (options & loPartialKey) {
                    // The wanted text must be the start of the value: "Sil" finds "Silva", and an
                    // empty text fits any value that is not null.
                    if (a.compare(0, b.size(), b) != 0) return false;
                } else if (a != b)
                    return false;
            } else if (IsIntegerFieldType(t)) {
                if (have.AsInt64() != want.AsInt64()) return false;
            } else if (t == ftBoolean) {
                if (have.AsBoolean() != want.AsBoolean()) return false;
            } else {
                if (have.AsDouble() != want.AsDouble()) return false;
            }
        }
        return true;
    };
    for (int i = 0; i < RecordCount(); ++i)
        if (matches(Rec(i))) {
            SetCursor(i);
            NotifyMoved();
            return true;
        }
    return false;
}

// The new row lives in the buffer, all null, and does not count in RecordCount until Post.
void TClientDataSet::Append()
{
    CheckBrowseForMove();
    const size_t n = FFields.size();
    FBuffer = TRecord();
    FBuffer.Values.assign(n, Variant());
    FBuffer.Changed.assign(n, false);
    FBuffer.Status = usInserted;
    FInsertPos = RecordCount();
    FState = dsInsert;
}

void TClientDataSet::Insert()
{
    CheckBrowseForMove();
    Append();
    // Append has chosen the end, so the position is replaced afterwards with the cursor's, to
    // insert before the current row.
    FInsertPos = IsEmpty() ? 0 : FCursor;
}

void TClientDataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    // With no row to edit, an insert is started instead, so callers must not assume the edit
    // state.
    if (IsEmpty()) {
        Insert();
        return;
    }
    // Edits work on a copy, which is why Cancel can simply drop it.
    FBuffer = Rec(FCursor);
    FState = dsEdit;
}

void TClientDataSet::Post()
{
    CheckActive();
    if (FState == dsInsert) {
        // Inserted before the visible record at FInsertPos, appended past the
        // last one.
        const int pos = std::clamp(FInsertPos, 0, RecordCount());
        // Turns the visible position into a physical one. With a view of {4, 7} and position 1,
        // the row goes in before physical record 7; position 2 puts it after all records.
        const int phys = pos < RecordCount() ? Physical(pos) : int(FRecords.size());
        FRecords.insert(FRecords.begin() + phys, std::move(FBuffer));
        FBuffer = TRecord();
        FState = dsBrowse;
        // The insertion shifts the physical numbers behind it, so the old view no longer fits.
        RebuildView();
        // The index may place the new row elsewhere, or the filter may hide it, so the cursor is
        // looked up again.
        FollowRecord(phys, pos);
        NotifyChanged();
    } else if (FState == dsEdit) {
        const int phys = Physical(FCursor);
        TRecord& r = FRecords[size_t(phys)];
        bool any = std::find(FBuffer.Changed.begin(), FBuffer.Changed.end(), true) != FBuffer.Changed.end();
        // The earlier values are saved at the first change alone. Later edits carry Old along in
        // the buffer, so it keeps the values as loaded; an inserted row stays inserted.
        if (any && r.Status == usUnmodified) {
            FBuffer.Old = r.Values;
            FBuffer.Status = usModified;
        }
        r = std::move(FBuffer);
        FBuffer = TRecord();
        FState = dsBrowse;
        // An edit leaves physical numbers alone, so the view needs rebuilding only when a changed
        // value could alter its order or filtering.
        if (any && HasView()) {
            const int pos = FCursor;
            RebuildView();
            FollowRecord(phys, pos);
        }
        NotifyChanged();
    }
}

void TClientDataSet::Cancel()
{
    if (FState == dsEdit || FState == dsInsert) {
        FBuffer = TRecord();
        FState = dsBrowse;
        // Sets the end flags again, which matters when an insert is cancelled on an empty dataset.
        SetCursor(FCursor);
        NotifyChanged();
    }
}

void TClientDataSet::Delete()
{
    CheckActive();
    // A row not yet posted is just abandoned; no stored record is deleted.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FState == dsEdit) Cancel();
    if (IsEmpty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    const int phys = Physical(FCursor);
    TRecord& r = FRecords[size_t(phys)];
    // A row inserted since the last merge is unknown to the provider, so it disappears without a
    // trace in the log.
    if (r.Status != usInserted) {
        TRecord gone = std::move(r);
        // An unmodified row has no Old yet, so its values are copied there to identify it at the
        // provider. A modified row keeps the values it was loaded with.
        if (gone.Old.empty()) gone.Old = gone.Values;
        gone.Status = usDeleted;
        FDeleted.push_back(std::move(gone));
    }
    FRecords.erase(FRecords.begin() + phys);
    RebuildView();
    // The same position now holds the following row, or the previous one when the last row was
    // deleted.
    SetCursor(FCursor);
    NotifyChanged();
}

// Counts rows, not edits: a row changed twice counts once, and one inserted and then deleted
// counts not at all. An unposted buffer is left out.
int TClientDataSet::ChangeCount() const
{
    int n = int(FDeleted.size());
    for (auto& r : FRecords)
        if (r.Status != usUnmodified) ++n;
    return n;
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    if (FState == dsInsert) return usInserted;
    if (FState == dsInactive || IsEmpty()) return usUnmodified;
    return Rec(FCursor).Status;
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) Post();
    if (!FProvider) throw EDatabaseError("Missing data provider or data packet");
    // With nothing to send, the provider is not called.
    if (ChangeCount() == 0) return 0;
    TDelta delta;
    delta.Columns = ColumnsOfFields();
    for (auto& f : FFields) delta.Flags.push_back(f->ProviderFlags());
    delta.Rows.reserve(size_t(ChangeCount()));
    // Deletions first, so that a key freed by a deleted row can be taken by a new one.
    for (auto& r : FDeleted) {
        TDeltaRow d;
        d.Status = usDeleted;
        // A deletion carries old values alone; there are no new values or changed columns to send.
        d.OldValues = r.Old;
        d.Changed.assign(FFields.size(), false);
        delta.Rows.push_back(std::move(d));
    }
    for (auto& r : FRecords) {
        if (r.Status == usUnmodified) continue;
        TDeltaRow d;
        d.Status = r.Status;
        d.NewValues = r.Values;
        d.Changed = r.Changed;
        // Old values accompany modified rows; an inserted row has none.
        if (r.Status == usModified) d.OldValues = r.Old.empty() ? r.Values : r.Old;
        delta.Rows.push_back(std::move(d));
    }
    int errors = FProvider->ApplyUpdates(delta, maxErrors);
    MergeChangeLog();
    return errors;
}

// Makes the present values the new baseline and forgets the deletions, without touching the cursor
// or the view.
void TClientDataSet::MergeChangeLog()
{
    for (auto& r : FRecords) {
        r.Old.clear();
        std::fill(r.Changed.begin(), r.Changed.end(), false);
        r.Status = usUnmodified;
    }
    FDeleted.clear();
}

void TClientDataSet::CancelUpdates()
{
    CheckActive();
    if (FState != dsBrowse) Cancel();
    std::vector<TRecord> kept;
    for (auto& r : FRecords) {
        // Rows inserted since the last merge have no earlier state to return to, so they are
        // dropped.
        if (r.Status == usInserted) continue;
        if (r.Status == usModified && !r.Old.empty()) r.Values = r.Old;
        r.Old.clear();
        std::fill(r.Changed.begin(), r.Changed.end(), false);
        r.Status = usUnmodified;
        kept.push_back(std::move(r));
    }
    // Deleted rows come back at the end of the records, not at their former place, with the values
    // they had when loaded.
    for (auto& r : FDeleted) {
        r.Values = r.Old;
        r.Old.clear();
        std::fill(r.Changed.begin(), r.Changed.end(), false);
        r.Status = usUnmodified;
        kept.push_back(std::move(r));
    }
    FRecords = std::move(kept);
    FDeleted.clear();
    THoldControls hold(*this);
    RebuildView();
    First();
}

// ------------------------------------------------------------ rows on screen

Variant TClientDataSet::RecordValue(int index, int field) const
{
    if (FState == dsInactive || index < 0 || index >= RecordCount() || field < 0 || field >= FieldCount())
        return Variant();
    // The row being edited shows its buffer, so unposted values are visible. A row being inserted
    // has no index here until it is posted.
    if (FState == dsEdit && index == FCursor) return FBuffer.Values[size_t(field)];
    return Rec(index).Values[size_t(field)];
}

// --------------------------------------------------------------------- order

void TClientDataSet::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options)
{
    if (Trim(name).empty()) throw EDatabaseError("An index needs a name");
    for (auto& d : FIndexes)
        if (SameText(d.Name, name)) {
            d.Fields = fields;
            d.Options = options;
            // Redefining the index in use reorders the rows at once.
            if (SameText(FIndexName, name)) SetIndexName(FIndexName);
            return;
        }
    FIndexes.push_back({name, fields, options});
}

void TClientDataSet::SetIndexName(const std::string& name)
{
    if (!name.empty()) {
        auto it =
            std::find_if(FIndexes.begin(), FIndexes.end(), [&](const TIndexDef& d) { return SameText(d.Name, name); });
        if (it == FIndexes.end()) throw EDatabaseError("Index '" + name + "' not found");
    }
    if (Active() && FState != dsBrowse) Post();
    // The physical number survives reordering, so the cursor can stay on the same record; -1 means
    // there is none.
    const int phys = Active() && !IsEmpty() ? Physical(FCursor) : -1;
    const std::string before = FIndexName;
    FIndexName = name;
    try {
        // Raises when the index names an unknown field, and the handler then restores the former
        // order. On a closed dataset nothing is built, so such a name shows up later, when rows
        // are loaded.
        RebuildView();
    } catch (...) {
        FIndexName = before;
        RebuildView();
        throw;
    }
    if (!Active()) return;
    FollowRecord(phys, 0);
    NotifyChanged();
}

void TClientDataSet::SetIndexFieldNames(const std::string& fields)
{
    // One reserved name is reused, so each call redefines the same index instead of adding
    // another.
    static const char* const kFieldIndex = "@IndexFieldNames";
    if (Trim(fields).empty()) {
        SetIndexName("");
        return;
    }
    AddIndex(kFieldIndex, fields);
    SetIndexName(kFieldIndex);
}

namespace {
int CompareValues(const Variant& a, const Variant& b, TFieldType t, bool caseInsensitive)
{
    // Null sorts before any value and equals another null. A descending index reverses the result,
    // which puts nulls last.
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    if (IsTextFieldType(t) || IsBlobFieldType(t) || t == ftUnknown) {
        std::string x = a.AsString(), y = b.AsString();
        if (caseInsensitive) {
            x = AnsiUpperCase(x);
            y = AnsiUpperCase(y);
        }
        return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
    }
    if (IsIntegerFieldType(t)) {
        const int64_t x = a.AsInt64(), y = b.AsInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (t == ftBoolean) {
        const bool x = a.AsBoolean(), y = b.AsBoolean();
        return x == y ? 0 : (x ? 1 : -1);
    }
    const double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}
}  // namespace

// Filters first, then sorts. With neither an index nor a filter the view stays empty and visible
// positions are the physical ones.
void TClientDataSet::RebuildView()
{
    FView.clear();
    if (!HasView() || FState == dsInactive) return;
    FView.reserve(FRecords.size());
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (!FFiltered || Accepts(FRecords[i])) FView.push_back(int(i));
    if (FIndexName.empty()) return;
    // SetIndexName accepts defined names alone, so the search result is used without a test.
    const TIndexDef& def = *std::find_if(FIndexes.begin(), FIndexes.end(),
                                         [&](const TIndexDef& d) { return SameText(d.Name, FIndexName); });
    std::vector<const TField*> keys;
    for (const std::string& name : SplitString(def.Fields, ';'))
        if (!Trim(name).empty()) keys.push_back(&FieldByName(Trim(name)));
    const bool desc = (def.Options & ixDescending) != 0;
    const bool ci = (def.Options & ixCaseInsensitive) != 0;
    // The stable sort keeps arrival order among rows with equal keys. The comparison must return
    // false for equal rows, as the sort requires a strict order.
    std::stable_sort(FView.begin(), FView.end(), [&](int a, int b) {
        for (const TField* f : keys) {
            const int c = CompareValues(FRecords[size_t(a)].Values[size_t(f->Index())],
                                        FRecords[size_t(b)].Values[size_t(f->Index())], f->DataType(), ci);
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        return false;
    });
}

// Puts the cursor on the record with physical number phys. If the filter hides it, the cursor
// takes position pos instead, limited to the last row. Without a view, pos is used when phys is
// -1.
void TClientDataSet::FollowRecord(int phys, int pos)
{
    if (HasView()) {
        auto it = std::find(FView.begin(), FView.end(), phys);
        SetCursor(it != FView.end() ? int(it - FView.begin()) : std::min(pos, RecordCount() - 1));
    } else {
        SetCursor(phys >= 0 ? phys : pos);
    }
}

// -------------------------------------------------------------------- filter

bool TClientDataSet::Accepts(const TRecord& r)
{
    if (!OnFilterRecord) return true;
    // Clears the judged record even when the handler raises; otherwise the fields would go on
    // reading it instead of the current row.
    struct TRestore {
        const TRecord*& judging;
        ~TRestore() { judging = nullptr; }
    } restore{FJudging};
    // The handler reads fields of this dataset as usual and gets this record's values, with the
    // cursor left where it is.
    FJudging = &r;
    return OnFilterRecord(*this);
}

void TClientDataSet::SetFiltered(bool on)
{
    if (on == FFiltered) return;
    // Posted under the old view, while the cursor still points at the row being edited.
    if (Active() && FState != dsBrowse) Post();
    FFiltered = on;
    Refilter();
}

// Needed when something the filter handler depends on changes, as the view is not judged again by
// itself. The cursor goes to the first accepted row.
void TClientDataSet::Refilter()
{
    if (!Active()) return;
    THoldControls hold(*this);
    RebuildView();
    First();
}

// Adds the visible rows without moving the cursor. Nulls are skipped, no rows give 0, and a row
// being edited counts with its posted value.
double TClientDataSet::Sum(const std::string& fieldName) const
{
    const TField& f = FieldByName(fieldName);
    double total = 0;
    for (int i = 0; i < RecordCount(); ++i) {
        const Variant& v = Rec(i).Values[size_t(f.Index())];
        if (!v.IsNull()) total += v.AsDouble();
    }
    return total;
}

// --------------------------------------------------------------------- links

void TClientDataSet::AddLink(IDataSetLink* link)
{
    // Null and repeated links are ignored, so one RemoveLink is enough to detach. The dataset does
    // not own its links.
    if (link && std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) FLinks.push_back(link);
}

void TClientDataSet::RemoveLink(IDataSetLink* link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

void TClientDataSet::EnableControls()
{
    // Surplus calls are ignored. When the count returns to zero both notices are sent, whether or
    // not anything changed meanwhile.
    if (FControlsDisabled > 0 && --FControlsDisabled == 0) {
        NotifyChanged();
        NotifyMoved();
    }
}

void TClientDataSet::NotifyChanged()
{
    if (FControlsDisabled > 0 || FLinks.empty()) return;
    // A link may add or remove links while it is being told, so the loop runs over a copy. The
    // check against the live list skips those removed in the meantime, which may no longer exist.
    const std::vector<IDataSetLink*> links = FLinks;
    for (IDataSetLink* l : links)
        if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end()) l->DataSetChanged();
}

void TClientDataSet::NotifyMoved()
{
    if (FControlsDisabled > 0 || FLinks.empty()) return;
    // Copied for the same reason as in NotifyChanged.
    const std::vector<IDataSetLink*> links = FLinks;
    for (IDataSetLink* l : links)
        if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end()) l->RecordMoved();
}
