#pragma once
// The base of every persisted record and the per-class descriptor tables that
// stand in for run-time type information.
//
// Every model class derives from TBaseData (or another model), declares
// DECLARE_MODEL(Class, Parent) in its body and defines Class::ClassInfo()
// next to it with a
// TModelClassBuilder, listing its persistent properties in the order the
// record declares them, each followed by its attributes:
//
//     const TModelClass& TVenda::ClassInfo()
//     {
//         static const TModelClass info = TModelClassBuilder<TVenda>("TVenda")
//             .Table("VEND", "Venda")
//             .Prop("NVENDA", &TVenda::NVENDA).KeyField()
//                 .Field("NVENDA", "Número", ftInteger, true, 0, 0, "", true)
//             .Date("DTVENDA", &TVenda::DTVENDA)
//                 .Field("DTVENDA", "Data", ftDate, false, 0, 0, "", true).Null_IF_Zero()
//             .List("Itens", &TVenda::Itens).Relation(tr1N, "VENPR", "NVENDA")
//             .Build();
//         return info;
//     }
//
// The inherited properties follow the class's own, the last one being IDCopia.

#include "platform/uSysUtils.h"
#include "platform/uVariant.h"

#include "persistence/uAtributos.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <vector>

class TBaseData;
using TJSONObject = nlohmann::ordered_json;

// Type kinds of a property, as the record walkers tell them apart.
enum TTypeKind { tkUnknown, tkInteger, tkInt64, tkFloat, tkString, tkChar, tkEnumeration, tkClass };

// --------------------------------------------------------------- child lists

// List of child records owned by their parent record (the items of a sale).
// Freeing the list frees the records; it cannot be copied, only moved.
template <class T>
class TModelList {
public:
    TModelList() = default;
    TModelList(const TModelList&) = delete;
    TModelList& operator=(const TModelList&) = delete;
    TModelList(TModelList&&) noexcept = default;
    TModelList& operator=(TModelList&&) noexcept = default;

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T* operator[](int index) const { return Items(index); }
    T* Items(int index) const
    {
        if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
        return FItems[size_t(index)].get();
    }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }

    T* Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    T* Add() { return Add(std::make_unique<T>()); }
    T* Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
        return FItems.insert(FItems.begin() + index, std::move(item))->get();
    }
    void Delete(int index)
    {
        Items(index);
        FItems.erase(FItems.begin() + index);
    }
    // Takes the record out of the list; the caller owns it.
    std::unique_ptr<T> Extract(int index)
    {
        Items(index);
        std::unique_ptr<T> p = std::move(FItems[size_t(index)]);
        FItems.erase(FItems.begin() + index);
        return p;
    }
    int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item) return int(i);
        return -1;
    }
    // Frees the record when it is in the list; answers its former index or -1.
    int Remove(const T* item)
    {
        int i = IndexOf(item);
        if (i >= 0) Delete(i);
        return i;
    }
    void Clear() { FItems.clear(); }

    class const_iterator {
    public:
        using Base = typename std::vector<std::unique_ptr<T>>::const_iterator;
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;
        explicit const_iterator(Base it) : FIt(it) {}
        T* operator*() const { return FIt->get(); }
        const_iterator& operator++()
        {
            ++FIt;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto c = *this;
            ++FIt;
            return c;
        }
        bool operator==(const const_iterator& o) const { return FIt == o.FIt; }
        bool operator!=(const const_iterator& o) const { return FIt != o.FIt; }

    private:
        Base FIt;
    };
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

// ----------------------------------------------------------------- properties

// One property of a model class: its name, type, accessors and attributes.
class TModelProperty {
public:
    // What a class-typed property holds.
    enum TClassKind { ckNone, ckStream, ckObject, ckList };

    const std::string& Name() const { return FName; }
    TTypeKind Kind() const { return FKind; }
    // "Integer", "Double", "TDate", "Boolean", "TStringStream", the related
    // class's name for an object, "TObjectList<class>" for a list.
    std::string TypeName() const;
    TClassKind ClassKind() const { return FClassKind; }
    bool IsWritable() const { return bool(FSetter) || FClassKind == ckObject || FClassKind == ckList; }
    bool IsBoolean() const { return FKind == tkEnumeration && SameText(FTypeName, "Boolean"); }
    bool IsStream() const { return FClassKind == ckStream; }
    bool IsObject() const { return FClassKind == ckObject; }
    bool IsList() const { return FClassKind == ckList; }

