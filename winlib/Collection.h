// Collection.h — TCollection, TCollectionItem and TOwnedCollection.
// A collection owns its items and makes them from its item class; each item gets an ID that is
// unique within its collection for the collection's life (NextID). Collections stream in the form
// file as one value (code 14) whose items carry the item class's published properties.
#pragma once

#include "winlib/Persistent.h"

#include <string>
#include <vector>

namespace kelvory::winlib {

class TCollectionItem : public TPersistent {
    WINLIB_OBJECT
public:
    // An item without a collection (the class's default construction).
    TCollectionItem() = default;
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    TCollection* GetCollection() const { return m_collection; }
    // Moves the item to [collection] (or out of any with null); it gets a new ID there.
    virtual void SetCollection(TCollection* collection);
    int GetID() const { return m_id; }
    // Position in the collection (-1 without one); the setter moves it there (EListError when
    // [index] is not a position of the collection).
    int GetIndex() const;
    virtual void SetIndex(int index);
    // The name the designer shows; the default is the class name, and setting it only tells the
    // collection that the item changed.
    virtual std::string GetDisplayName() const;
    virtual void SetDisplayName(const std::string& value);

    TPersistent* GetOwner() const override;
    std::string GetNamePath() const override;

protected:
    // Tells the collection that this item (or, with [allItems], every item) changed.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* m_collection = nullptr; // observes; the collection frees its items
    int m_id = 0;
};

class TCollection : public TPersistent {
    WINLIB_OBJECT
public:
    // A collection of TCollectionItem (the class's default construction).
    TCollection();
    // A collection of [itemClass], which must be TCollectionItem or a descendant (EConvertError).
    explicit TCollection(const TClass& itemClass);
    ~TCollection() override;

    const TClass& ItemClass() const { return *m_itemClass; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The item at [index]; EListError "List index out of bounds (n)" when out of range.
    TCollectionItem* GetItem(int index) const;
    // Assigns [value] to the item at [index].
    void SetItem(int index, const TCollectionItem* value);
    const std::vector<TCollectionItem*>& Items() const { return m_items; }

    TCollectionItem* Add();
    // Adds an item at [index] (0..Count); EListError before anything changes when out of range.
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    TCollectionItem* FindItemID(int id) const;
    int NextID() const { return m_nextId; }

    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // Replaces the items by copies of [source]'s items when it is a collection.
    void Assign(const TPersistent* source) override;
    TPersistent* GetOwner() const override { return nullptr; }
    // "Panel1.Items" when the owner holds this collection in a published property; else the
    // class name.
    std::string GetNamePath() const override;

protected:
    // Called after an item (null: every item) changed, unless an update is in progress.
    virtual void Update(TCollectionItem* item);
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);

    const TClass* m_itemClass;
    std::vector<TCollectionItem*> m_items; // owned: freed by Clear (~TCollection)
    int m_nextId = 0;
    int m_updateCount = 0;
};

// A collection that knows the object holding it (for name paths and the designer).
class TOwnedCollection : public TCollection {
    WINLIB_OBJECT
public:
    TOwnedCollection() = default;
    TOwnedCollection(TPersistent* owner, const TClass& itemClass) : TCollection(itemClass), m_owner(owner) {}
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner = nullptr; // observes
};

} // namespace kelvory::winlib
