#pragma once
// JSON helpers of the records and datasets (class methods only). The JSON
// values are nlohmann ordered objects, so pairs keep the order they were
// added in. A "nil" result is a JSON value that is null.

#include "persistence/uBaseData.h"

#include <nlohmann/json.hpp>
#include <string>

class TClientDataSet;

using TJSONValue = nlohmann::ordered_json;
using TJSONArray = nlohmann::ordered_json;

// A JSON value that is not of the kind the caller asked for.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception("Invalid class typecast") {}
    using Exception::Exception;
};

class TJsonUtil {
public:
    // One object per record from the first on; the dataset is left past its
    // last record.
    static TJSONArray ClientDataSet_To_JSONArray(TClientDataSet& clientDataSet);
    // Pair names compare without regard to case.
    static bool ExisteCampo(const TJSONObject& AJSONObject, const std::string& NomeCampo);
    // The matching pair's value text, trimmed, or its JSON text when objeto;
    // empty when no pair matches.
    static std::string LerCampo(const TJSONObject& AJSONObject, const std::string& NomeCampo, bool objeto);
    // True exactly when the matching pair holds the literal true.
    static bool LerCampoBoolean(const TJSONObject& AJSONObject, const std::string& NomeCampo, bool Default);
    // Null (nil) when the text does not parse; EInvalidCast when it is JSON
    // but not an object.
    static TJSONObject StringToJson(const std::string& AString);
    // Empty text: an empty array. Null (nil) when the text does not parse;
    // EInvalidCast when it is JSON but not an array.
    static TJSONArray StringToJSONArray(const std::string& AJSONString);

    template <class T>
    static TJSONValue ObjectToJSON(const T* AObject)
    {
        if (!AObject) return TJSONValue();
        return AObject->ToJSON();
    }
    template <class T>
    static TJSONArray ListToJSONArray(const TModelList<T>& AList)
    {
        TJSONArray a = TJSONArray::array();
        for (const T* item : AList) a.push_back(ObjectToJSON(item));
        return a;
    }
};