    // Attributes.
    const DBFieldInfo* FieldInfo() const { return FHasFieldInfo ? &FFieldInfo : nullptr; }
    bool IsKeyField() const { return FKeyField; }
    bool IsReadOnly() const { return FReadOnly; }
    bool IsNullIfZero() const { return FNullIfZero; }
    const DBRelationInfo* RelationInfo() const { return FHasRelation ? &FRelation : nullptr; }

    // Markers read by the XML serializer (sat/uXMLUtils). The ones with an
    // argument answer nullptr when the property does not carry them.
    bool IsXMLAttribute() const { return FXMLAttribute; }
    bool IsXMLIgnore() const { return FXMLIgnore; }
    bool IsXMLNullIfZero() const { return FXMLNullIfZero; }
    bool IsXMLNotAddIfNull() const { return FXMLNotAddIfNull; }
    const std::string* XMLFormatFloat() const { return FHasXMLFormatFloat ? &FXMLFormatFloat : nullptr; }
    const std::string* XMLDateFormat() const { return FHasXMLDateFormat ? &FXMLDateFormat : nullptr; }
    const std::string* XMLNomeTag() const { return FHasXMLNomeTag ? &FXMLNomeTag : nullptr; }
    bool IsXMLList() const { return FXMLList; }
    // Class of the items of an XMLList property (nullptr when not marked).
    TClass XMLListClass() const { return FXMLList && FXMLListClass ? &FXMLListClass() : nullptr; }

    // Value of a plain property (numbers, texts, dates, Booleans, enumeration
    // ordinals, the bytes of a stream). Object and list properties answer Null.
    Variant GetValue(const TBaseData& obj) const;
    // Raises when the property cannot be written or the value does not convert.
    void SetValue(TBaseData& obj, const Variant& value) const;

    // Where a plain value lies in a record: a number, date, Boolean or
    // enumeration as its bytes, a text or stream as its string; anything
    // else (related records, lists, computed values) has no place of its
    // own. The SQL factory reads values there to tell a child unchanged
    // since it wrote it without going through the descriptors value by
    // value.
    enum TArmazenamento { arOutro, arBytes, arTexto };
    TArmazenamento Armazenamento() const { return FArmazenamento; }
    size_t TamanhoBruto() const { return FTamanhoBruto; }
    // The value's place in the record (arBytes: TamanhoBruto() bytes;
    // arTexto: a std::string); nullptr for arOutro.
    const void* Endereco(const TBaseData& obj) const { return FEndereco ? FEndereco(obj) : nullptr; }

    // Enumerations: member names in ordinal order (Boolean: "False", "True").
    const std::vector<std::string>& EnumNames() const { return FEnumNames; }
    std::string EnumName(int ordinal) const;
    int EnumValue(const std::string& name) const;  // -1 when no member has that name

    // Object and list properties: the class of the records they hold.
    TClass ItemClass() const { return FItemClass ? &FItemClass() : nullptr; }
    // Object properties: the record held (nullptr when none); setting frees the
    // former one.
    TBaseData* GetObject(TBaseData& obj) const;
    const TBaseData* GetObject(const TBaseData& obj) const;
    void SetObject(TBaseData& obj, std::unique_ptr<TBaseData> value) const;
    // List properties.
    int ListCount(const TBaseData& obj) const;
    TBaseData* ListItem(const TBaseData& obj, int index) const;
    // Every record of the list, in order, appended to out.
    void ListItems(const TBaseData& obj, std::vector<TBaseData*>& out) const;
    void ListClear(TBaseData& obj) const;
    // Raises when the record is not of the list's class.
    void ListAppend(TBaseData& obj, std::unique_ptr<TBaseData> item) const;

private:
    template <class, class>
    friend class TModelClassBuilder;

    std::string FName;
    TTypeKind FKind = tkUnknown;
    std::string FTypeName;
    TClassKind FClassKind = ckNone;
    std::function<Variant(const TBaseData&)> FGetter;
    std::function<void(TBaseData&, const Variant&)> FSetter;
    std::vector<std::string> FEnumNames;
    TArmazenamento FArmazenamento = arOutro;
    size_t FTamanhoBruto = 0;
    std::function<const void*(const TBaseData&)> FEndereco;

