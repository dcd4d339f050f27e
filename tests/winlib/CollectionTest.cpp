// CollectionTest.cpp — TCollection, TCollectionItem, TOwnedCollection.
#include "winlib/Collection.h"
#include "winlib/ClassDefinition.h"
#include "winlib/Component.h"

#include "winlib/Property.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelvory::winlib;

namespace {

// Assign copies text only from another TNamedItem and passes any other source to
// TCollectionItem::Assign. AssignCopiesItems shows that path throwing EConvertError for a plain
// item.
class TNamedItem : public TCollectionItem {
    WINLIB_OBJECT
public:
    TNamedItem() = default;
    explicit TNamedItem(TCollection* collection) : TCollectionItem(collection) {}
    void Assign(const TPersistent* source) override {
        if (const auto* other = source ? source->As<TNamedItem>() : nullptr) {
            text = other->text;
            return;
        }
        TCollectionItem::Assign(source);
    }
    std::string text;
};
// Registered under TCollectionItem with no published members.
WINLIB_DEFINE_CLASS(TNamedItem, TCollectionItem, nullptr)

// Counts the change notices a collection gets.
class TCountingCollection : public TCollection {
    WINLIB_OBJECT
public:
    TCountingCollection() : TCollection(TNamedItem::StaticClass()) {}
    int updates = 0;

protected:
    // Counts each change notice instead of running the base behaviour, so tests can see how many
    // notices fire.
    void Update(TCollectionItem*) override { ++updates; }
};
WINLIB_DEFINE_CLASS(TCountingCollection, TCollection, nullptr)

// A component that holds a collection in a published property.
class THolder : public TComponent {
    WINLIB_OBJECT
public:
    // rows is built with this holder as its owner, which is what gives it the name path
    // "Grid1.Rows".
    explicit THolder(TComponent* owner) : TComponent(owner), rows(this, TNamedItem::StaticClass()) {}
    // Hands back a non-const pointer from a const method so the getter fits the published
    // property.
    TOwnedCollection* GetRows() const { return const_cast<TOwnedCollection*>(&rows); }
    // Copies the items into the existing member collection rather than replacing it.
    void SetRows(TOwnedCollection* value) { rows.Assign(value); }
    TOwnedCollection rows;
};
// The published name "Rows" is the middle part of the name paths checked in NamePaths.
WINLIB_DEFINE_CLASS(THolder, TComponent,
                    [](TClassMembers& m) { m.Add(Prop("Rows", &THolder::GetRows, &THolder::SetRows)); })

std::vector<int> IdsOf(const TCollection& c) {
    std::vector<int> ids;
    // The IDs come out in index order, so each check also tests the order of the items.
    for (const TCollectionItem* item : c.Items()) ids.push_back(item->GetID());
    return ids;
}

// Builds a fresh two-item collection for each action and reports the EListError message with the
// count afterwards. This shows that a failed call leaves the count at 2.
std::string ErrorOf(void (*action)(TCollection&)) {
    TCollection c(TNamedItem::StaticClass());
    c.Add();
    c.Add();
    try {
        action(c);
    } catch (const EListError& e) {
        return std::string(e.what()) + " count=" + std::to_string(c.GetCount());
    }
    return "no error";
}

} // namespace

TEST(Collection, PlainConstructionIsComplete) {
    // Made through the class reference with no arguments, as a script's Create does.
    std::unique_ptr<TObject> plain(TCollection::StaticClass().Create());
    auto* collection = static_cast<TCollection*>(plain.get());
    EXPECT_EQ(&collection->ItemClass(), &TCollectionItem::StaticClass());
    TCollectionItem* item = collection->Add();
    EXPECT_EQ(item->GetCollection(), collection);
    EXPECT_EQ(item->ClassName(), "TCollectionItem");

    std::unique_ptr<TObject> owned(TOwnedCollection::StaticClass().Create());
    EXPECT_EQ(static_cast<TOwnedCollection*>(owned.get())->GetOwner(), nullptr);
    EXPECT_NE(static_cast<TOwnedCollection*>(owned.get())->Add(), nullptr);

    std::unique_ptr<TObject> loose(TCollectionItem::StaticClass().Create());
    EXPECT_EQ(static_cast<TCollectionItem*>(loose.get())->GetCollection(), nullptr);
    EXPECT_EQ(static_cast<TCollectionItem*>(loose.get())->GetIndex(), -1);
}

