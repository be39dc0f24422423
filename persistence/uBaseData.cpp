/*
 * Carries record values between model objects, Variants, JSON and files through per-class property
 * descriptors. A descriptor holds closures set by the builder; the property methods here call them
 * and decide what happens when one is not set. Copying, writing and reading JSON walk or search
 * the descriptor that the virtual ClassType() returns, so the same code serves derived records
 * through a base reference. File reading parses the text before FromJSON touches the record, and
 * FromJSON then applies keys one by one, so an exception midway leaves the earlier ones applied.
 */
#include "persistence/uBaseData.h"

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"

#include "persistence/uJsonUtil.h"

#include <nlohmann/json.hpp>

// ------------------------------------------------------------------ helpers

namespace model_detail {

// obj is either the record an accessor was called on or the item or related record refused by a
// list or object property, so the class in the message may be the child's.
void WrongClass(const TBaseData& obj, const std::string& prop)
{
    throw Exception("A propriedade " + prop + " não pertence à classe " + obj.ClassName());
}

void NotWritable(const std::string& prop) { throw Exception("A propriedade " + prop + " não pode ser alterada"); }

// Text must match a member name, case ignored, so "1" fails unless a member has that name. Other
// values count as ordinals, a Boolean as 0 or 1: with two names, ordinals 0 and 1 pass, while 2
// and -1 raise.
int EnumOrdinal(const std::vector<std::string>& names, const Variant& v, const std::string& prop)
{
    if (v.kind() == Variant::vkString) {
        for (size_t i = 0; i < names.size(); ++i)
            if (SameText(names[i], v.AsString())) return int(i);
        throw EConvertError("'" + v.AsString() + "' is not a valid value of " + prop);
    }
    int ord = v.kind() == Variant::vkBoolean ? (v.AsBoolean() ? 1 : 0) : v.AsInteger();
    if (ord < 0 || ord >= int(names.size()))
        throw EConvertError("'" + v.AsString() + "' is not a valid value of " + prop);
    return ord;
}

}  // namespace model_detail

// --------------------------------------------------------------- properties

std::string TModelProperty::TypeName() const
{
    // The item class is resolved at call time through its getter, so two classes can hold each
    // other without their descriptors needing one another while being built.
    if (FClassKind == ckObject) return ItemClass()->ClassName();
    if (FClassKind == ckList) return "TObjectList<" + ItemClass()->ClassName() + ">";
    return FTypeName;
}

Variant TModelProperty::GetValue(const TBaseData& obj) const
{
    // Object and list properties have no getter and end here.
    if (!FGetter) return Variant::Null();
    return FGetter(obj);
}

void TModelProperty::SetValue(TBaseData& obj, const Variant& value) const
{
    // IsWritable() is also true for objects and lists, yet they have no plain setter and raise
    // here; write them through SetObject or ListClear and ListAppend. The ReadOnly attribute is
    // not consulted.
    if (!FSetter) model_detail::NotWritable(FName);
    FSetter(obj, value);
}

std::string TModelProperty::EnumName(int ordinal) const
{
    if (ordinal < 0 || ordinal >= int(FEnumNames.size())) return "";
    return FEnumNames[size_t(ordinal)];
}

int TModelProperty::EnumValue(const std::string& name) const
{
    for (size_t i = 0; i < FEnumNames.size(); ++i)
        if (SameText(FEnumNames[i], name)) return int(i);
    return -1;
}

TBaseData* TModelProperty::GetObject(TBaseData& obj) const { return FGetObject ? FGetObject(obj) : nullptr; }

const TBaseData* TModelProperty::GetObject(const TBaseData& obj) const
{
    return FGetObject ? FGetObject(obj) : nullptr;
}

// Takes ownership of value; a null pointer empties the property, and a record of another class
// raises.
void TModelProperty::SetObject(TBaseData& obj, std::unique_ptr<TBaseData> value) const
{
    if (!FSetObject) model_detail::NotWritable(FName);
    FSetObject(obj, std::move(value));
}

// Answers 0 for a property that is not a list, where the other list methods raise.
int TModelProperty::ListCount(const TBaseData& obj) const { return FListCount ? FListCount(obj) : 0; }

TBaseData* TModelProperty::ListItem(const TBaseData& obj, int index) const
{
    if (!FListItem) throw Exception("A propriedade " + FName + " não é uma lista");
    return FListItem(obj, index);
}

void TModelProperty::ListItems(const TBaseData& obj, std::vector<TBaseData*>& out) const
{
    if (!FListItems) throw Exception("A propriedade " + FName + " não é uma lista");
    FListItems(obj, out);
}

void TModelProperty::ListClear(TBaseData& obj) const
{
    if (!FListClear) throw Exception("A propriedade " + FName + " não é uma lista");
    FListClear(obj);
}

void TModelProperty::ListAppend(TBaseData& obj, std::unique_ptr<TBaseData> item) const
{
    if (!FListAppend) throw Exception("A propriedade " + FName + " não é uma lista");
    // Must come before the closure, which dereferences the item to report its class when the cast
    // to the list's class fails.
    if (!item) throw Exception("Registro nulo na lista " + FName);
    FListAppend(obj, std::move(item));
}