    DBRelationInfo::TClassGetter FItemClass = nullptr;
    std::function<TBaseData*(const TBaseData&)> FGetObject;
    std::function<void(TBaseData&, std::unique_ptr<TBaseData>)> FSetObject;
    std::function<int(const TBaseData&)> FListCount;
    std::function<TBaseData*(const TBaseData&, int)> FListItem;
    std::function<void(const TBaseData&, std::vector<TBaseData*>&)> FListItems;
    std::function<void(TBaseData&)> FListClear;
    std::function<void(TBaseData&, std::unique_ptr<TBaseData>)> FListAppend;

    bool FHasFieldInfo = false;
    DBFieldInfo FFieldInfo;
    bool FKeyField = false;
    bool FReadOnly = false;
    bool FNullIfZero = false;
    bool FHasRelation = false;
    DBRelationInfo FRelation;

    bool FXMLAttribute = false;
    bool FXMLIgnore = false;
    bool FXMLNullIfZero = false;
    bool FXMLNotAddIfNull = false;
    bool FHasXMLFormatFloat = false;
    std::string FXMLFormatFloat;
    bool FHasXMLDateFormat = false;
    std::string FXMLDateFormat;
    bool FHasXMLNomeTag = false;
    std::string FXMLNomeTag;
    bool FXMLList = false;
    DBRelationInfo::TClassGetter FXMLListClass = nullptr;
};

// --------------------------------------------------------------------- classes

// Descriptor of a model class.
class TModelClass {
public:
    const std::string& ClassName() const { return FClassName; }
    TClass Parent() const { return FParent; }
    bool InheritsFrom(TClass other) const;
    // The class's own table, nullptr when it names none.
    const TableName* Table() const { return FHasTable ? &FTable : nullptr; }
    // Name of the document element the XML serializer reads the class from;
    // nullptr when the class carries no XMLNomeTag.
    const std::string* XMLNomeTag() const { return FHasXMLNomeTag ? &FXMLNomeTag : nullptr; }

    // Own properties first, then the inherited ones, IDCopia last.
    const std::vector<TModelProperty>& Properties() const { return FProperties; }
    // Case-insensitive lookups; nullptr when nothing matches.
    const TModelProperty* FindProperty(std::string_view name) const;
    const TModelProperty* FindPropertyByColumn(std::string_view column) const;
    // The first property marked KeyField, nullptr when none.
    const TModelProperty* KeyProperty() const;

    // A new record of this class made with its parameterless constructor;
    // raises when the class has none.
    std::unique_ptr<TBaseData> Create() const;

private:
    template <class, class>
    friend class TModelClassBuilder;
    friend class TBaseData;

    std::string FClassName;
    TClass FParent = nullptr;
    bool FHasTable = false;
    TableName FTable;
    bool FHasXMLNomeTag = false;
    std::string FXMLNomeTag;
    std::vector<TModelProperty> FProperties;
    std::function<std::unique_ptr<TBaseData>()> FCreate;
};

// Put in the body of every model class: DECLARE_MODEL(Class) for a class
// derived straight from TBaseData, DECLARE_MODEL(Class, Parent) for one
// derived from another model (the builder takes the inherited properties from
// the parent named here; without it, from the nearest model above that
// names its own).
template <class TSelf, class TParent>
struct TModelLink {
    using Self = TSelf;
    using Parent = TParent;
};
#define KIVO_MODEL_BODY(T)                 \
public:                                    \
    static const TModelClass& ClassInfo(); \
    const TModelClass& ClassType() const override { return T::ClassInfo(); }
#define KIVO_DECLARE_MODEL_1(T) KIVO_MODEL_BODY(T)
#define KIVO_DECLARE_MODEL_2(T, TParent) \
    KIVO_MODEL_BODY(T)                   \
    using TModelLinkOf = TModelLink<T, TParent>;
#define KIVO_DECLARE_MODEL_PICK(_1, _2, NAME, ...) NAME
#define DECLARE_MODEL(...) \
    KIVO_DECLARE_MODEL_PICK(__VA_ARGS__, KIVO_DECLARE_MODEL_2, KIVO_DECLARE_MODEL_1, )(__VA_ARGS__)

// ------------------------------------------------------------------ the record

