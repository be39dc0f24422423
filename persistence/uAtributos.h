#pragma once
// Mapping attributes of the persisted model classes: the table of a class, the
// column of a property with its type and rules, and the relation of a list
// property. They are plain value objects kept in the class descriptor
// (uBaseData.h); the SQL factory, validation, the dataset copies and the JSON
// form read them from there.

#include "platform/db/uFieldTypes.h"

#include <string>

class TModelClass;
// A model class as a value: its descriptor.
using TClass = const TModelClass*;

// Base of every attribute kept in a descriptor.
class TCustomAttribute {
public:
    virtual ~TCustomAttribute() = default;
};

enum TRelationships { trNN, tr1N, tr11 };

// Table of a model class. The name is kept as written and answered in upper
// case, since every statement uses the upper-cased table name.
class TableName : public TCustomAttribute {
public:
    TableName() = default;
    TableName(std::string pName, std::string pDisplayUser)
        : FName(std::move(pName)), FDisplayUser(std::move(pDisplayUser))
    {
    }

    std::string Name() const;
    void setName(const std::string& v) { FName = v; }
    const std::string& DisplayUser() const { return FDisplayUser; }
    void setDisplayUser(const std::string& v) { FDisplayUser = v; }

private:
    std::string FName;
    std::string FDisplayUser;
};

// Column of a property. The name keeps the case it was written in.
class DBFieldInfo : public TCustomAttribute {
public:
    DBFieldInfo() = default;
    DBFieldInfo(std::string pName, std::string pDisplayUser, TFieldType pFieldType, bool pRequired, int pSize,
                int pDecimalPlaces, std::string pDefaultValue, bool pGridVisible)
        : FName(std::move(pName)),
          FFieldType(pFieldType),
          FDefaultValue(std::move(pDefaultValue)),
          FDecimalPlaces(pDecimalPlaces),
          FRequired(pRequired),
          FSize(pSize),
          FDisplayUser(std::move(pDisplayUser)),
          FGridVisible(pGridVisible)
    {
    }

    const std::string& Name() const { return FName; }
    void setName(const std::string& v) { FName = v; }
    const std::string& DisplayUser() const { return FDisplayUser; }
    void setDisplayUser(const std::string& v) { FDisplayUser = v; }
    TFieldType FieldType() const { return FFieldType; }
    void setFieldType(TFieldType v) { FFieldType = v; }
    int Size() const { return FSize; }
    void setSize(int v) { FSize = v; }
    int DecimalPlaces() const { return FDecimalPlaces; }
    void setDecimalPlaces(int v) { FDecimalPlaces = v; }
    bool Required() const { return FRequired; }
    void setRequired(bool v) { FRequired = v; }
    const std::string& DefaultValue() const { return FDefaultValue; }
    void setDefaultValue(const std::string& v) { FDefaultValue = v; }
    bool GridVisible() const { return FGridVisible; }
    void setGridVisible(bool v) { FGridVisible = v; }

    // Display mask of a BCD column ("0.00" for two decimals); empty otherwise.
    std::string getFormat() const;

private:
    std::string FName;
    TFieldType FFieldType = ftUnknown;
    std::string FDefaultValue;
    int FDecimalPlaces = 0;
    bool FRequired = false;
    int FSize = 0;
    std::string FDisplayUser;
    bool FGridVisible = true;
};

// Relation of a list or object property to another model class.
// T is resolved on first use, so two classes may name each other.
class DBRelationInfo : public TCustomAttribute {
public:
    using TClassGetter = const TModelClass& (*)();

    DBRelationInfo() = default;
    DBRelationInfo(TRelationships pRelationType, TClassGetter TypeClass, std::string RelationTableName,
                   std::string RelationFieldame)
        : FRelationType(pRelationType),
          FRelationTableName(std::move(RelationTableName)),
          FT(TypeClass),
          FRelationFieldName(std::move(RelationFieldame))
    {
    }

    TRelationships RelationType() const { return FRelationType; }
    void setRelationType(TRelationships v) { FRelationType = v; }
    TClass T() const { return FT ? &FT() : nullptr; }
    void setT(TClassGetter v) { FT = v; }
    const std::string& RelationTableName() const { return FRelationTableName; }
    void setRelationTableName(const std::string& v) { FRelationTableName = v; }
    const std::string& RelationFieldName() const { return FRelationFieldName; }
    void setRelationFieldName(const std::string& v) { FRelationFieldName = v; }

private:
    TRelationships FRelationType = tr1N;
    std::string FRelationTableName;
    TClassGetter FT = nullptr;
    std::string FRelationFieldName;
};
