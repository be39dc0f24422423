/*
 * Turns dataset rows into JSON and reads values back out of JSON text. The parsers answer null for
 * text that does not parse but throw for valid JSON of the wrong kind, so callers have two
 * failures to handle. The field readers share FindPair, which finds no pairs in a value that is
 * not an object. A null from StringToJson can therefore go straight to them and gives their
 * missing-pair answers.
 */
#include "persistence/uJsonUtil.h"

#include "platform/db/uClientDataSet.h"

namespace {

// The pair whose name matches without regard to case; nullptr when none.
const TJSONValue* FindPair(const TJSONObject& obj, const std::string& name)
{
    if (!obj.is_object()) return nullptr;
    // When names differ only in case, the pair added first wins.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (SameText(it.key(), name)) return &it.value();
    return nullptr;
}

}  // namespace

TJSONArray TJsonUtil::ClientDataSet_To_JSONArray(TClientDataSet& clientDataSet)
{
    TJSONArray result = TJSONArray::array();
    clientDataSet.First();
    while (!clientDataSet.Eof()) {
        TJSONObject row = TJSONObject::object();
        for (int i = 0; i < clientDataSet.FieldCount(); ++i) {
            TField& f = clientDataSet.Fields(i);
            // Our in-memory datasets carry no nested datasets, so every field is
            // a plain value.
            if (f.IsNull()) {
                row[f.FieldName()] = nullptr;
                continue;
            }
            // Types without a case go out as text, ftLargeint among them: a key of 12 in such a
            // field becomes "12", not 12.
            switch (f.DataType()) {
            case ftSmallint:
            case ftInteger: row[f.FieldName()] = f.AsInteger(); break;
            case ftFloat:
            case ftCurrency:
            case ftBCD: row[f.FieldName()] = f.AsFloat(); break;
            default: row[f.FieldName()] = f.AsString(); break;
            }
        }
        result.push_back(std::move(row));
        clientDataSet.Next();
    }
    return result;
}

bool TJsonUtil::ExisteCampo(const TJSONObject& AJSONObject, const std::string& NomeCampo)
{
    return FindPair(AJSONObject, NomeCampo) != nullptr;
}

std::string TJsonUtil::LerCampo(const TJSONObject& AJSONObject, const std::string& NomeCampo, bool objeto)
{
    const TJSONValue* v = FindPair(AJSONObject, NomeCampo);
    if (!v) return "";
    // Must come before the text cases: here a string keeps its JSON quotes and a null gives the
    // text null, not an empty result.
    if (objeto) return v->dump();
    if (v->is_string()) return Trim(v->get<std::string>());
    if (v->is_null()) return "";
    return Trim(v->dump());
}

bool TJsonUtil::LerCampoBoolean(const TJSONObject& AJSONObject, const std::string& NomeCampo, bool Default)
{
    const TJSONValue* v = FindPair(AJSONObject, NomeCampo);
    if (!v) return Default;
    // Default covers only a missing pair; a null, the number 1 or the string "true" gives false.
    return v->is_boolean() && v->get<bool>();
}

TJSONObject TJsonUtil::StringToJson(const std::string& AString)
{
    // Texts quoted twice over by the back office carry \\" sequences that
    // would end their strings early.
    const std::string text = StringReplace(AString, "\\\\\"", "", rfReplaceAll);
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    TJSONObject v = TJSONObject::parse(text, nullptr, false);
    if (v.is_discarded()) return TJSONObject();
    if (!v.is_object()) throw EInvalidCast();
    return v;
}

TJSONArray TJsonUtil::StringToJSONArray(const std::string& AJSONString)
{
    if (AJSONString.empty()) return TJSONArray::array();
    TJSONArray v = TJSONArray::parse(AJSONString, nullptr, false);
    if (v.is_discarded()) return TJSONArray();
    if (!v.is_array()) throw EInvalidCast();
    return v;
}