class IBaseData {
public:
    virtual ~IBaseData() = default;
    virtual std::unique_ptr<TBaseData> Copy() const = 0;
    virtual TJSONObject ToJSON() const = 0;
    virtual bool FromJSON(const TJSONObject& AJSON) = 0;
    virtual bool ToFile(const std::string& AFilePath) const = 0;
    virtual bool FromFile(const std::string& AFilePath) = 0;
};

class TBaseData : public IBaseData {
public:
    TBaseData() = default;
    ~TBaseData() override = default;
    // Records own their lists and streams; copies go through Copy().
    TBaseData(const TBaseData&) = delete;
    TBaseData& operator=(const TBaseData&) = delete;

    static const TModelClass& ClassInfo();
    virtual const TModelClass& ClassType() const { return ClassInfo(); }
    const std::string& ClassName() const { return ClassType().ClassName(); }

    // Key of the record this one was copied from (0 otherwise).
    int IDCopia() const { return FIDCopia; }
    void setIDCopia(int v) { FIDCopia = v; }

    // A new record of the same class holding the same values. Child lists and
    // related records are copied with it, so the copy owns its own children
    // and freeing either record never touches the other's.
    std::unique_ptr<TBaseData> Copy() const override;
    // Writes every writable property of the source's class into the
    // destination (which must be of that class or derive from it).
    static void CopyObject(const TBaseData& Source, TBaseData& Dest);
    static std::unique_ptr<TBaseData> NewInstance(TClass PClassType);

    TJSONObject ToJSON() const override;
    bool FromJSON(const TJSONObject& AJSON) override;
    bool ToFile(const std::string& AFilePath) const override;
    bool FromFile(const std::string& AFilePath) override;

    // What the SQL factory last wrote this record's row with, so that an
    // unchanged child is not written again, and which rows it left linked
    // to this record in each list, so that they are not counted again (the
    // factory's own bookkeeping).
    struct TFilhosGravados {
        uint64_t Carimbo = 0;
        std::vector<int64_t> Chaves;  // ascending
    };
    struct TGravacao {
        uint64_t Carimbo = 0;
        std::string CampoFK;
        int64_t FK = 0;
        // The values written: the plain ones as their bytes and texts, in
        // column order, the others as values.
        std::string Bytes;
        std::vector<std::string> Textos;
        std::vector<Variant> Outros;
        std::map<std::string, TFilhosGravados> Filhos;  // by list property
    };
    TGravacao& UltimaGravacao() { return FUltimaGravacao; }
    const TGravacao& UltimaGravacao() const { return FUltimaGravacao; }

private:
    int FIDCopia = 0;
    TGravacao FUltimaGravacao;
};

// --------------------------------------------------------------- the builder

namespace model_detail {
template <class T>
T& Cast(TBaseData& obj, const std::string& prop);
template <class T>
const T& Cast(const TBaseData& obj, const std::string& prop);
[[noreturn]] void WrongClass(const TBaseData& obj, const std::string& prop);
[[noreturn]] void NotWritable(const std::string& prop);
int EnumOrdinal(const std::vector<std::string>& names, const Variant& v, const std::string& prop);

template <class T>
T& Cast(TBaseData& obj, const std::string& prop)
{
    if (auto p = dynamic_cast<T*>(&obj)) return *p;
    WrongClass(obj, prop);
}
template <class T>
const T& Cast(const TBaseData& obj, const std::string& prop)
{
    if (auto p = dynamic_cast<const T*>(&obj)) return *p;
    WrongClass(obj, prop);
}
// The model a class derives from, as its DECLARE_MODEL tells.
template <class T, class = void>
struct ParentOf {
    using type = TBaseData;
};
template <class T>
struct ParentOf<T, std::void_t<typename T::TModelLinkOf>> {
    using Link = typename T::TModelLinkOf;
    using type = std::conditional_t<
        std::is_same_v<typename Link::Self, T>, typename Link::Parent,
        std::conditional_t<std::is_base_of_v<typename Link::Self, T>, typename Link::Self, TBaseData>>;
};
}  // namespace model_detail

template <class T, class TBase = typename model_detail::ParentOf<T>::type>
class TModelClassBuilder {
    static_assert(std::is_base_of_v<TBaseData, T>, "a model class derives from TBaseData");
    static_assert(std::is_base_of_v<TBase, T>, "TBase must be the model's parent class");

public:
    explicit TModelClassBuilder(std::string className)
    {
        FInfo.FClassName = std::move(className);
        if constexpr (!std::is_same_v<T, TBaseData>) FInfo.FParent = &TBase::ClassInfo();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            FInfo.FCreate = [] { return std::unique_ptr<TBaseData>(new T()); };
    }

