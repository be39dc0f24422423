/*
 * Copies values between a model object and the current row of a client dataset, matching each
 * mapped property to a field by its column name. PropertyToCDS writes the row and CDSToProperty
 * reads it. Neither moves the cursor nor posts, so the caller positions the dataset, opens the
 * edit or insert, and posts afterwards. The two are not full mirrors: a related record is written
 * as its key but is not read back.
 */
#include "persistence/uRegistroCDS.h"

#include "platform/db/uClientDataSet.h"

#include "persistence/uBaseData.h"

namespace {

// The record's value for a field, as PropertyToCDS writes it.
void WriteField(TField& field, const TModelProperty& p, const DBFieldInfo& info, const TBaseData& obj)
{
    // Booleans are stored as the letters S and N; CDSToProperty compares with "S", so both sides
    // must change together.
    if (info.FieldType() == ftBoolean) {
        field.SetAsString(p.GetValue(obj).AsBoolean() ? "S" : "N");
        return;
    }
    if (p.IsStream()) {
        field.SetAsBytes(p.GetValue(obj).AsString());
        return;
    }
    if (p.IsObject()) {
        // A related record goes in by its key.
        const TBaseData* related = p.GetObject(obj);
        // No related record, or one whose class has no key property, leaves the column null.
        const TModelProperty* key = related ? related->ClassType().KeyProperty() : nullptr;
        if (key) field.SetValue(key->GetValue(*related));
        else
            field.Clear();
        return;
    }
    // A list has no column value of its own, so the field keeps what it held.
    if (p.IsList()) return;
    field.SetValue(p.GetValue(obj));
}

// Null_IF_Zero: a zero number, an empty text or an empty date goes as null.
// A time of day is left alone, since midnight is a real time.
bool IsZeroForNull(const TField& field)
{
    const TFieldType t = field.DataType();
    if (field.IsNull()) return false;
    if (IsTextFieldType(t)) return field.AsString().empty();
    if (IsIntegerFieldType(t)) return field.AsLargeInt() == 0;
    if (IsFloatFieldType(t)) return field.AsFloat() == 0;
    if (t == ftDate || t == ftDateTime || t == ftTimeStamp) return field.AsDateTime() == 0;
    return false;
}

}  // namespace

void PropertyToCDS(TClientDataSet& pCDS, TBaseData& pObj)
{
    if (pCDS.State() != dsEdit && pCDS.State() != dsInsert)
        throw Exception("Para usar a função PropertyToCDS o ClientDataSet de estar com state em Insert ou Edit");
    for (const TModelProperty& p : pObj.ClassType().Properties()) {
        const DBFieldInfo* info = p.FieldInfo();
        if (!info) continue;
        TField* field = pCDS.FindField(info->Name());
        // A column absent from the dataset is skipped, so a dataset holding only some of the
        // columns works.
        if (!field || p.IsReadOnly()) continue;
        try {
            WriteField(*field, p, *info, pObj);
            // Tested on the field after writing, so the field's type decides, not the property's.
            // A related record with key 0 in an integer field thus ends as null, while a false
            // Boolean stays "N".
            if (p.IsNullIfZero() && IsZeroForNull(*field)) field->Clear();
        } catch (const std::exception& e) {
            // Names the field in the message. Fields written before the failure keep their new
            // values in the open row.
            throw Exception("Erro no campo " + field->FieldName() + "\r" + e.what());
        }
    }
}

void CDSToProperty(TClientDataSet& pCDS, TBaseData& pObj)
{
    for (const TModelProperty& p : pObj.ClassType().Properties()) {
        const DBFieldInfo* info = p.FieldInfo();
        if (!info || !p.IsWritable() || p.IsObject() || p.IsList()) continue;
        TField* field = pCDS.FindField(info->Name());
        if (!field) continue;
        // The mapped type picks the accessor, not the dataset field's own type; a type without a
        // case leaves the property unchanged.
        switch (info->FieldType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: p.SetValue(pObj, Variant(field->AsString())); break;
        case ftInteger: p.SetValue(pObj, Variant(field->AsInteger())); break;
        // Any text other than a capital S reads as false.
        case ftBoolean: p.SetValue(pObj, Variant(field->AsString() == "S")); break;
        case ftFloat:
        case ftFMTBcd: p.SetValue(pObj, Variant(field->AsFloat())); break;
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp: p.SetValue(pObj, Variant::FromDateTime(field->AsDateTime())); break;
        case ftLargeint: p.SetValue(pObj, Variant(field->AsLargeInt())); break;
        case ftTypedBinary: p.SetValue(pObj, Variant(field->AsBytes())); break;
        default: break;
        }
    }
}