TEST(Collection, ConstructorsThroughTheClassReference) {
    // CreateWith picks the registered constructor whose argument types match the template list.
    std::unique_ptr<TObject> made(TCollection::StaticClass().CreateWith<const TClass&>(TNamedItem::StaticClass()));
    auto* collection = static_cast<TCollection*>(made.get());
    EXPECT_EQ(collection->Add()->ClassName(), "TNamedItem");
    // The item class's own constructor serves through its class reference.
    TCollectionItem* item = TNamedItem::StaticClass().CreateCollectionItem(collection);
    EXPECT_EQ(item->GetCollection(), collection);
    EXPECT_EQ(collection->GetCount(), 2);

    TComponent holder(nullptr);
    std::unique_ptr<TObject> owned(
        TOwnedCollection::StaticClass().CreateWith<TPersistent*, const TClass&>(&holder, TNamedItem::StaticClass()));
    EXPECT_EQ(static_cast<TOwnedCollection*>(owned.get())->GetOwner(), &holder);

    try {
        // A class that is not a collection item is refused: the constructor throws EConvertError
        // and CreateCollectionItem throws EInvalidOperation.
        TCollection wrong(TComponent::StaticClass());
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "TComponent is not a collection item class");
    }
    EXPECT_THROW(TComponent::StaticClass().CreateCollectionItem(collection), EInvalidOperation);
}

TEST(Collection, IdsIndexesAndLookup) {
    TCollection c(TNamedItem::StaticClass());
    c.Add();
    c.Add();
    c.Add();
    EXPECT_EQ(IdsOf(c), (std::vector<int>{0, 1, 2}));
    c.Delete(1);
    c.Add();
    // After ID 1 is deleted, the next Add gets ID 3 from the running counter, which then stands at
    // 4.
    EXPECT_EQ(IdsOf(c), (std::vector<int>{0, 2, 3})); // IDs are never reused
    EXPECT_EQ(c.NextID(), 4);
    EXPECT_EQ(c.FindItemID(2), c.GetItem(1));
    EXPECT_EQ(c.FindItemID(1), nullptr);
    // Moving the item at index 2 to the front shifts the others up: IDs 0, 2, 3 become 3, 0, 2.
    c.GetItem(2)->SetIndex(0);
    EXPECT_EQ(IdsOf(c), (std::vector<int>{3, 0, 2}));
    EXPECT_EQ(c.GetItem(1)->GetIndex(), 1);
    // The inserted item takes the next ID, 4, at the position it was given.
    TCollectionItem* inserted = c.Insert(1);
    EXPECT_EQ(inserted->GetIndex(), 1);
    EXPECT_EQ(IdsOf(c), (std::vector<int>{3, 4, 0, 2}));
    // Insert accepts indexes 0 to Count, so 4 appends to a collection of 4, while "insert 3" on 2
    // items fails.
    EXPECT_EQ(c.Insert(4)->GetIndex(), 4); // at the end
    delete c.GetItem(0); // an item freed directly leaves its collection
    EXPECT_EQ(IdsOf(c), (std::vector<int>{4, 0, 2, 5}));
    c.Clear();
    EXPECT_EQ(c.GetCount(), 0);
}