    TModelClassBuilder& Table(std::string name, std::string displayUser)
    {
        FInfo.FHasTable = true;
        FInfo.FTable = TableName(std::move(name), std::move(displayUser));
        return *this;
    }

    // A field of type int, int64_t, double, Currency, bool or std::string.
    template <class M>
    TModelClassBuilder& Prop(const std::string& name, M T::*member)
    {
        if constexpr (std::is_same_v<M, int>)
            return Plain(name, member, tkInteger, "Integer", [](const Variant& v) { return v.AsInteger(); });
        else if constexpr (std::is_same_v<M, int64_t>)
            return Plain(name, member, tkInt64, "Int64", [](const Variant& v) { return v.AsInt64(); });
        else if constexpr (std::is_same_v<M, double>)
            return Plain(name, member, tkFloat, "Double", [](const Variant& v) { return v.AsDouble(); });
        else if constexpr (std::is_same_v<M, Currency>)
            return Plain(name, member, tkFloat, "Currency", [](const Variant& v) { return v.AsCurrency(); });
        else if constexpr (std::is_same_v<M, bool>) {
            Plain(name, member, tkEnumeration, "Boolean", [](const Variant& v) { return AsBool(v); });
            Last().FEnumNames = {"False", "True"};
            return *this;
        } else if constexpr (std::is_same_v<M, std::string>)
            return Plain(name, member, tkString, "string", [](const Variant& v) { return v.AsString(); });
        else
            static_assert(sizeof(M) == 0, "unsupported property type; use Date/Time/DateTime/Stream/Enum/List/Object");
    }
    // TDateTime fields, told apart by their type name as the JSON form needs.
    TModelClassBuilder& Date(const std::string& name, TDateTime T::*member) { return Dated(name, member, "TDate"); }
    TModelClassBuilder& Time(const std::string& name, TDateTime T::*member) { return Dated(name, member, "TTime"); }
    TModelClassBuilder& DateTime(const std::string& name, TDateTime T::*member)
    {
        return Dated(name, member, "TDateTime");
    }

    // A text stream held as its bytes.
    TModelClassBuilder& Stream(const std::string& name, std::string T::*member)
    {
        Plain(name, member, tkClass, "TStringStream", [](const Variant& v) { return v.AsString(); });
        Last().FClassKind = TModelProperty::ckStream;
        return *this;
    }

    // An enumeration field; names are the members in ordinal order.
    template <class E>
    TModelClassBuilder& Enum(const std::string& name, E T::*member, const std::string& typeName,
                             std::vector<std::string> names)
    {
        static_assert(std::is_enum_v<E>);
        TModelProperty& p = Add(name, tkEnumeration, typeName);
        p.FEnumNames = names;
        p.FGetter = [member, name](const TBaseData& o) { return Variant(int(model_detail::Cast<T>(o, name).*member)); };
        p.FSetter = [member, name, names](TBaseData& o, const Variant& v) {
            model_detail::Cast<T>(o, name).*member = E(model_detail::EnumOrdinal(names, v, name));
        };
        Place(p, name, member);
        return *this;
    }

    // A list of child records owned by the record.
    template <class C>
    TModelClassBuilder& List(const std::string& name, TModelList<C> T::*member)
    {
        TModelProperty& p = Add(name, tkClass, "TObjectList");
        p.FClassKind = TModelProperty::ckList;
        p.FItemClass = &C::ClassInfo;
        p.FListCount = [member, name](const TBaseData& o) { return (model_detail::Cast<T>(o, name).*member).Count(); };
        p.FListItem = [member, name](const TBaseData& o, int i) -> TBaseData* {
            return (model_detail::Cast<T>(o, name).*member).Items(i);
        };
        p.FListItems = [member, name](const TBaseData& o, std::vector<TBaseData*>& out) {
            const TModelList<C>& lista = model_detail::Cast<T>(o, name).*member;
            const int n = lista.Count();
            out.reserve(out.size() + size_t(n));
            for (int i = 0; i < n; ++i) out.push_back(lista.Items(i));
        };
        p.FListClear = [member, name](TBaseData& o) { (model_detail::Cast<T>(o, name).*member).Clear(); };
        p.FListAppend = [member, name](TBaseData& o, std::unique_ptr<TBaseData> item) {
            C* c = dynamic_cast<C*>(item.get());
            if (!c) model_detail::WrongClass(*item, name);
            item.release();
            (model_detail::Cast<T>(o, name).*member).Add(std::unique_ptr<C>(c));
        };
        return *this;
    }

