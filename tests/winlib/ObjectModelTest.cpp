// ObjectModelTest.cpp — TObject, metaclasses, TPersistent, TComponent, registries.
#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Component.h"
#include "winlib/LiveObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelvory::winlib;

namespace {

// A component that records what it hears and keeps one reference to another component.
class TProbe : public TComponent {
    // Each class here pairs WINLIB_OBJECT with a WINLIB_DEFINE_CLASS line that names its parent.
    // ClassParent reads that parent back in the tests below.
    WINLIB_OBJECT
public:
    explicit TProbe(TComponent* owner) : TComponent(owner) {}
    void Notification(TComponent* component, TOperation operation) override {
        // The base runs first. Then the log gets "+" or "-" and the component's name, which is
        // still empty when a component is inserted before SetName.
        TComponent::Notification(component, operation);
        heard.push_back((operation == TOperation::opInsert ? "+" : "-") + component->GetName());
        // Dropping the reference on removal keeps buddy from pointing at a freed component;
        // FreeNotificationAcrossOwners checks this.
        if (operation == TOperation::opRemove && component == buddy) buddy = nullptr;
    }
    std::string GetCaption() const { return caption; }
    void SetCaption(const std::string& value) { caption = value; }

    std::vector<std::string> heard;
    TComponent* buddy = nullptr;
    std::string caption;

protected:
    // The caption follows the name while the two are equal.
    void NameChanged(const std::string& oldName, const std::string& newName) override {
        // While csLoading is set the caption is left alone, as CaptionFollowsNameWhileEqual
        // checks.
        if (!HasState(csLoading) && caption == oldName) caption = newName;
    }
};
// The last argument adds members such as constructors (see TSquare); nullptr adds none.
WINLIB_DEFINE_CLASS(TProbe, TComponent, nullptr)

class TShapeBase : public TPersistent {
    WINLIB_OBJECT
public:
    // The pure virtual alone makes TShapeBase abstract, without the abstract macro.
    virtual int Sides() const = 0;
};
WINLIB_DEFINE_CLASS(TShapeBase, TPersistent, nullptr)

class TSquare : public TShapeBase {
    WINLIB_OBJECT
public:
    TSquare() = default;
    TSquare(int sideLength, const std::string& text) : side(sideLength), label(text) {}
    int Sides() const override { return 4; }
    // From another TSquare only side is copied, and label stays as it was. Any other source,
    // including nullptr, goes to the base, which throws EConvertError, as
    // AssignBetweenUnrelatedClassesFails shows.
    void Assign(const TPersistent* source) override {
        if (const auto* other = source ? source->As<TSquare>() : nullptr) {
            side = other->side;
            return;
        }
        TShapeBase::Assign(source);
    }
    int side = 1;
    std::string label;
};
// Registering the (int, const std::string&) constructor is what lets CreateWith build a TSquare
// from those arguments.
WINLIB_DEFINE_CLASS(TSquare, TShapeBase, [](TClassMembers& m) { m.AddConstructor<TSquare, int, const std::string&>(); })

class TMarker : public TPersistent {
    WINLIB_OBJECT
};
// TMarker has no pure virtual; it is abstract only because of this macro.
WINLIB_DEFINE_ABSTRACT_CLASS(TMarker, TPersistent, nullptr)

struct Root {
    // Components made by Add are owned by this owner and are freed with it when the Root goes out
    // of scope.
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TProbe* Add(const std::string& name) {
        auto* p = new TProbe(owner.get());
        // The name is set after construction. By then the component is already in the owner's
        // list, so a clash is checked there.
        p->SetName(name);
        return p;
    }
};

} // namespace

TEST(ObjectModel, ClassNamesAndInheritance) {
    TSquare square;
    EXPECT_EQ(square.ClassName(), "TSquare");
    EXPECT_EQ(&square.ClassType(), &TSquare::StaticClass());
    EXPECT_EQ(TSquare::StaticClass().ClassParent(), &TShapeBase::StaticClass());
    EXPECT_EQ(TComponent::StaticClass().ClassParent(), &TPersistent::StaticClass());
    EXPECT_EQ(TPersistent::StaticClass().ClassParent(), &TObject::StaticClass());
    EXPECT_EQ(TObject::StaticClass().ClassParent(), nullptr);
    EXPECT_TRUE(square.InheritsFrom(TObject::StaticClass()));
    EXPECT_TRUE(square.Is<TPersistent>());
    EXPECT_FALSE(square.Is<TComponent>());
    EXPECT_EQ(square.As<TComponent>(), nullptr);
    EXPECT_TRUE(TProbe::StaticClass().IsComponentClass());
    EXPECT_FALSE(TSquare::StaticClass().IsComponentClass());
}