TEST(Collection, OutOfRangeIndexesChangeNothing) {
    struct Case {
        const char* name;
        void (*action)(TCollection&);
        std::string result;
    };
    // Each failing index throws EListError naming the index, and the count stays 2. Insert allows
    // indexes up to Count, so 3 is out of range for 2 items.
    const Case cases[] = {
        {"item 2", [](TCollection& c) { c.GetItem(2); }, "List index out of bounds (2) count=2"},
        {"item -1", [](TCollection& c) { c.GetItem(-1); }, "List index out of bounds (-1) count=2"},
        {"delete 5", [](TCollection& c) { c.Delete(5); }, "List index out of bounds (5) count=2"},
        {"insert 3", [](TCollection& c) { c.Insert(3); }, "List index out of bounds (3) count=2"},
        {"insert -1", [](TCollection& c) { c.Insert(-1); }, "List index out of bounds (-1) count=2"},
        {"move to 2", [](TCollection& c) { c.GetItem(0)->SetIndex(2); }, "List index out of bounds (2) count=2"},
        {"set item 9", [](TCollection& c) { c.SetItem(9, nullptr); }, "List index out of bounds (9) count=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf(c.action), c.result);
    }
}

TEST(Collection, ItemsMoveBetweenCollections) {
    TCollection a(TNamedItem::StaticClass()), b(TNamedItem::StaticClass());
    a.Add();
    TCollectionItem* moving = a.Add();
    b.Add();
    // Moving an item takes it out of a and appends it to b with a new ID from b. b already used 0,
    // so the item gets 1.
    moving->SetCollection(&b);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_EQ(moving->GetIndex(), 1);
    EXPECT_EQ(moving->GetID(), 1); // a new ID in the new collection
    // With no collection the item belongs to nothing, so the test has to delete it.
    moving->SetCollection(nullptr);
    EXPECT_EQ(b.GetCount(), 1);
    delete moving;
}

TEST(Collection, AssignCopiesItems) {
    TCollection source(TNamedItem::StaticClass()), target(TNamedItem::StaticClass());
    static_cast<TNamedItem*>(source.Add())->text = "a";
    static_cast<TNamedItem*>(source.Add())->text = "b";
    target.Add();
    target.Add();
    target.Add();
    // Assign makes the target match the source, so its 3 items become copies of the 2 source
    // items.
    target.Assign(&source);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(static_cast<TNamedItem*>(target.GetItem(1))->text, "b");
    // Items[i] := x assigns.
    target.SetItem(0, source.GetItem(1));
    EXPECT_EQ(static_cast<TNamedItem*>(target.GetItem(0))->text, "b");

    TComponent component(nullptr);
    EXPECT_THROW(target.Assign(&component), EConvertError);
    TCollection plain;
    plain.Add();
    EXPECT_THROW(target.Assign(&plain), EConvertError); // TCollectionItem cannot assign to TNamedItem
}

TEST(Collection, UpdatesAreBatched) {
    TCountingCollection c;
    c.Add();
    // Add sends at least one notice. Between BeginUpdate and EndUpdate no notices reach Update,
    // and the closing EndUpdate sends one.
    EXPECT_GE(c.updates, 1);
    c.updates = 0;
    c.BeginUpdate();
    c.Add();
    c.Add();
    c.Delete(0);
    EXPECT_EQ(c.updates, 0);
    c.EndUpdate();
    EXPECT_EQ(c.updates, 1);
    c.updates = 0;
    // SetDisplayName still sends a notice, yet the display name stays the class name.
    c.GetItem(0)->SetDisplayName("ignored");
    EXPECT_EQ(c.updates, 1);
    EXPECT_EQ(c.GetItem(0)->GetDisplayName(), "TNamedItem");
    c.EndUpdate(); // an unbalanced EndUpdate is harmless
    // The extra EndUpdate leaves the counter at 0 rather than below it.
    EXPECT_EQ(c.UpdateCount(), 0);
}

TEST(Collection, NamePaths) {
    THolder holder(nullptr);
    holder.SetName("Grid1");
    holder.rows.Add();
    TCollectionItem* second = holder.rows.Add();
    // An owned collection's path is the owner's name plus the property name, and an item adds its
    // index in brackets. A collection with no owner falls back to its class name.
    EXPECT_EQ(holder.rows.GetNamePath(), "Grid1.Rows");
    EXPECT_EQ(second->GetNamePath(), "Grid1.Rows[1]");
    TCollection loose(TNamedItem::StaticClass());
    EXPECT_EQ(loose.Add()->GetNamePath(), "TCollection[0]");
}