// ------------------------------------------------------------------ classes

bool TModelClass::InheritsFrom(TClass other) const
{
    // Starts at the class itself, so a class inherits from itself. Comparing addresses is enough
    // because each descriptor is a single static object; a null argument gives false.
    for (TClass c = this; c; c = c->FParent)
        if (c == other) return true;
    return false;
}

const TModelProperty* TModelClass::FindProperty(std::string_view name) const
{
    // Own properties precede inherited ones, so a name declared again in a derived class hides the
    // parent's.
    for (const TModelProperty& p : FProperties)
        if (SameText(p.Name(), name)) return &p;
    return nullptr;
}

const TModelProperty* TModelClass::FindPropertyByColumn(std::string_view column) const
{
    for (const TModelProperty& p : FProperties)
        if (p.FieldInfo() && SameText(p.FieldInfo()->Name(), column)) return &p;
    return nullptr;
}

const TModelProperty* TModelClass::KeyProperty() const
{
    for (const TModelProperty& p : FProperties)
        if (p.IsKeyField()) return &p;
    return nullptr;
}

std::unique_ptr<TBaseData> TModelClass::Create() const
{
    // The builder sets no creator for abstract classes or those without a default constructor.
    if (!FCreate) throw Exception("A classe " + FClassName + " não possui construtor sem parâmetros");
    return FCreate();
}

// ------------------------------------------------------------------- record

const TModelClass& TBaseData::ClassInfo()
{
    // Built on the first call. Derived builders copy this property after their own, so IDCopia is
    // also part of copies and of the JSON form.
    static const TModelClass info =
        TModelClassBuilder<TBaseData>("TBaseData")
            .Computed(
                "IDCopia", tkInteger, "Integer", [](const TBaseData& o) { return Variant(o.IDCopia()); },
                [](TBaseData& o, const Variant& v) { o.setIDCopia(v.AsInteger()); })
            // The record layer's own bookkeeping: no part of any XML document.
            .XMLIgnore()
            .Build();
    return info;
}

std::unique_ptr<TBaseData> TBaseData::NewInstance(TClass PClassType)
{
    if (!PClassType) throw Exception("Classe não informada");
    return PClassType->Create();
}

// Accessors cast Dest to the class that declared each property, so an unrelated Dest raises. The
// record of the last SQL write is not a property and stays as Dest had it.
void TBaseData::CopyObject(const TBaseData& Source, TBaseData& Dest)
{
    // Without this, the record's children would be replaced by copies and pointers to the old ones
    // would dangle.
    if (&Source == &Dest) return;
    for (const TModelProperty& p : Source.ClassType().Properties()) {
        if (!p.IsWritable()) continue;
        if (p.IsList()) {
            // Copied first into a list of its own, so that a failing child
            // leaves the destination's list as it was.
            std::vector<std::unique_ptr<TBaseData>> items;
            for (int i = 0, n = p.ListCount(Source); i < n; ++i) {
                const TBaseData* item = p.ListItem(Source, i);
                // Null entries are dropped: a list of three with one null yields two.
                if (item) items.push_back(item->Copy());
            }
            p.ListClear(Dest);
            for (auto& item : items) p.ListAppend(Dest, std::move(item));
        } else if (p.IsObject()) {
            const TBaseData* obj = p.GetObject(Source);
            // A null related record in the source also clears the destination's.
            p.SetObject(Dest, obj ? obj->Copy() : nullptr);
        } else {
            p.SetValue(Dest, p.GetValue(Source));
        }
    }
}

std::unique_ptr<TBaseData> TBaseData::Copy() const
{
    // ClassType() is virtual, so a copy made through a base reference keeps the derived class,
    // which needs a parameterless constructor.
    std::unique_ptr<TBaseData> result = NewInstance(&ClassType());
    CopyObject(*this, *result);
    return result;
}