    // A related record owned by the record (may be empty).
    template <class C>
    TModelClassBuilder& Object(const std::string& name, std::unique_ptr<C> T::*member)
    {
        TModelProperty& p = Add(name, tkClass, "");
        p.FClassKind = TModelProperty::ckObject;
        p.FItemClass = &C::ClassInfo;
        p.FGetObject = [member, name](const TBaseData& o) -> TBaseData* {
            return (model_detail::Cast<T>(o, name).*member).get();
        };
        p.FSetObject = [member, name](TBaseData& o, std::unique_ptr<TBaseData> v) {
            C* c = nullptr;
            if (v) {
                c = dynamic_cast<C*>(v.get());
                if (!c) model_detail::WrongClass(*v, name);
                v.release();
            }
            model_detail::Cast<T>(o, name).*member = std::unique_ptr<C>(c);
        };
        return *this;
    }

    // A property read and written through accessors (setter may be empty:
    // a read-only property).
    TModelClassBuilder& Computed(const std::string& name, TTypeKind kind, const std::string& typeName,
                                 std::function<Variant(const T&)> getter,
                                 std::function<void(T&, const Variant&)> setter = {})
    {
        TModelProperty& p = Add(name, kind, typeName);
        if (kind == tkEnumeration && SameText(typeName, "Boolean")) p.FEnumNames = {"False", "True"};
        p.FGetter = [getter, name](const TBaseData& o) { return getter(model_detail::Cast<T>(o, name)); };
        if (setter)
            p.FSetter = [setter, name](TBaseData& o, const Variant& v) { setter(model_detail::Cast<T>(o, name), v); };
        return *this;
    }

    // Attributes of the property declared last.
    TModelClassBuilder& Field(std::string pName, std::string pDisplayUser, TFieldType pFieldType, bool pRequired,
                              int pSize, int pDecimalPlaces, std::string pDefaultValue, bool pGridVisible)
    {
        TModelProperty& p = Last();
        p.FHasFieldInfo = true;
        p.FFieldInfo = DBFieldInfo(std::move(pName), std::move(pDisplayUser), pFieldType, pRequired, pSize,
                                   pDecimalPlaces, std::move(pDefaultValue), pGridVisible);
        return *this;
    }
    TModelClassBuilder& KeyField()
    {
        Last().FKeyField = true;
        return *this;
    }
    TModelClassBuilder& ReadOnly()
    {
        Last().FReadOnly = true;
        return *this;
    }
    TModelClassBuilder& Null_IF_Zero()
    {
        Last().FNullIfZero = true;
        return *this;
    }
    // Relation to the class the list or object property holds.
    TModelClassBuilder& Relation(TRelationships pRelationType, std::string RelationTableName,
                                 std::string RelationFieldName)
    {
        return Relation(pRelationType, Last().FItemClass, std::move(RelationTableName), std::move(RelationFieldName));
    }
    TModelClassBuilder& Relation(TRelationships pRelationType, DBRelationInfo::TClassGetter TypeClass,
                                 std::string RelationTableName, std::string RelationFieldName)
    {
        TModelProperty& p = Last();
        p.FHasRelation = true;
        p.FRelation =
            DBRelationInfo(pRelationType, TypeClass, std::move(RelationTableName), std::move(RelationFieldName));
        return *this;
    }

