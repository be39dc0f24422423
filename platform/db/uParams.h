/*
 * Pairs each named value with a field type and keeps the pairs in a list that owns them. The typed
 * setters of TParam write value and type together, whereas SetValue and Clear touch the value
 * alone. TParams hands out references to its own entries, so a caller changes a parameter in place
 * before ToSqlParams copies the list for a run.
 */
#pragma once
// Named statement parameters of datasets (":NAME" in the command text).

#include "platform/db/uFieldTypes.h"
#include "platform/db/uSqlConnection.h"
#include "platform/uVariant.h"

#include <memory>
#include <string>
#include <vector>

class TParam {
public:
    explicit TParam(std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType t) { FDataType = t; }

    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& v) { FValue = v; }
    bool IsNull() const { return FValue.IsNull(); }
    // The type survives: after SetAsInteger(5) and Clear the parameter is a null that still says
    // ftInteger.
    void Clear() { FValue = Variant(); }

    void SetAsString(const std::string& v)
    {
        FValue = v;
        FDataType = ftString;
    }
    void SetAsInteger(int v)
    {
        FValue = v;
        FDataType = ftInteger;
    }
    void SetAsLargeInt(int64_t v)
    {
        FValue = v;
        FDataType = ftLargeint;
    }
    void SetAsFloat(double v)
    {
        FValue = v;
        FDataType = ftFloat;
    }
    void SetAsCurrency(Currency v)
    {
        FValue = v;
        FDataType = ftCurrency;
    }
    void SetAsDateTime(TDateTime v)
    {
        FValue = Variant::FromDateTime(v);
        FDataType = ftDateTime;
    }
    void SetAsDate(TDateTime v)
    {
        // v is passed on whole, with any time of day it carries; only the type says it is a date.
        FValue = Variant::FromDateTime(v);
        FDataType = ftDate;
    }
    void SetAsBoolean(bool v)
    {
        FValue = v;
        FDataType = ftBoolean;
    }
    void SetAsBlob(const std::string& bytes)
    {
        // Stored just as SetAsString stores text, so FDataType alone tells bytes from text.
        FValue = bytes;
        FDataType = ftBlob;
    }

    std::string AsString() const { return FValue.AsString(); }
    int AsInteger() const { return FValue.AsInteger(); }
    int64_t AsLargeInt() const { return FValue.AsInt64(); }
    double AsFloat() const { return FValue.AsDouble(); }
    TDateTime AsDateTime() const { return FValue.AsDateTime(); }

private:
    std::string FName;
    TFieldType FDataType = ftUnknown;
    Variant FValue;
};

class TParams {
public:
    int Count() const { return int(FItems.size()); }
    // An index out of range raises std::out_of_range; -1 does too, as it turns into a huge size_t.
    TParam& Items(int i) const { return *FItems.at(size_t(i)); }
    // Raises EDatabaseError "Parameter 'NAME' not found".
    TParam& ParamByName(const std::string& name) const;
    TParam* FindParam(const std::string& name) const;  // case-insensitive
    // Appends without looking for the name first. FindParam returns the first match, so a second
    // entry of the same name would stay hidden behind it.
    TParam& CreateParam(const std::string& name);
    void Clear() { FItems.clear(); }
    // Makes the list match the ":NAME" placeholders of sql, in order, keeping
    // the values of the names that stay.
    void ParseSQL(const std::string& sql);
    TSqlParams ToSqlParams() const;

private:
    // Entries live on the heap, so a TParam& stays valid while the list grows. It ends with Clear,
    // or with a ParseSQL whose text no longer has the name.
    std::vector<std::unique_ptr<TParam>> FItems;
};
