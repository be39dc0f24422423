#pragma once
// Generic walks over a note tree for the tests: fill every field with a
// distinct value, flatten a tree to (path, value) pairs, collect the address
// of every object, and check that each group's field list names all of its
// members. They go through VisitFields, so a field added to a class is
// covered without touching the tests.

#include "nfe/model/pcnNFe.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace nfetest {

template <class T>
concept Group = requires
{
    T::FieldCount;
};

template <class T>
concept List = requires
{
    typename T::ItemType;
};

template <class T>
concept HasTroco = requires(T& t)
{
    t.vTroco;
};

// ---- member count of an aggregate, to check the field lists are complete

struct AnyField {
    template <class T>
    operator T() const;  // never defined: used in unevaluated checks only
};

template <class T, std::size_t... I>
constexpr bool BracesWith(std::index_sequence<I...>)
{
    return requires { T{(void(I), AnyField{})...}; };
}

template <class T, std::size_t N = 0>
constexpr std::size_t MemberCount()
{
    if constexpr (BracesWith<T>(std::make_index_sequence<N + 1>{})) return MemberCount<T, N + 1>();
    else
        return N;
}

// ---- fill

// Gives every field a value that differs from its default and from the other
// fields; every list gets `itemsPerList` new items, filled the same way.
class Filler {
public:
    explicit Filler(int seed, int itemsPerList = 2) : FNext(seed), FItems(itemsPerList) {}

    template <class T>
    void operator()(const char*, T& field)
    {
        Fill(field);
    }

    template <class T>
    void Fill(T& field)
    {
        const int n = FNext++;
        if constexpr (std::is_same_v<T, std::string>) {
            field = "t" + std::to_string(n);
        } else if constexpr (std::is_same_v<T, int>) {
            field = n;
        } else if constexpr (std::is_same_v<T, double>) {
            field = n + 0.123456789;
        } else if constexpr (std::is_same_v<T, Currency>) {
            field = Currency::FromRaw(int64_t(n) * Currency::Scale + 1234);
        } else if constexpr (std::is_enum_v<T>) {
            auto raw = std::underlying_type_t<T>(1 + n % 200);
            if (raw == std::underlying_type_t<T>(field)) ++raw;
            field = static_cast<T>(raw);
        } else if constexpr (List<T>) {
            if constexpr (HasTroco<T>) Fill(field.vTroco);
            for (int i = 0; i < FItems; ++i) Fill(*field.New());
        } else if constexpr (Group<T>) {
            field.VisitFields(*this);
        } else {
            static_assert(sizeof(T) == 0, "field kind not covered by the filler");
        }
    }

private:
    int FNext;
    int FItems;
};

// Appends one default item to every list, recursively, so that item defaults
// can be read through the flattened tree.
struct OneItemEverywhere {
    template <class T>
    void operator()(const char*, T& field)
    {
        Walk(field);
    }

    template <class T>
    void Walk(T& field)
    {
        if constexpr (List<T>) {
            Walk(*field.New());
        } else if constexpr (Group<T>) {
            field.VisitFields(*this);
        }
    }
};

// ---- flatten

using Flat = std::map<std::string, std::string>;

class Flattener {
public:
    Flattener(Flat& out, std::string prefix) : FOut(out), FPrefix(std::move(prefix)) {}

    template <class T>
    void operator()(const char* name, const T& field)
    {
        Add(FPrefix.empty() ? std::string(name) : FPrefix + "." + name, field);
    }

    template <class T>
    void Add(const std::string& path, const T& field)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            FOut[path] = "\"" + field + "\"";
        } else if constexpr (std::is_same_v<T, int>) {
            FOut[path] = std::to_string(field);
        } else if constexpr (std::is_same_v<T, double>) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", field);
            FOut[path] = buf;
        } else if constexpr (std::is_same_v<T, Currency>) {
            FOut[path] = "raw " + std::to_string(field.Raw());
        } else if constexpr (std::is_enum_v<T>) {
            FOut[path] = "ord " + std::to_string(int(field));
        } else if constexpr (List<T>) {
            FOut[path + ".Count"] = std::to_string(field.Count());
            if constexpr (HasTroco<T>) Add(path + ".vTroco", field.vTroco);
            for (int i = 0; i < field.Count(); ++i) {
                Flattener sub(FOut, path + "[" + std::to_string(i) + "]");
                field.Items(i)->VisitFields(sub);
            }
        } else if constexpr (Group<T>) {
            Flattener sub(FOut, path);
            field.VisitFields(sub);
        } else {
            static_assert(sizeof(T) == 0, "field kind not covered by the flattener");
        }
    }

private:
    Flat& FOut;
    std::string FPrefix;
};

template <class T>
Flat Flatten(const T& tree)
{
    Flat out;
    Flattener f(out, "");
    tree.VisitFields(f);
    return out;
}

// ---- objects

// Address of every group, list and list item of a tree (leaves excluded).
struct ObjectCollector {
    std::set<const void*>& Out;

    template <class T>
    void operator()(const char*, const T& field)
    {
        Walk(field);
    }

    template <class T>
    void Walk(const T& field)
    {
        if constexpr (List<T>) {
            Out.insert(&field);
            for (int i = 0; i < field.Count(); ++i) Walk(*field.Items(i));
        } else if constexpr (Group<T>) {
            Out.insert(&field);
            field.VisitFields(*this);
        }
    }
};

template <class T>
std::set<const void*> Objects(const T& tree)
{
    std::set<const void*> out;
    ObjectCollector c{out};
    c.Walk(tree);
    return out;
}

// ---- field lists

// For every group type reachable from the tree: its field list names as many
// fields as the class has members. A member left out of the list would escape
// every walk above (and so every check built on them).
struct FieldListChecker {
    std::set<std::string> Seen;

    template <class T>
    void operator()(const char*, const T& field)
    {
        Walk(field);
    }

    template <class T>
    void Walk(const T& field)
    {
        if constexpr (List<T>) {
            typename T::ItemType item;
            Walk(item);
            (void)field;
        } else if constexpr (Group<T>) {
            if (!Seen.insert(typeid(T).name()).second) return;
            if constexpr (std::is_aggregate_v<T>) {
                EXPECT_EQ(MemberCount<T>(), std::size_t(T::FieldCount)) << "field list of " << typeid(T).name();
            }
            field.VisitFields(*this);
        }
    }
};

}  // namespace nfetest