    // XML markers of the property declared last (sat/uXMLUtils reads them).
    TModelClassBuilder& XMLAttribute()
    {
        Last().FXMLAttribute = true;
        return *this;
    }
    TModelClassBuilder& XMLIgnore()
    {
        Last().FXMLIgnore = true;
        return *this;
    }
    TModelClassBuilder& XMLNull_IF_Zero()
    {
        Last().FXMLNullIfZero = true;
        return *this;
    }
    TModelClassBuilder& XMLNot_Add_If_Null()
    {
        Last().FXMLNotAddIfNull = true;
        return *this;
    }
    TModelClassBuilder& XMLFormatFloat(std::string pFormato)
    {
        TModelProperty& p = Last();
        p.FHasXMLFormatFloat = true;
        p.FXMLFormatFloat = std::move(pFormato);
        return *this;
    }
    TModelClassBuilder& XMLDateFormat(std::string pFormato)
    {
        TModelProperty& p = Last();
        p.FHasXMLDateFormat = true;
        p.FXMLDateFormat = std::move(pFormato);
        return *this;
    }
    // A list property whose items are written as repeated elements; the item
    // class defaults to the list's own.
    TModelClassBuilder& XMLList() { return XMLList(Last().FItemClass); }
    TModelClassBuilder& XMLList(DBRelationInfo::TClassGetter pT)
    {
        TModelProperty& p = Last();
        if (!p.IsList())
            throw Exception("XMLList em propriedade que não é lista: " + p.FName + " em " + FInfo.FClassName);
        p.FXMLList = true;
        p.FXMLListClass = pT ? pT : p.FItemClass;
        return *this;
    }
    // Element name the property is read from. Given before any property is
    // declared, it names the class's document element instead (as
    // ClassXMLNomeTag does anywhere).
    TModelClassBuilder& XMLNomeTag(std::string pNome)
    {
        if (FInfo.FProperties.empty()) return ClassXMLNomeTag(std::move(pNome));
        TModelProperty& p = Last();
        p.FHasXMLNomeTag = true;
        p.FXMLNomeTag = std::move(pNome);
        return *this;
    }
    TModelClassBuilder& ClassXMLNomeTag(std::string pNome)
    {
        FInfo.FHasXMLNomeTag = true;
        FInfo.FXMLNomeTag = std::move(pNome);
        return *this;
    }

    // The finished descriptor: own properties, then the parent's.
    TModelClass Build()
    {
        if (FInfo.FParent)
            for (const TModelProperty& p : FInfo.FParent->Properties()) FInfo.FProperties.push_back(p);
        return std::move(FInfo);
    }

private:
    TModelClass FInfo;

    static bool AsBool(const Variant& v) { return v.AsBoolean(); }

    TModelProperty& Add(const std::string& name, TTypeKind kind, const std::string& typeName)
    {
        for (const TModelProperty& p : FInfo.FProperties)
            if (SameText(p.FName, name))
                throw Exception("Propriedade " + name + " declarada duas vezes em " + FInfo.FClassName);
        TModelProperty p;
        p.FName = name;
        p.FKind = kind;
        p.FTypeName = typeName;
        FInfo.FProperties.push_back(std::move(p));
        return FInfo.FProperties.back();
    }
    TModelProperty& Last()
    {
        if (FInfo.FProperties.empty()) throw Exception("Atributo sem propriedade em " + FInfo.FClassName);
        return FInfo.FProperties.back();
    }

    template <class M, class Conv>
    TModelClassBuilder& Plain(const std::string& name, M T::*member, TTypeKind kind, const std::string& typeName,
                              Conv conv)
    {
        TModelProperty& p = Add(name, kind, typeName);
        p.FGetter = [member, name](const TBaseData& o) { return Variant(model_detail::Cast<T>(o, name).*member); };
        p.FSetter = [member, name, conv](TBaseData& o, const Variant& v) {
            model_detail::Cast<T>(o, name).*member = conv(v);
        };
        Place(p, name, member);
        return *this;
    }
    template <class M>
    static void Place(TModelProperty& p, const std::string& name, M T::*member)
    {
        if constexpr (std::is_same_v<M, std::string>) {
            p.FArmazenamento = TModelProperty::arTexto;
        } else {
            static_assert(std::is_trivially_copyable_v<M>);
            p.FArmazenamento = TModelProperty::arBytes;
            p.FTamanhoBruto = sizeof(M);
        }
        p.FEndereco = [member, name](const TBaseData& o) -> const void* {
            return &(model_detail::Cast<T>(o, name).*member);
        };
    }
    TModelClassBuilder& Dated(const std::string& name, TDateTime T::*member, const char* typeName)
    {
        TModelProperty& p = Add(name, tkFloat, typeName);
        p.FGetter = [member, name](const TBaseData& o) {
            return Variant::FromDateTime(model_detail::Cast<T>(o, name).*member);
        };
        p.FSetter = [member, name](TBaseData& o, const Variant& v) {
            model_detail::Cast<T>(o, name).*member = v.AsDateTime();
        };
        Place(p, name, member);
        return *this;
    }
};
