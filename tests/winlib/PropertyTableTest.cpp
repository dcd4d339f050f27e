// PropertyTableTest.cpp — published property tables and events.
#include "winlib/ClassDefinition.h"
#include "winlib/Component.h"
#include "winlib/Event.h"
#include "winlib/LiveObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A namespace of its own: its TAlignment and AlignmentType stand in for the window library's, and a
// test program's files may be compiled together as one.
namespace property_table_test {

using namespace kelvory::winlib;

namespace {

// Declares TGadget and TBigGadget with published property tables and checks what the class
// metadata reports. That covers property order, kinds and type names, typed getting and setting
// with conversion and refusal, stored flags and defaults, case-blind lookup, and the events those
// tables expose. AlignmentType and ShadeType are the custom type infos the tables refer to.
// TFakeScriptMethod and TSelfRemovingScriptMethod act as script handlers, so the event tests can
// watch arguments, results and the lifetime of the executor and the routine. The last test checks
// the ordinal ranges of built-in, enumeration and set types.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
// The function-local static is built on the first call and the same reference is returned
// afterwards. The names are listed in enum order, so each name's index equals its enumerator's
// value.
const TTypeInfo& AlignmentType() {
    static const TTypeInfo type = TTypeInfo::Enumeration("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    return type;
}
// An integer type with named constants. 0xFF reads as shRed and 0 as shBlack, which IdentOf and
// IdentValue map in both directions.
const TTypeInfo& ShadeType() {
    static const TTypeInfo type = TTypeInfo::Integer("TShade", TOrdType::S32, {{0x0000FF, "shRed"}, {0, "shBlack"}});
    return type;
}

// Holds each member kind the table supports: getter/setter pairs, a getter-only Count, a plain
// field Ratio with a stored check, fields of several widths, an object reference, an event, and
// Clicked as a published method.
class TGadget : public TComponent {
    WINLIB_OBJECT
public:
    explicit TGadget(TComponent* owner) : TComponent(owner) {}
    bool GetActive() const { return active; }
    void SetActive(bool value) { active = value; }
    int32_t GetShade() const { return shade; }
    void SetShade(int32_t value) { shade = value; }
    TAlignment GetAlignment() const { return alignment; }
    void SetAlignment(TAlignment value) { alignment = value; }
    const std::string& GetCaption() const { return caption; }
    void SetCaption(const std::string& value) { caption = value; }
    // There is no setter, so Count is read-only and always reads 3.
    int16_t GetCount() const { return 3; }
    // Ratio is stored only when it differs from 1.5.
    bool IsRatioStored() const { return ratio != 1.5; }
    TGadget* GetBuddy() const { return buddy; }
    void SetBuddy(TGadget* value) { buddy = value; }
    const TNotifyEvent& GetOnClick() const { return onClick; }
    void SetOnClick(const TNotifyEvent& value) { onClick = value; }
    void Clicked(TObject* sender) { clicks.push_back(sender); }

    bool active = false;
    int32_t shade = 0;
    TAlignment alignment = taLeftJustify;
    std::string caption;
    double ratio = 1.5;
    uint8_t small = 0;
    char letter = 'a';
    int64_t big = 0;
    TGadget* buddy = nullptr;
    TNotifyEvent onClick;
    std::vector<TObject*> clicks;
};
// The order of the Add calls is the order in which the own properties follow the inherited Name
// and Tag.
WINLIB_DEFINE_CLASS(TGadget, TComponent, [](TClassMembers& m) {
    // Default(0) records the default value. Shade has no Default call, so its DefaultValue stays
    // empty.
    m.Add(Prop("Active", &TGadget::GetActive, &TGadget::SetActive).Default(0));
    m.Add(Prop("Shade", &TGadget::GetShade, &TGadget::SetShade, ShadeType()));
    m.Add(Prop("Alignment", &TGadget::GetAlignment, &TGadget::SetAlignment, AlignmentType()).Default(taLeftJustify));
    m.Add(Prop("Caption", &TGadget::GetCaption, &TGadget::SetCaption));
    m.Add(Prop("Count", &TGadget::GetCount));
    m.Add(Prop("Ratio", &TGadget::ratio).Stored(&TGadget::IsRatioStored));
    m.Add(Prop("Small", &TGadget::small));
    m.Add(Prop("Letter", &TGadget::letter));
    m.Add(Prop("Big", &TGadget::big));
    m.Add(Prop("Buddy", &TGadget::GetBuddy, &TGadget::SetBuddy));
    m.Add(Prop("OnClick", &TGadget::GetOnClick, &TGadget::SetOnClick));
    m.AddMethod(PublishMethod("Clicked", &TGadget::Clicked));
})

// A descendant that adds a property and redeclares one with another default.
class TBigGadget : public TGadget {
    WINLIB_OBJECT
public:
    // The constructor sets active to true, matching the redeclared default of 1.
    explicit TBigGadget(TComponent* owner) : TGadget(owner) { active = true; }
    int32_t extra = 0;
};
WINLIB_DEFINE_CLASS(TBigGadget, TGadget, [](TClassMembers& m) {
    m.Add(Prop("Extra", &TBigGadget::extra));
    // Active is added again with default 1. The table keeps it at the inherited position instead
    // of appending it.
    m.Add(Prop("Active", &TGadget::GetActive, &TGadget::SetActive).Default(1));
})

std::vector<std::string> NamesOf(const TClass& cls) {
    // Collects the property names in table order, inherited ones first.
    std::vector<std::string> names;
    for (const TPropInfo* p : cls.Properties()) names.push_back(p->Name);
    return names;
}

// A script side stand-in: records calls and sets the var argument.
class TFakeScriptMethod : public TScriptMethod {
public:
    using TScriptMethod::TScriptMethod;
    // Writes 42 into each var argument of type int32_t and sets a bool result to true, so the
    // tests can see values flow back to the caller.
    void Invoke(std::span<const TEventArg> args, const TEventArg& result) override {
        ++calls;
        argCount = args.size();
        for (const TEventArg& a : args)
            if (a.IsVar && *a.Type == typeid(int32_t)) *static_cast<int32_t*>(a.Address) = 42;
        if (result.Type && *result.Type == typeid(bool)) *static_cast<bool*>(result.Address) = true;
    }
    int calls = 0;
    size_t argCount = 0;
};

} // namespace

TEST(PropertyTable, InheritedFirstThenOwnInDeclarationOrder) {
    const std::vector<std::string> gadget = {"Name",  "Tag",   "Active", "Shade", "Alignment", "Caption", "Count",
                                             "Ratio", "Small", "Letter", "Big",   "Buddy",     "OnClick"};
    EXPECT_EQ(NamesOf(TGadget::StaticClass()), gadget);
    std::vector<std::string> big = gadget;
    big.push_back("Extra"); // the redeclared Active keeps its inherited position
    EXPECT_EQ(NamesOf(TBigGadget::StaticClass()), big);
    // Property lookup ignores case.
    const TPropInfo* active = TBigGadget::StaticClass().FindProperty("active");
    ASSERT_NE(active, nullptr);
    // Index 2 is the inherited slot after Name and Tag, while Declaring points at the descendant
    // that redeclared the property.
    EXPECT_EQ(active->Index, 2);
    EXPECT_EQ(active->DefaultValue, 1);
    EXPECT_EQ(active->Declaring, &TBigGadget::StaticClass());
    EXPECT_EQ(TGadget::StaticClass().FindProperty("ACTIVE")->DefaultValue, 0);
    EXPECT_EQ(TBigGadget::StaticClass().FindProperty("tag")->Declaring, &TComponent::StaticClass());
    EXPECT_EQ(TGadget::StaticClass().FindProperty("Extra"), nullptr);
    EXPECT_EQ(TGadget::StaticClass().FindProperty("Nothing"), nullptr);
}

TEST(PropertyTable, KindsFollowTheCppTypes) {
    struct Case {
        const char* name;
        TTypeKind kind;
        const char* typeName;
    };
    // bool maps to the Boolean enumeration, int16_t to SmallInt, uint8_t to Byte, char to Char, a
    // class pointer to its class, and an event to a method type.
    const Case cases[] = {
        {"Active", TTypeKind::Enumeration, "Boolean"},
        {"Shade", TTypeKind::Integer, "TShade"},
        {"Alignment", TTypeKind::Enumeration, "TAlignment"},
        {"Caption", TTypeKind::String, "String"},
        {"Count", TTypeKind::Integer, "SmallInt"},
        {"Ratio", TTypeKind::Float, "Double"},
        {"Small", TTypeKind::Integer, "Byte"},
        {"Letter", TTypeKind::Char, "Char"},
        {"Big", TTypeKind::Int64, "Int64"},
        {"Buddy", TTypeKind::Class, "TGadget"},
        {"OnClick", TTypeKind::Method, "TMethod"},
        {"Tag", TTypeKind::Integer, "Integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPropInfo* p = TGadget::StaticClass().FindProperty(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind(), c.kind);
        EXPECT_EQ(p->Type->Name(), c.typeName);
    }
    EXPECT_EQ(TGadget::StaticClass().FindProperty("Buddy")->Type->ClassRef(), &TGadget::StaticClass());
    EXPECT_EQ(*TGadget::StaticClass().FindProperty("OnClick")->Type->Signature(), typeid(void(TObject*)));
    EXPECT_EQ(ShadeType().IdentOf(0xFF), "shRed");
    // Name lookups on type infos ignore case as well, so SHBLACK and TACENTER match.
    EXPECT_EQ(ShadeType().IdentValue("SHBLACK"), 0);
    EXPECT_EQ(AlignmentType().EnumValue("TACENTER"), 2);
    EXPECT_EQ(AlignmentType().EnumValue("taNowhere"), std::nullopt);
}

TEST(PropertyTable, AccessStoredAndReadOnly) {
    TGadget g(nullptr);
    const TClass& cls = TGadget::StaticClass();
    cls.FindProperty("Caption")->SetValue(g, std::string("Hi"));
    cls.FindProperty("Alignment")->SetValue(g, int64_t{taCenter});
    cls.FindProperty("Letter")->SetValue(g, int64_t{0xE9});
    cls.FindProperty("Ratio")->SetValue(g, int64_t{2}); // an integer fits a float property
    cls.FindProperty("Active")->SetValue(g, int64_t{1});
    EXPECT_EQ(g.caption, "Hi");
    EXPECT_EQ(g.alignment, taCenter);
    EXPECT_EQ(g.letter, '\xE9');
    EXPECT_EQ(std::get<int64_t>(cls.FindProperty("Letter")->GetValue(g)), 0xE9); // chars are unsigned
    EXPECT_EQ(g.ratio, 2.0);
    EXPECT_TRUE(g.active);
    EXPECT_EQ(std::get<int64_t>(cls.FindProperty("Count")->GetValue(g)), 3);

    const TPropInfo* count = cls.FindProperty("Count");
    EXPECT_TRUE(count->IsReadable());
    EXPECT_FALSE(count->IsWritable());
    // Writing the getter-only Count raises EInvalidOperation, while a value of the wrong category
    // raises EConvertError.
    EXPECT_THROW(count->SetValue(g, int64_t{1}), EInvalidOperation);
    EXPECT_THROW(cls.FindProperty("Caption")->SetValue(g, int64_t{1}), EConvertError);

    // An enumeration takes only its named values (0..2 here); anything else keeps the old value.
    for (const int64_t outside : {int64_t{-1}, int64_t{3}, int64_t{255}}) {
        SCOPED_TRACE(outside);
        EXPECT_THROW(cls.FindProperty("Alignment")->SetValue(g, outside), EConvertError);
        EXPECT_EQ(g.alignment, taCenter);
    }

    // Stored: Name never; Ratio by its method.
    EXPECT_FALSE(cls.FindProperty("Name")->IsStored(g));
    g.ratio = 1.5;
    // IsStored for Ratio asks IsRatioStored, so 1.5 is left out and 3 is written.
    EXPECT_FALSE(cls.FindProperty("Ratio")->IsStored(g));
    g.ratio = 3;
    EXPECT_TRUE(cls.FindProperty("Ratio")->IsStored(g));
    EXPECT_EQ(cls.FindProperty("Tag")->DefaultValue, 0);
    EXPECT_EQ(cls.FindProperty("Shade")->DefaultValue, std::nullopt);

    // A huge Extended narrows to infinity, never to undefined behaviour.
    cls.FindProperty("Ratio")->SetValue(g, 1e4000L);
    EXPECT_TRUE(std::isinf(g.ratio));
}

TEST(PropertyTable, ObjectPropertiesRefuseForeignClasses) {
    TGadget g(nullptr), other(nullptr);
    TComponent plain(nullptr);
    const TPropInfo* buddy = TGadget::StaticClass().FindProperty("Buddy");
    buddy->SetValue(g, static_cast<TObject*>(&other));
    EXPECT_EQ(g.buddy, &other);
    // A plain TComponent is not a TGadget, so the object property refuses it with a message naming
    // both classes. A nullptr is accepted and clears the reference.
    try {
        buddy->SetValue(g, static_cast<TObject*>(&plain));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TGadget");
    }
    buddy->SetValue(g, static_cast<TObject*>(nullptr));
    EXPECT_EQ(g.buddy, nullptr);
}

// An accessor of another category than the property's, or a setter of a read-only one, is an
// error the caller can report, never a call through nothing.
TEST(PropertyTable, AccessOfAnotherCategoryOrToAReadOnlyPropertyRaises) {
    TGadget g(nullptr);
    const TClass& cls = TGadget::StaticClass();
    enum class Error { Convert, ReadOnly };
    struct Case {
        const char* property;
        const char* call;
        void (*access)(const TPropInfo&, TGadget&);
        Error error;
    };
    // Count.SetString fails as Convert and not as ReadOnly, which shows the category is checked
    // before the read-only flag.
    const Case cases[] = {
        {"Active", "GetString", [](const TPropInfo& p, TGadget& o) { (void)p.GetString(o); }, Error::Convert},
        {"Caption", "GetOrdinal", [](const TPropInfo& p, TGadget& o) { (void)p.GetOrdinal(o); }, Error::Convert},
        {"Caption", "SetObject", [](const TPropInfo& p, TGadget& o) { p.SetObject(o, nullptr); }, Error::Convert},
        {"Ratio", "SetOrdinal", [](const TPropInfo& p, TGadget& o) { p.SetOrdinal(o, 1); }, Error::Convert},
        {"Buddy", "GetMethod", [](const TPropInfo& p, TGadget& o) { (void)p.GetMethod(o); }, Error::Convert},
        {"OnClick", "SetString", [](const TPropInfo& p, TGadget& o) { p.SetString(o, "x"); }, Error::Convert},
        {"Big", "GetFloat", [](const TPropInfo& p, TGadget& o) { (void)p.GetFloat(o); }, Error::Convert},
        {"Count", "SetOrdinal", [](const TPropInfo& p, TGadget& o) { p.SetOrdinal(o, 4); }, Error::ReadOnly},
        {"Count", "SetString", [](const TPropInfo& p, TGadget& o) { p.SetString(o, "4"); }, Error::Convert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + "." + c.call);
        const TPropInfo* p = cls.FindProperty(c.property);
        ASSERT_NE(p, nullptr);
        try {
            c.access(*p, g);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(c.error, Error::Convert);
            EXPECT_EQ(e.Message(), std::string("Invalid value for property ") + c.property);
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(c.error, Error::ReadOnly);
            EXPECT_EQ(e.Message(), std::string("Property ") + c.property + " is read-only");
        }
    }
    // None of the failed calls wrote anything: caption and ratio keep their starting values.
    EXPECT_EQ(g.caption, "");
    EXPECT_EQ(g.ratio, 1.5);

    // What a caller may ask before it calls.
    const TPropInfo& count = *cls.FindProperty("Count");
    EXPECT_TRUE(count.CanGet(TPropCategory::Ordinal));
    EXPECT_FALSE(count.CanSet(TPropCategory::Ordinal));
    EXPECT_FALSE(count.CanGet(TPropCategory::Float));
    const TPropInfo& buddy = *cls.FindProperty("Buddy");
    EXPECT_TRUE(buddy.CanSet(TPropCategory::Object));
    EXPECT_FALSE(buddy.CanGet(TPropCategory::Ordinal));
    // A default-constructed TPropInfo has no type and answers false.
    EXPECT_FALSE(TPropInfo().CanGet(TPropCategory::None));
}

namespace {
// Two names whose case-folded hashes (32-bit FNV-1a) are equal: the lookup must still tell them
// apart by name.
class TTwins : public TComponent {
    WINLIB_OBJECT
public:
    explicit TTwins(TComponent* owner) : TComponent(owner) {}
    // first reads 1 and second reads 2, so the value shows which property a lookup returned.
    int32_t first = 1;
    int32_t second = 2;
};
WINLIB_DEFINE_CLASS(TTwins, TComponent, [](TClassMembers& m) {
    m.Add(Prop("Aideqi", &TTwins::first));
    m.Add(Prop("Aqbcaa", &TTwins::second));
})
} // namespace

TEST(PropertyTable, NamesWithEqualHashesAreDifferentProperties) {
    TTwins twins(nullptr);
    const TClass& cls = TTwins::StaticClass();
    const std::vector<std::string> names = {"Name", "Tag", "Aideqi", "Aqbcaa"};
    EXPECT_EQ(NamesOf(cls), names);
    ASSERT_NE(cls.FindProperty("AIDEQI"), nullptr);
    ASSERT_NE(cls.FindProperty("aqbcaa"), nullptr);
    EXPECT_EQ(cls.FindProperty("AIDEQI")->GetOrdinal(twins), 1);
    EXPECT_EQ(cls.FindProperty("aqbcaa")->GetOrdinal(twins), 2);
    // A name that differs by one letter finds nothing.
    EXPECT_EQ(cls.FindProperty("Aqbcab"), nullptr);
}

TEST(Events, NativePublishedAndScriptHandlers) {
    auto form = std::make_unique<TGadget>(nullptr);
    TGadget* button = new TGadget(form.get());
    const TPropInfo* onClick = TGadget::StaticClass().FindProperty("OnClick");

    // Unassigned: firing does nothing.
    button->onClick(button);
    EXPECT_FALSE(onClick->GetMethod(*button).IsAssigned());

    // A published method of the form, bound through the property.
    const TPublishedMethod* clicked = TGadget::StaticClass().FindMethod("CLICKED");
    ASSERT_NE(clicked, nullptr);
    // TMethod::Published binds the method found by name, ignoring case, with form as the receiver.
    // Firing the event calls form's Clicked with the button as sender.
    onClick->SetValue(*button, TMethod::Published(*clicked, *form));
    button->onClick(button);
    EXPECT_EQ(form->clicks, std::vector<TObject*>{button});
    const TMethod stored = onClick->GetMethod(*button);
    EXPECT_EQ(stored.PublishedMethod(), clicked);
    EXPECT_EQ(stored.Receiver(), form.get());
    // ScriptProcNo is 0 for a handler that is not a script.
    EXPECT_EQ(stored.ScriptProcNo(), 0u);
    EXPECT_TRUE(TGadget::StaticClass().PublishesMethod(*clicked));

    // Native closure.
    int fired = 0;
    button->onClick = TNotifyEvent([&](TObject*) { ++fired; });
    button->onClick(button);
    EXPECT_EQ(fired, 1);
    // Assigning a closure replaced the published handler, so form recorded no second click.
    EXPECT_EQ(form->clicks.size(), 1u);

    // A lambda assigns directly.
    button->onClick = [&](TObject* sender) { fired += sender == button ? 10 : 100; };
    button->onClick(button);
    EXPECT_EQ(fired, 11);

    // A method of another signature is refused.
    const TMethod wrong = TMethod::Native(std::function<void(int)>([](int) {}));
    // The property checks the method's signature against void(TObject*). A TNotifyEvent built from
    // the wrong one stays unassigned.
    EXPECT_THROW(onClick->SetValue(*button, wrong), EConvertError);
    EXPECT_FALSE(TNotifyEvent(wrong).IsAssigned());
}

TEST(Events, PublishedHandlerOfAFreedReceiverDoesNothing) {
    auto* form = new TGadget(nullptr);
    TGadget button(nullptr);
    button.onClick = TNotifyEvent(TMethod::Published(*TGadget::StaticClass().FindMethod("Clicked"), *form));
    form->Free();
    // After Free, LiveReceiver reports nullptr and firing the event calls nothing.
    EXPECT_EQ(button.onClick.Method().LiveReceiver(), nullptr);
    button.onClick(&button); // must not touch the freed form
}

TEST(Events, ScriptHandlerHoldsItsExecutorWeakly) {
    auto executor = std::make_shared<int>(0);
    auto script = std::make_shared<TFakeScriptMethod>(executor, 7);
    // 7 is the routine number the handler reports back as ScriptProcNo.
    TEvent<bool(TObject*, int32_t & key, const std::string& text)> onKey{TMethod::Script(script)};
    EXPECT_EQ(onKey.Method().ScriptProcNo(), 7u);

    int32_t key = 13;
    // The fake sets the bool result to true and writes 42 through the int32_t reference.
    EXPECT_TRUE(onKey(nullptr, key, "x"));
    EXPECT_EQ(script->calls, 1);
    EXPECT_EQ(script->argCount, 3u);
    EXPECT_EQ(key, 42); // the var argument was written back

    executor.reset(); // the run ended and its executor is gone
    key = 13;
    // With the executor gone, the event calls nothing and returns false, and key is left
    // unchanged.
    EXPECT_FALSE(onKey(nullptr, key, "x"));
    EXPECT_EQ(script->calls, 1);
    EXPECT_EQ(key, 13);

    // Any event property takes a script handler.
    TGadget g(nullptr);
    auto executor2 = std::make_shared<int>(0);
    auto click = std::make_shared<TFakeScriptMethod>(executor2, 3);
    TGadget::StaticClass().FindProperty("OnClick")->SetValue(g, TMethod::Script(click));
    g.onClick(&g);
    EXPECT_EQ(click->calls, 1);
    EXPECT_EQ(TGadget::StaticClass().FindProperty("OnClick")->GetMethod(g).ScriptProcNo(), 3u);
}

namespace {
// A script handler that takes itself off the event it runs for, then still uses its own data.
class TSelfRemovingScriptMethod : public TScriptMethod {
public:
    TSelfRemovingScriptMethod(std::weak_ptr<void> executor, TGadget& gadget, int& calls)
        : TScriptMethod(std::move(executor), 5), m_gadget(gadget), m_calls(calls) {}
    // Clear drops the event's hold on this handler before m_calls is used, so the call in progress
    // must keep the handler alive.
    void Invoke(std::span<const TEventArg>, const TEventArg&) override {
        m_gadget.onClick.Clear();
        ++m_calls;
    }

private:
    TGadget& m_gadget;
    int& m_calls;
};
} // namespace

// A handler may clear or replace the event that fired it: the routine it runs in stays alive
// until it returns.
TEST(Events, HandlersMayReplaceTheirOwnEvent) {
    TGadget g(nullptr);
    auto executor = std::make_shared<int>(0);
    int scriptCalls = 0;
    g.onClick = TNotifyEvent(TMethod::Script(std::make_shared<TSelfRemovingScriptMethod>(executor, g, scriptCalls)));
    g.onClick(&g);
    EXPECT_EQ(scriptCalls, 1);
    EXPECT_FALSE(g.onClick.IsAssigned());

    std::vector<std::string> log;
    const std::string word = "native";
    // The first closure replaces g.onClick, destroying the stored copy of itself, and then reads
    // its captured word. That read must still see native.
    g.onClick = [&g, &log, word](TObject*) {
        g.onClick = [&log](TObject*) { log.push_back("replacement"); };
        log.push_back(word); // the first closure's own copy of the word
    };
    g.onClick(&g);
    g.onClick(&g);
    EXPECT_EQ(log, (std::vector<std::string>{"native", "replacement"}));
}

TEST(TypeInfo, RangesAndMasks) {
    struct Case {
        const TTypeInfo* type;
        int64_t min, max;
    };
    // A set over three elements ranges over 0..7, that is 2^3 - 1. The set over 40 elements is
    // stored in 32 bits, so its maximum is 0xFFFFFFFF.
    static const TTypeInfo three = TTypeInfo::Enumeration("TThree", {"a", "b", "c"});
    static const TTypeInfo threeSet = TTypeInfo::Set("TThreeSet", three);
    static const TTypeInfo wide = TTypeInfo::Enumeration("TWide", std::vector<std::string>(40, "x"));
    static const TTypeInfo wideSet = TTypeInfo::Set("TWideSet", wide, TOrdType::U32);
    const Case cases[] = {
        {&ShortIntType(), -128, 127},
        {&ByteType(), 0, 255},
        {&SmallIntType(), -32768, 32767},
        {&WordType(), 0, 65535},
        {&IntegerType(), INT32_MIN, INT32_MAX},
        {&CardinalType(), 0, UINT32_MAX},
        {&CharType(), 0, 255},
        {&BooleanType(), 0, 1},
        {&three, 0, 2},
        {&threeSet, 0, 7},
        {&wideSet, 0, 0xFFFFFFFF},
        {&Int64Type(), INT64_MIN, INT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->Name());
        EXPECT_EQ(c.type->MinValue(), c.min);
        EXPECT_EQ(c.type->MaxValue(), c.max);
        EXPECT_TRUE(c.type->IsOrdinal());
    }
    EXPECT_FALSE(DoubleType().IsOrdinal());
    EXPECT_TRUE(WideStringType().IsString());
    EXPECT_TRUE(DateTimeType().IsDateTime());
    EXPECT_EQ(threeSet.ElementType(), &three);
    // Enumeration names match without regard to case, so true finds Boolean's value 1.
    EXPECT_EQ(BooleanType().EnumValue("true"), 1);
}

} // namespace property_table_test
