#pragma once
// Owning object list of the fiscal document trees.
//
// Every repeatable group of a document (items, payments, volumes, references…)
// is a list of heap objects owned by the list: removing an item, clearing the
// list or destroying it frees the items. Callers receive plain pointers that
// stay valid while the item is in the list. Copying a list copies its items
// (each through the item's own copy), so two lists never share an item.

#include "platform/uSysUtils.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Raised by item access with an index outside the list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

template <class TItem>
class TZUZuObjectList {
public:
    using ItemType = TItem;

    TZUZuObjectList() = default;
    virtual ~TZUZuObjectList() = default;

    TZUZuObjectList(const TZUZuObjectList& source) { CopyItemsFrom(source); }
    TZUZuObjectList& operator=(const TZUZuObjectList& source)
    {
        if (this != &source) {
            // Build the copies first so that a failing copy leaves this list as it was.
            std::vector<std::unique_ptr<TItem>> copies;
            copies.reserve(source.FItems.size());
            for (const auto& item : source.FItems) copies.push_back(std::make_unique<TItem>(*item));
            FItems = std::move(copies);
        }
        return *this;
    }
    TZUZuObjectList(TZUZuObjectList&&) noexcept = default;
    TZUZuObjectList& operator=(TZUZuObjectList&&) noexcept = default;

    int Count() const { return int(FItems.size()); }

    // Creates an item with its own children and defaults, appends it and answers it.
    TItem* New()
    {
        auto item = std::make_unique<TItem>();
        TItem* raw = item.get();
        FItems.push_back(std::move(item));
        return raw;
    }
    TItem* Add() { return New(); }

    // Appends an existing object; the list takes ownership of it.
    TItem* AddObject(std::unique_ptr<TItem> item)
    {
        if (!item) throw EListError("List item is nil");
        RefuseHeld(item, -1);
        TItem* raw = item.get();
        FItems.push_back(std::move(item));
        return raw;
    }

    TItem* Items(int index) { return FItems[CheckIndex(index)].get(); }
    const TItem* Items(int index) const { return FItems[CheckIndex(index)].get(); }
    TItem* GetItem(int index) { return Items(index); }
    const TItem* GetItem(int index) const { return Items(index); }
    TItem* operator[](int index) { return Items(index); }
    const TItem* operator[](int index) const { return Items(index); }

    // Puts item at index and frees the item that stood there; the list owns item.
    void SetItem(int index, std::unique_ptr<TItem> item)
    {
        auto& slot = FItems[CheckIndex(index)];
        if (!item) throw EListError("List item is nil");
        if (item.get() == slot.get()) {
            // The same object back in its own place: it must not be freed.
            (void)item.release();
            return;
        }
        RefuseHeld(item, index);
        slot = std::move(item);
    }
    void SetItems(int index, std::unique_ptr<TItem> item) { SetItem(index, std::move(item)); }

    // Frees the item at index and closes the gap.
    void Delete(int index) { FItems.erase(FItems.begin() + CheckIndex(index)); }

    void Clear() { FItems.clear(); }

    // Clears this list and appends a copy of each item of source, in order.
    void Assign(const TZUZuObjectList& source) { *this = source; }

private:
    int CheckIndex(int index) const
    {
        if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
        return index;
    }

    // An object already owned by this list at another place would be freed
    // twice: refuse it, and give up the caller's second claim on it first.
    void RefuseHeld(std::unique_ptr<TItem>& item, int except) const
    {
        for (int i = 0; i < Count(); ++i)
            if (i != except && FItems[i].get() == item.get()) {
                (void)item.release();
                throw EListError("List item already in the list (" + std::to_string(i) + ")");
            }
    }

    void CopyItemsFrom(const TZUZuObjectList& source)
    {
        FItems.reserve(source.FItems.size());
        for (const auto& item : source.FItems) FItems.push_back(std::make_unique<TItem>(*item));
    }

    std::vector<std::unique_ptr<TItem>> FItems;
};
