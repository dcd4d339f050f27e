// Collection.cpp — TCollection, TCollectionItem and TOwnedCollection.
#include "winlib/Collection.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Property.h"

#include <algorithm>

namespace kelvory::winlib {

WINLIB_DEFINE_CLASS(TCollectionItem, TPersistent,
                    [](TClassMembers& m) { m.AddConstructor<TCollectionItem, TCollection*>(); })
WINLIB_DEFINE_CLASS(TCollection, TPersistent, [](TClassMembers& m) { m.AddConstructor<TCollection, const TClass&>(); })
WINLIB_DEFINE_CLASS(TOwnedCollection, TCollection,
                    [](TClassMembers& m) { m.AddConstructor<TOwnedCollection, TPersistent*, const TClass&>(); })

namespace {
// Being [[noreturn]] lets callers write a bare "if (...) IndexError(i);" guard without an else
// branch.
[[noreturn]] void IndexError(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

// ============================================================================ TCollectionItem

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

// Because the destructor detaches the item, a plain delete is enough to remove it from its
// collection.
TCollectionItem::~TCollectionItem() {
    if (m_collection) m_collection->RemoveItem(this);
}

// RemoveItem clears m_collection and InsertItem appends the item and assigns the next ID, so a
// moved item ends up last with a fresh ID.
void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == m_collection) return;
    if (m_collection) m_collection->RemoveItem(this);
    if (collection) collection->InsertItem(this);
}

int TCollectionItem::GetIndex() const {
    if (!m_collection) return -1;
    const auto& items = m_collection->m_items;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

// A detached item, or one already at [index], returns before the range check, and the range check
// runs before erase, so a bad index leaves the order intact. For A B C, C.SetIndex(0) erases
// position 2 and inserts at 0, giving C A B; Changed(true) follows because the items after it
// shift.
void TCollectionItem::SetIndex(int index) {
    const int current = GetIndex();
    if (current < 0 || current == index) return;
    auto& items = m_collection->m_items;
    if (index < 0 || index >= static_cast<int>(items.size())) IndexError(index);
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return m_collection; }

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }
void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

std::string TCollectionItem::GetNamePath() const {
    if (!m_collection) return ClassName();
    // For example "Panel1.Items[2]".
    return m_collection->GetNamePath() + "[" + std::to_string(GetIndex()) + "]";
}

void TCollectionItem::Changed(bool allItems) {
    // While an update is in progress nothing is reported; the EndUpdate that brings the count to
    // zero reports every item at once.
    if (m_collection && m_collection->m_updateCount == 0) m_collection->Update(allItems ? nullptr : this);
}

// ============================================================================ TCollection

TCollection::TCollection() : m_itemClass(&TCollectionItem::StaticClass()) {}

TCollection::TCollection(const TClass& itemClass) : m_itemClass(&itemClass) {
    if (!itemClass.InheritsFrom(TCollectionItem::StaticClass()))
        throw EConvertError(itemClass.ClassName() + " is not a collection item class");
}

// The loop pops from the back; RemoveItem has already cleared the item's back-pointer, so its
// destructor does not try to remove it again.
TCollection::~TCollection() {
    ++m_updateCount; // no Update calls into a half-destroyed descendant
    while (!m_items.empty()) {
        TCollectionItem* doomed = m_items.back();
        RemoveItem(doomed);
        delete doomed;
    }
}

TCollectionItem* TCollection::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) IndexError(index);
    return m_items[static_cast<size_t>(index)];
}

void TCollection::SetItem(int index, const TCollectionItem* value) { GetItem(index)->Assign(value); }

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = m_itemClass->CreateCollectionItem(this);
    Changed();
    return item;
}

// The range is checked before Add, so a bad index adds nothing. The new item starts at Count and
// SetIndex moves it; index == Count leaves it in place.
TCollectionItem* TCollection::Insert(int index) {
    if (index < 0 || index > GetCount()) IndexError(index);
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    // Deleting the item already calls Update through RemoveItem; Changed then notifies once more.
    delete GetItem(index);
    Changed();
}

void TCollection::Clear() {
    if (m_items.empty()) return;
    // BeginUpdate keeps each RemoveItem from calling Update; EndUpdate then fires a single
    // Changed. An empty collection returns early with no notification.
    BeginUpdate();
    while (!m_items.empty()) {
        TCollectionItem* doomed = m_items.back();
        RemoveItem(doomed);
        delete doomed;
    }
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
    // IDs come from a counter that only grows, so a deleted item's ID is never reused; an unknown
    // ID returns null.
    for (TCollectionItem* item : m_items)
        if (item->m_id == id) return item;
    return nullptr;
}

void TCollection::BeginUpdate() { ++m_updateCount; }

void TCollection::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, and only the call that brings the
    // count to zero fires Changed.
    if (m_updateCount > 0 && --m_updateCount == 0) Changed();
}

void TCollection::Assign(const TPersistent* source) {
    const TCollection* other = source ? source->As<TCollection>() : nullptr;
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment must stop here, because Clear would free the very items about to be copied.
    if (other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (const TCollectionItem* item : other->m_items) Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TCollection::GetNamePath() const {
    // Looks for a published class-typed property of the owner whose value is this collection;
    // owner Panel1 with property Items gives "Panel1.Items".
    if (const TPersistent* owner = GetOwner())
        for (const TPropInfo* prop : owner->ClassType().Properties())
            if (prop->Kind() == TTypeKind::Class && prop->GetObject(*owner) == this)
                return owner->GetNamePath() + "." + prop->Name;
    return ClassName();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
    if (m_updateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
    m_items.push_back(item);
    item->m_collection = this;
    // The post-increment gives the first item ID 0, the next 1, and so on.
    item->m_id = m_nextId++;
}

void TCollection::RemoveItem(TCollectionItem* item) {
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    // An item that is not in the list is tolerated: its back-pointer is still cleared.
    if (found != m_items.end()) m_items.erase(found);
    item->m_collection = nullptr;
    if (m_updateCount == 0) Update(nullptr);
}

} // namespace kelvory::winlib