namespace {

// The text of a plain value as the JSON form carries it.
std::string ValueText(const TModelProperty& p, const Variant& v)
{
    const std::string type = p.TypeName();
    if (SameText(type, "TDate")) return FormatDateTime("yyyy-mm-dd", v.AsDateTime());
    if (SameText(type, "TTime")) return TimeToStr(v.AsDateTime());
    if (SameText(type, "TDateTime")) return DateTimeToStr(v.AsDateTime());
    return v.AsString();
}

// A JSON value as a Variant for a property of the given kind. Numbers in text
// form are read with the process-wide settings, as ToJSON wrote them; dates
// accept the forms ToJSON writes as well as a day count.
Variant JsonToVariant(const TModelProperty& p, const TJSONObject& value)
{
    std::string text;
    // Booleans become the member names "True" and "False". An integer 1 becomes "1", which names
    // no Boolean member and is refused below. Other JSON values leave the text empty.
    if (value.is_string()) text = value.get<std::string>();
    else if (value.is_boolean())
        text = value.get<bool>() ? "True" : "False";
    else if (value.is_number_integer())
        text = value.dump();
    switch (p.Kind()) {
    case tkInteger:
    case tkInt64:
        if (value.is_number_integer()) return Variant(value.get<int64_t>());
        if (value.is_number_float()) return Variant(value.get<double>());
        if (!value.is_string()) throw EConvertError("'" + value.dump() + "' is not a valid integer value");
        return Variant(StrToInt64(Trim(text)));
    case tkFloat: {
        // Dates, times and plain numbers share tkFloat; only the type name tells them apart.
        const std::string type = p.TypeName();
        const bool dated = SameText(type, "TDate") || SameText(type, "TDateTime") || SameText(type, "TTime");
        if (value.is_number()) return dated ? Variant::FromDateTime(value.get<double>()) : Variant(value.get<double>());
        if (!value.is_string()) throw EConvertError("'" + value.dump() + "' is not a valid floating point value");
        std::string t = Trim(text);
        if (dated) {
            TDateTime d = 0;
            double num = 0;
            if (t.empty()) return Variant::FromDateTime(0);
            // "2024-01-31" has ten characters with dashes at 4 and 7, so it is read as ISO before
            // the settings-dependent parsers see it; "31/01/2024" falls through to them.
            if (SameText(type, "TDate") && t.size() == 10 && t[4] == '-' && t[7] == '-')
                return Variant::FromDateTime(ISO8601ToDate(t));
            if (SameText(type, "TTime") && TryStrToTime(t, d)) return Variant::FromDateTime(d);
            if (TryStrToDateTime(t, d)) return Variant::FromDateTime(d);
            // Reached by a day count written as text.
            if (TryStrToFloat(t, num)) return Variant::FromDateTime(num);
            return Variant::FromDateTime(ISO8601ToDate(t));
        }
        if (SameText(type, "Currency")) return Variant(StrToCurr(t));
        return Variant(StrToFloat(t));
    }
    case tkString:
    case tkChar:
        if (value.is_string()) return Variant(text);
        // A non-text value is kept as its JSON text: 12 becomes "12".
        return Variant(value.dump());
    case tkEnumeration:
        if (p.EnumValue(text) < 0) throw EConvertError("'" + text + "' is not a valid value of " + p.Name());
        return Variant(text);
    default: return Variant::Null();
    }
}

}  // namespace

TJSONObject TBaseData::ToJSON() const
{
    TJSONObject result = TJSONObject::object();
    for (const TModelProperty& p : ClassType().Properties()) {
        // Related records, lists and streams are left out, so a ToJSON and FromJSON round trip
        // does not carry them.
        if (p.Kind() == tkClass) continue;
        // Booleans are tkEnumeration too, so they must be handled before other enumerations are
        // skipped. FromJSON matches "true" to "True" because names ignore case.
        if (p.IsBoolean()) {
            result[p.Name()] = p.GetValue(*this).AsBoolean() ? "true" : "false";
            continue;
        }
        if (p.Kind() == tkEnumeration) continue;
        result[p.Name()] = ValueText(p, p.GetValue(*this));
    }
    return result;
}

bool TBaseData::FromJSON(const TJSONObject& AJSON)
{
    if (!AJSON.is_object()) throw EInvalidCast();
    const TModelClass& cls = ClassType();
    for (auto it = AJSON.begin(); it != AJSON.end(); ++it) {
        const TModelProperty* p = cls.FindProperty(it.key());
        // Unknown keys and computed properties without a setter are passed over without an error.
        if (!p || SameText(it.key(), "RefCount") || !p->IsWritable()) continue;
        const TJSONObject& value = it.value();
        if (p->Kind() == tkClass) {
            // Only a JSON object reaches a related record; null leaves the current one in place,
            // and lists and streams are ignored.
            if (p->IsObject() && value.is_object()) {
                TBaseData* child = p->GetObject(*this);
                // An existing child is updated in place and keeps values whose keys are absent. A
                // new one is handed over first, then fetched again, since the property now owns
                // it.
                if (!child) {
                    p->SetObject(*this, NewInstance(p->ItemClass()));
                    child = p->GetObject(*this);
                }
                child->FromJSON(value);
            }
            continue;
        }
        // Null means "leave unchanged", not "reset to zero".
        if (value.is_null()) continue;
        p->SetValue(*this, JsonToVariant(*p, value));
    }
    return true;
}

bool TBaseData::ToFile(const std::string& AFilePath) const
{
    // Written on one line; invalid UTF-8 is replaced by the substitute character instead of making
    // dump raise.
    WriteFileBytes(AFilePath,
                   ToJSON().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + sLineBreak);
    return true;
}

bool TBaseData::FromFile(const std::string& AFilePath)
{
    const std::string text = ReadFileBytes(AFilePath);
    // With exceptions off, bad or empty text gives a discarded value, turned below into an error
    // naming the file.
    TJSONObject json = TJSONObject::parse(text, nullptr, false);
    if (json.is_discarded()) throw EConvertError("O arquivo " + AFilePath + " não contém um JSON válido");
    if (!json.is_object()) throw EInvalidCast();
    return FromJSON(json);
}