TEST(ObjectModel, FactoriesBuildCompleteObjects) {
    Root root;
    // Create uses the default constructor, and the caller owns the result.
    std::unique_ptr<TObject> plain(TSquare::StaticClass().Create());
    EXPECT_EQ(plain->ClassName(), "TSquare");

    // A component class's default construction has no owner.
    std::unique_ptr<TObject> loose(TProbe::StaticClass().Create());
    EXPECT_EQ(static_cast<TComponent*>(loose.get())->GetOwner(), nullptr);

    // CreateComponent hands the owner to the constructor, so the new component is already in the
    // owner's list.
    TComponent* owned = TProbe::StaticClass().CreateComponent(root.owner.get());
    EXPECT_EQ(owned->ClassName(), "TProbe");
    EXPECT_EQ(owned->GetOwner(), root.owner.get());
    EXPECT_EQ(root.owner->GetComponentCount(), 1);

    std::unique_ptr<TObject> made(TSquare::StaticClass().CreateWith<int, const std::string&>(7, std::string("x")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<TSquare*>(made.get())->side, 7);
    EXPECT_EQ(static_cast<TSquare*>(made.get())->label, "x");
    EXPECT_TRUE((TSquare::StaticClass().HasConstructor<int, const std::string&>()));
    // CreateWith finds a constructor only by the exact registered signature. Any other signature
    // gives nullptr instead of throwing.
    EXPECT_EQ(TSquare::StaticClass().CreateWith<int>(3), nullptr); // no such constructor
}

TEST(ObjectModel, AbstractClassesRefuseConstruction) {
    struct Case {
        const TClass* cls;
        std::string message;
    };
    const Case cases[] = {
        {&TShapeBase::StaticClass(), "Cannot create an instance of abstract class TShapeBase"},
        {&TMarker::StaticClass(), "Cannot create an instance of abstract class TMarker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls->ClassName());
        EXPECT_TRUE(c.cls->IsAbstract());
        EXPECT_FALSE(c.cls->CanCreate());
        try {
            // An abstract class throws EAbstractError naming itself rather than returning nullptr,
            // so reaching FAIL means the check broke.
            std::unique_ptr<TObject> o(c.cls->Create());
            FAIL() << "created an abstract class";
        } catch (const EAbstractError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // CreateComponent needs a component class; TSquare is not one, so it throws EInvalidOperation.
    EXPECT_THROW(TSquare::StaticClass().CreateComponent(nullptr), EInvalidOperation);
}

TEST(ObjectModel, AssignBetweenUnrelatedClassesFails) {
    TSquare a, b;
    a.side = 5;
    b.Assign(&a);
    EXPECT_EQ(b.side, 5);
    TComponent component(nullptr);
    struct Case {
        TPersistent* dest;
        const TPersistent* source;
        std::string message;
    };
    // The message names the source class first, then the destination class. A null source is named
    // "nil".
    const Case cases[] = {
        {&b, &component, "Cannot assign a TComponent to a TSquare"},
        {&component, &a, "Cannot assign a TSquare to a TComponent"},
        {&component, nullptr, "Cannot assign a nil to a TComponent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.dest->Assign(c.source);
            FAIL() << "assigned";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ObjectModel, NamesAreValidatedIdentifiers) {
    struct Case {
        std::string name;
        bool valid;
    };
    // An empty name is allowed. Only ASCII letters, digits and underscores pass, with no leading
    // digit, so "Knöpf" fails on its non-ASCII letter.
    const Case cases[] = {
        {"Button1", true},   {"_x", true},     {"a_1_B", true},     {"", true},          {"1Button", false},
        {"Button 1", false}, {"Knöpf", false}, {"Button-1", false}, {"Button.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TComponent component(nullptr);
        if (c.valid) {
            EXPECT_NO_THROW(component.SetName(c.name));
            EXPECT_EQ(component.GetName(), c.name);
        } else {
            try {
                component.SetName(c.name);
                FAIL() << "accepted";
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message(), "'" + c.name + "' is not a valid component name");
            }
            // A refused name leaves the old one, which here is empty.
            EXPECT_EQ(component.GetName(), "");
        }
    }
}

TEST(ObjectModel, NamesAreUniqueAmongOwnerIgnoringCase) {
    Root root;
    TProbe* a = root.Add("Button1");
    TProbe* b = root.Add("Button2");
    try {
        // The clash is found ignoring case, and the message shows the name as it was asked for.
        b->SetName("BUTTON1");
        FAIL() << "duplicate accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named BUTTON1 already exists");
    }
    EXPECT_EQ(b->GetName(), "Button2");
    a->SetName("button1"); // a case change of one's own name is no clash
    // FindComponent ignores case too.
    EXPECT_EQ(root.owner->FindComponent("BUTTON1"), a);
    EXPECT_EQ(root.owner->FindComponent("Button2"), b);
    EXPECT_EQ(root.owner->FindComponent("Button3"), nullptr);
    // An empty name finds nothing.
    EXPECT_EQ(root.owner->FindComponent(""), nullptr);
    // Unnamed components never clash, and the old name is free after a rename.
    root.Add("");
    root.Add("");
    b->SetName("Other");
    EXPECT_EQ(root.owner->FindComponent("Button2"), nullptr);
    EXPECT_NO_THROW(root.Add("Button2"));
    // Components without an owner may share names.
    TComponent x(nullptr), y(nullptr);
    x.SetName("Same");
    EXPECT_NO_THROW(y.SetName("Same"));
}

TEST(ObjectModel, CaptionFollowsNameWhileEqual) {
    Root root;
    TProbe* p = root.Add("Label1");
    p->caption = "Label1";
    p->SetName("Label2");
    EXPECT_EQ(p->caption, "Label2");
    p->caption = "Hello";
    p->SetName("Label3");
    EXPECT_EQ(p->caption, "Hello");
    p->caption = "Label3";
    p->SetState(csLoading);
    p->SetName("Label4");
    EXPECT_EQ(p->caption, "Label3");
}

TEST(ObjectModel, OwnerListOrderIndexAndFree) {
    Root root;
    TProbe* a = root.Add("A");
    TProbe* b = root.Add("B");
    TProbe* c = root.Add("C");
    EXPECT_EQ(root.owner->GetComponentCount(), 3);
    EXPECT_EQ(root.owner->GetComponent(1), b);
    EXPECT_EQ(c->GetComponentIndex(), 2);
    // Moving a component to index 0 shifts the others back but keeps their order.
    c->SetComponentIndex(0);
    EXPECT_EQ(root.owner->Components(), (std::vector<TComponent*>{c, a, b}));
    a->SetComponentIndex(99); // clamped to the end
    EXPECT_EQ(root.owner->Components(), (std::vector<TComponent*>{c, b, a}));
    b->SetComponentIndex(-5); // clamped to the front
    EXPECT_EQ(root.owner->Components(), (std::vector<TComponent*>{b, c, a}));
    // Index 3 is one past the end, so it throws like -1 does.
    EXPECT_THROW(root.owner->GetComponent(3), EListError);
    EXPECT_THROW(root.owner->GetComponent(-1), EListError);

    // Free takes c out of its owner's list, so neither the list nor FindComponent sees it
    // afterwards.
    c->Free();
    EXPECT_EQ(root.owner->Components(), (std::vector<TComponent*>{b, a}));
    EXPECT_EQ(root.owner->FindComponent("C"), nullptr);
    TComponent loose(nullptr);
    // A component without an owner reports index -1.
    EXPECT_EQ(loose.GetComponentIndex(), -1);

    // Moving a component to another owner takes it out of the first.
    TComponent other(nullptr);
    // InsertComponent takes a out of root's owner first, so a is in only one list.
    other.InsertComponent(a);
    EXPECT_EQ(a->GetOwner(), &other);
    EXPECT_EQ(root.owner->GetComponentCount(), 1);
    other.RemoveComponent(a);
    EXPECT_EQ(a->GetOwner(), nullptr);
    // Without an owner nothing frees a, so the test deletes it itself.
    delete a;

    // No ownership cycles: a component cannot take in its own owner.
    TProbe* child = new TProbe(b);
    try {
        // child is owned by b, which is owned by root.owner, so taking root.owner into child would
        // close a loop. The message names the class of the inserted component.
        child->InsertComponent(root.owner.get());
        FAIL() << "cycle accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "Cannot insert TComponent into a component it owns");
    }
    // b is child's own owner, so this too is a cycle. The refused inserts leave both owners as
    // they were.
    EXPECT_THROW(child->InsertComponent(b), EComponentError);
    EXPECT_EQ(child->GetOwner(), b);
    EXPECT_EQ(b->GetOwner(), root.owner.get());
}

TEST(ObjectModel, RefusedInsertLeavesTheComponentWithItsOwner) {
    Root first, second;
    TProbe* moving = first.Add("Same");
    TProbe* staying = second.Add("Same");
    try {
        // The name is checked against the new owner before anything moves, so the refusal leaves
        // moving with its first owner.
        second.owner->InsertComponent(moving);
        FAIL() << "name clash accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named Same already exists");
    }
    EXPECT_EQ(moving->GetOwner(), first.owner.get());
    EXPECT_EQ(first.owner->FindComponent("Same"), moving);
    EXPECT_EQ(second.owner->FindComponent("Same"), staying);
    EXPECT_EQ(second.owner->GetComponentCount(), 1);

    // Inserting a component into its own owner again moves it to the end of the list.
    TProbe* last = first.Add("Last");
    // Inserting into the same owner takes the component out and appends it again.
    first.owner->InsertComponent(moving);
    EXPECT_EQ(first.owner->Components(), (std::vector<TComponent*>{last, moving}));
    EXPECT_EQ(first.owner->FindComponent("Same"), moving);
}

TEST(ObjectModel, OwnerFreesOwnedComponentsRecursively) {
    // Counting from a starting value keeps objects left by other tests out of the sums.
    const size_t before = TLiveObjects::Count();
    auto* owner = new TComponent(nullptr);
    auto* child = new TProbe(owner);
    auto* grandChild = new TProbe(child);
    // The instance id lets IsAlive tell this object apart from a later one at the same address.
    const uint64_t id = grandChild->InstanceId();
    EXPECT_EQ(TLiveObjects::Count(), before + 3);
    EXPECT_TRUE(TLiveObjects::IsAlive(grandChild, id));
    // Freeing the owner frees child and grandchild too, so all three leave the live count.
    owner->Free();
    EXPECT_EQ(TLiveObjects::Count(), before);
    EXPECT_FALSE(TLiveObjects::IsAlive(grandChild, id));
    EXPECT_EQ(TLiveObjects::Find(id), nullptr);

    Root root;
    root.Add("A");
    root.Add("B");
    // DestroyComponents frees the owned components but keeps the owner, and leaves no csDestroying
    // on it.
    root.owner->DestroyComponents();
    EXPECT_EQ(root.owner->GetComponentCount(), 0);
    EXPECT_FALSE(root.owner->HasState(csDestroying));
}

namespace {
// Records whether csDestroying was set when its destructor began.
class TDestroyWatch : public TComponent {
    WINLIB_OBJECT
public:
    explicit TDestroyWatch(TComponent* owner, std::vector<bool>& log) : TComponent(owner), m_log(log) {}
    ~TDestroyWatch() override { m_log.push_back(HasState(csDestroying)); }

private:
    std::vector<bool>& m_log;
};
WINLIB_DEFINE_CLASS(TDestroyWatch, TComponent, nullptr)
} // namespace

TEST(ObjectModel, DestroyingIsSetBeforeDestructorsRun) {
    std::vector<bool> log;
    auto* owner = new TComponent(nullptr);
    // Each watcher dies a different way: alone by Free, by DestroyComponents, or by its owner's
    // Free. All four log entries must be true.
    new TDestroyWatch(owner, log);
    auto* alone = new TDestroyWatch(nullptr, log);
    alone->Free();
    new TDestroyWatch(owner, log);
    owner->DestroyComponents();
    new TDestroyWatch(owner, log);
    owner->Free();
    EXPECT_EQ(log, (std::vector<bool>{true, true, true, true}));
}

TEST(ObjectModel, SiblingsHearInsertAndRemove) {
    Root root;
    TProbe* watcher = root.Add("Watcher");
    TProbe* other = root.Add("Other");
    // buddy is set directly with no link, because the two share an owner and the owner's news
    // reaches the watcher.
    watcher->buddy = other;
    // Only Other's insertion reaches the watcher's override (its own ran during its constructor);
    // names are given after insertion.
    EXPECT_EQ(watcher->heard, (std::vector<std::string>{"+"}));
    watcher->heard.clear();
    // Other's removal reaches the watcher under its name and clears buddy.
    other->Free();
    EXPECT_EQ(watcher->buddy, nullptr);
    EXPECT_EQ(watcher->heard, (std::vector<std::string>{"-Other"}));
}

namespace {
// Writes what it hears to a log it shares with others: "<own name>:<+ or -><component's name>".
class TNewsProbe : public TComponent {
    WINLIB_OBJECT
public:
    TNewsProbe(TComponent* owner, std::vector<std::string>& log, TNotices notices) : TComponent(owner), m_log(log) {
        // TNotices sets whether the probe hears all of its owner's news or only what it asked
        // about.
        SetNotices(notices);
    }
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        m_log.push_back(GetName() + ":" + (operation == TOperation::opInsert ? "+" : "-") + component->GetName());
    }

private:
    std::vector<std::string>& m_log;
};
} // namespace
WINLIB_DEFINE_CLASS(TNewsProbe, TComponent, nullptr)

// An owner's news goes to its components that hear it, last in the list first; one that only
// hears what it asked about hears nothing until it asks, or until a component of its own hears
// (the news passes through it).
TEST(ObjectModel, NewsReachesThoseThatHearItInListOrder) {
    using Log = std::vector<std::string>;
    Log log;
    TComponent owner(nullptr);
    const auto add = [&](TComponent* to, const std::string& name, TNotices notices) {
        auto* probe = new TNewsProbe(to, log, notices);
        probe->SetName(name);
        return probe;
    };
    TNewsProbe* a = add(&owner, "A", TNotices::All);
    TNewsProbe* quiet = add(&owner, "Q", TNotices::Asked);
    TNewsProbe* b = add(&owner, "B", TNotices::All);
    TNewsProbe* c = add(&owner, "C", TNotices::All);
    log.clear();
    b->Free();
    // B's removal goes to C and then A, last in the list first. Q hears nothing, and B logs
    // nothing of its own removal.
    EXPECT_EQ(log, (Log{"C:-B", "A:-B"}));

    c->SetComponentIndex(0); // C, A, Q
    log.clear();
    // The list is C, A, Q, D, and the news runs from the end. D logs neither its insertion nor its
    // removal, and Q is skipped, leaving A, then C.
    add(&owner, "D", TNotices::All)->Free();
    EXPECT_EQ(log, (Log{"A:+", "C:+", "A:-D", "C:-D"})); // named only after it was inserted

    a->FreeNotification(quiet); // a sibling: no link, but Q hears its owner's news from now on
    log.clear();
    add(&owner, "E", TNotices::All)->Free();
    // Q is last in the list, so it now hears first.
    EXPECT_EQ(log, (Log{"Q:+", "A:+", "C:+", "Q:-E", "A:-E", "C:-E"}));

    TNewsProbe* middle = add(&owner, "M", TNotices::Asked);
    TNewsProbe* inner = add(middle, "I", TNotices::All);
    log.clear();
    // The news reaches M last in the list. It goes first to I, M's own component, then M logs it,
    // then the rest follow from the end.
    add(&owner, "F", TNotices::All)->Free();
    // M passes the news on, and so hears it too.
    EXPECT_EQ(log, (Log{"I:+", "M:+", "Q:+", "A:+", "C:+", "I:-F", "M:-F", "Q:-F", "A:-F", "C:-F"}));
    log.clear();
    inner->Free(); // its owner hears it, whatever it hears of others
    EXPECT_EQ(log, (Log{"M:-I"}));
    log.clear();
    add(&owner, "G", TNotices::All)->Free();
    EXPECT_EQ(log, (Log{"Q:+", "A:+", "C:+", "Q:-G", "A:-G", "C:-G"}));
}

TEST(ObjectModel, FreeNotificationAcrossOwners) {
    Root first, second;
    TProbe* watcher = first.Add("Watcher");
    TProbe* target = second.Add("Target");
    watcher->buddy = target;
    // FreeNotification links components with different owners, and the target then carries
    // csFreeNotification.
    target->FreeNotification(watcher);
    EXPECT_TRUE(target->HasState(csFreeNotification));
    target->Free();
    EXPECT_EQ(watcher->buddy, nullptr);

    // Freeing the watcher first removes the link, so the target's later free is safe.
    TProbe* target2 = second.Add("Target2");
    TProbe* watcher2 = first.Add("Watcher2");
    target2->FreeNotification(watcher2);
    watcher2->Free();
    target2->Free();
    // Both targets are gone from second's list.
    EXPECT_EQ(second.owner->GetComponentCount(), 0);
}

TEST(ObjectModel, ComponentStateBits) {
    // The low byte is what scripts see: csLoading 1 .. csFixups 128.
    const std::pair<TComponentStateFlag, int> order[] = {
        {csLoading, 1},    {csReading, 2},   {csWriting, 4},   {csDestroying, 8},
        {csDesigning, 16}, {csAncestor, 32}, {csUpdating, 64}, {csFixups, 128},
    };
    // Each flag's value is checked against its bit.
    for (const auto& [flag, value] : order) EXPECT_EQ(static_cast<int>(flag), value);

    Root root;
    TProbe* p = root.Add("P");
    EXPECT_EQ(p->GetComponentState() & csDesigning, 0);
    // SetDesigning reaches the components the owner already has.
    root.owner->SetDesigning(true);
    EXPECT_TRUE(p->HasState(csDesigning));
    TProbe* later = root.Add("Later"); // inserted into a designing owner
    EXPECT_TRUE(later->HasState(csDesigning));
    // Clearing it clears it on the owned components as well, including the one inserted later.
    root.owner->SetDesigning(false);
    EXPECT_FALSE(later->HasState(csDesigning));
    p->SetState(csLoading);
    // Loaded clears csLoading.
    p->Loaded();
    EXPECT_FALSE(p->HasState(csLoading));
    p->SetTag(-7);
    EXPECT_EQ(p->GetTag(), -7);
    // DesignInfo comes back unchanged.
    p->SetDesignInfo(0x00100020);
    EXPECT_EQ(p->GetDesignInfo(), 0x00100020);
}

TEST(ObjectModel, LiveObjectCheckTexts) {
    auto* probe = new TProbe(nullptr);
    const uint64_t id = probe->InstanceId();
    // Check gives nullopt when the object is alive, is of the class and, when an id is given, has
    // that id. Otherwise it gives a message.
    EXPECT_EQ(TLiveObjects::Check(probe, TComponent::StaticClass(), id), std::nullopt);
    // A wrong class is reported by both class names. The check goes by inheritance, since TProbe
    // passes as a TComponent.
    EXPECT_EQ(TLiveObjects::Check(probe, TSquare::StaticClass()), "Object of class TProbe is not a TSquare");
    EXPECT_EQ(TLiveObjects::Check(nullptr, TComponent::StaticClass()), "Object is nil");
    probe->Free();
    // With the id supplied, a freed pointer is reported as freed.
    EXPECT_EQ(TLiveObjects::Check(probe, TComponent::StaticClass(), id), "Object has already been freed");
    // A new object at the same address is not the freed one.
    auto* again = new TProbe(nullptr);
    EXPECT_FALSE(TLiveObjects::IsAlive(again, id));
    // Every instance gets a new id, even at a reused address.
    EXPECT_NE(again->InstanceId(), id);
    again->Free();
}

TEST(ClassRegistry, FindsClassesByNameIgnoringCase) {
    TClassRegistry registry;
    registry.Register(TProbe::StaticClass());
    // Registering the same class twice keeps one entry, as the count of 2 shows.
    registry.Register(TProbe::StaticClass());
    registry.Register(TSquare::StaticClass());
    EXPECT_EQ(registry.Find("tprobe"), &TProbe::StaticClass());
    EXPECT_EQ(registry.Find("TSQUARE"), &TSquare::StaticClass());
    // Lookups ignore case. Find returns nullptr for an unknown name, while Get throws
    // EClassNotFound.
    EXPECT_EQ(registry.Find("TNothing"), nullptr);
    EXPECT_EQ(registry.Classes().size(), 2u);
    try {
        registry.Get("TNothing");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNothing not found");
    }
    // Unregister removes the class by its metaclass, and Find no longer sees it.
    registry.Unregister(TProbe::StaticClass());
    EXPECT_EQ(registry.Find("TProbe"), nullptr);
}
