// PropertyModelTest.cpp — property texts, the common-property rule, SetProp and an inspector.
#include "DesignerTestSupport.h"

#include "designer/DsnProp.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/controls/Labels.h"

namespace kelvory::designer::test {
namespace {

// One published property of each kind.
class TKinds : public TComponent {
    WINLIB_OBJECT
public:
    explicit TKinds(TComponent* owner) : TComponent(owner) {}
    // Starts negative so the text check also covers the minus sign.
    int32_t Number = -42;
    char Letter = 'x';
    TAlign Where = TAlign::alClient;
    int64_t Bits = 0;
    long double Real = 37973.948080682872L;
    std::string Text = "abc";
    std::string Wide = "\xc3\xa9t\xc3\xa9";
    // Neither pointer is owned by TKinds; the tests point them at objects they create and clear
    // them again.
    TComponent* Buddy = nullptr;
    TStrings* List = nullptr;
    TNotifyEvent Handler;
    // Holds 2^40, which does not fit in 32 bits, yet the cases below expect "Unknown" as its text
    // and SetProp leaves that text unchanged.
    int64_t Big = int64_t{1} << 40;
};

// Function-local statics build the element and set types once, on first call, and keep them alive
// for the rest of the run; the twenty element names are e0 to e19.
const TTypeInfo& BigSetType() {
    static const TTypeInfo element =
        TTypeInfo::Enumeration("TBigElement", {"e0",  "e1",  "e2",  "e3",  "e4",  "e5",  "e6",  "e7",  "e8",  "e9",
                                               "e10", "e11", "e12", "e13", "e14", "e15", "e16", "e17", "e18", "e19"});
    // The set's ordinal type is U32, and all twenty elements fit in those 32 bits.
    static const TTypeInfo set = TTypeInfo::Set("TBigSet", element, TOrdType::U32);
    return set;
}

// Builds a property record from a pointer to a data member: the getter returns the field's value
// and the setter assigns to it, so each published property needs no accessor methods of its own.
template<class V>
TPropInfo Field(const char* name, V TKinds::*field, const TTypeInfo& type) {
    return PropFn<TKinds, V>(
        name, [field](const TKinds& k) { return k.*field; }, [field](TKinds& k, V v) { k.*field = v; }, type);
}

} // namespace
} // namespace kelvory::designer::test

namespace kelvory::designer::test {
// Registers the published properties under the names that FindProperty and SetProp look up in the
// tests below.
WINLIB_DEFINE_CLASS(TKinds, TComponent, [](TClassMembers& m) {
    m.Add(Field("Number", &TKinds::Number, IntegerType()));
    m.Add(Field("Letter", &TKinds::Letter, CharType()));
    m.Add(Field("Where", &TKinds::Where, TypeInfoOf<TAlign>()));
    m.Add(Field("Bits", &TKinds::Bits, BigSetType()));
    m.Add(Field("Real", &TKinds::Real, ExtendedType()));
    m.Add(Field("Text", &TKinds::Text, StringType()));
    // Made static so the type object outlives this registration lambda.
    static const TTypeInfo wide = TTypeInfo::OfKind("WideString", TTypeKind::WString);
    m.Add(Field("Wide", &TKinds::Wide, wide));
    m.Add(Field("Buddy", &TKinds::Buddy, TComponent::StaticClass().TypeInfo()));
    m.Add(Field("List", &TKinds::List, TStrings::StaticClass().TypeInfo()));
    // The method type is identified by the typeid of the event's signature.
    static const TTypeInfo event = TTypeInfo::Method("TNotifyEvent", typeid(TNotifyEvent::Signature));
    m.Add(Field("Handler", &TKinds::Handler, event));
    m.Add(Field("Big", &TKinds::Big, Int64Type()));
})

namespace {

// A form that publishes one handler, for the method text.
class TKindsForm : public TForm {
    WINLIB_OBJECT
public:
    using TForm::TForm;
    // The body is empty on purpose; only the published name matters, since it becomes the text of
    // the Handler property.
    void KindsHandler(TObject*) {}
};

} // namespace
WINLIB_DEFINE_CLASS(TKindsForm, TForm,
                    [](TClassMembers& m) { m.AddMethod(PublishMethod("KindsHandler", &TKindsForm::KindsHandler)); })

namespace {

TEST(PropertyText, EachKindAsText) {
    winlib::test::EnsureApplication();
    // Both TKinds objects get the form as owner and are not deleted here.
    TKindsForm form(nullptr);
    auto* kinds = new TKinds(&form);
    auto* buddy = new TKinds(&form);
    // The name is what a component reference prints, so Buddy reads as "Buddy1".
    buddy->SetName("Buddy1");
    // List points to a TStringList, but its expected text is "(TStrings)": the published type's
    // name in brackets, not the runtime class.
    TStringList list;
    kinds->Buddy = buddy;
    kinds->List = &list;
    kinds->Bits = (int64_t{1} << 0) | (int64_t{1} << 3) | (int64_t{1} << 17) | (int64_t{1} << 19);
    // Binds the published method to this form instance; the property's text is the method's
    // published name.
    kinds->Handler = TNotifyEvent(TMethod::Published(*form.ClassType().FindMethod("KindsHandler"), form));
    const struct {
        const char* prop;
        std::string text;
    } cases[] = {
        {"Number", "-42"},
        {"Letter", "x"},
        {"Where", "alClient"},
        {"Bits", "[e0,e3,e17,e19]"},
        {"Real", "37973.9480806829"},
        {"Text", "abc"},
        {"Wide", "\xc3\xa9t\xc3\xa9"},
        {"Buddy", "Buddy1"},
        {"List", "(TStrings)"},
        {"Handler", "KindsHandler"},
        {"Big", "Unknown"},
    };
    for (const auto& c : cases) {
        const TPropInfo* prop = kinds->ClassType().FindProperty(c.prop);
        // ASSERT stops the test at once if a name was never registered, rather than dereferencing
        // null.
        ASSERT_NE(prop, nullptr) << c.prop;
        EXPECT_EQ(PropValueToStr(*kinds, *prop), c.text) << c.prop;
    }
    // A null reference and an empty event both convert to the empty string.
    kinds->Buddy = nullptr;
    kinds->Handler = TNotifyEvent();
    EXPECT_EQ(PropValueToStr(*kinds, *kinds->ClassType().FindProperty("Buddy")), "");
    EXPECT_EQ(PropValueToStr(*kinds, *kinds->ClassType().FindProperty("Handler")), "");

    const TObjInfo info(kinds);
    EXPECT_EQ(info.ClassName(), "TKinds");
    // "where" finds "Where", so IndexOfProp ignores case.
    const int32_t index = info.IndexOfProp("where");
    TMyPropInfo item;
    // GetItems fills item and returns true only for 0 <= index < Count(); -1 and Count() both
    // return false.
    ASSERT_TRUE(info.GetItems(index, item));
    EXPECT_EQ(item.Name, "Where");
    EXPECT_EQ(item.Value, "alClient");
    EXPECT_EQ(item.Kind, TTypeKind::Enumeration);
    EXPECT_FALSE(info.GetItems(-1, item));
    EXPECT_FALSE(info.GetItems(info.Count(), item));
    EXPECT_EQ(info.IndexOfProp("NoSuch"), -1);
}

// SetProp converts one text by the property's kind and writes it to that property of each listed
// component in turn, throwing EConvertError "<value> is illegal (<prop>)" on the first one it
// cannot handle.
TEST(PropertyText, SetPropConvertsByKindAndStopsAtTheFirstFailure) {
    winlib::test::EnsureApplication();
    TForm form(nullptr);
    auto* a = new TKinds(&form);
    auto* b = new TKinds(&form);
    auto* label = new TLabel(&form);
    struct Case {
        const char* prop;
        std::string value;
        std::string error; // empty: both components take it
        std::string text; // the text afterwards (of a)
    };
    // Cases run in order on the same two objects, so each expected text is what earlier cases
    // left. 2147483648 is one past the largest int32_t and is rejected rather than wrapped. "qrs"
    // keeps only its first character. "ALTOP" matches alTop regardless of case. "2,5" fails
    // because only a decimal point is accepted. An empty value clears Text but leaves numbers
    // alone.
    const Case cases[] = {
        {"Number", "17", "", "17"},
        {"Number", "abc", "abc is illegal (Number)", "17"},
        {"Number", "2147483648", "2147483648 is illegal (Number)", "17"},
        {"Number", "", "", "17"}, // an empty value leaves non-strings alone
        {"Letter", "qrs", "", "q"},
        {"Where", "ALTOP", "", "alTop"},
        {"Where", "alNowhere", "alNowhere is illegal (Where)", "alTop"},
        {"Real", "2.5", "", "2.5"},
        {"Real", "2,5", "2,5 is illegal (Real)", "2.5"},
        {"Text", "", "", ""},
        {"Wide", "w\xc3\xa9", "", "w\xc3\xa9"},
        {"Big", "5", "", "Unknown"},
        {"NoSuch", "1", "1 is illegal (NoSuch)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + "=" + c.value);
        std::string error;
        try {
            // The braced list passes both components; a failed conversion leaves both with the
            // same text, which the checks below confirm.
            SetProp({a, b}, c.prop, c.value);
        } catch (const EConvertError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        // NoSuch has no property record, so for that case only the error is checked.
        if (const TPropInfo* prop = a->ClassType().FindProperty(c.prop)) {
            EXPECT_EQ(PropValueToStr(*a, *prop), c.text);
            EXPECT_EQ(PropValueToStr(*b, *prop), c.text);
        }
    }
    // A component that lacks the property stops the loop; the one before it is changed.
    a->Text = "old";
    EXPECT_THROW(SetProp({a, label, b}, "Text", "new"), EConvertError);
    EXPECT_EQ(a->Text, "new");
    EXPECT_EQ(b->Text, "");
    // An empty property name is passed over without an error, unlike an unknown name.
    EXPECT_NO_THROW(SetProp({a}, "", "x"));
}

// ---- The common-property rule ----------------------------------------------------------------------

class CommonProps : public testing::Test {
protected:
    // The inspect list fixes both which names may be offered and their order; Transparent appears
    // only with labels and Cancel only with the button, as the expectations show.
    void SetUp() override {
        winlib::test::EnsureApplication();
        form = std::make_unique<TForm>(nullptr);
        label1 = MakeLabel("Label1", "A", 10);
        label2 = MakeLabel("Label2", "B", 20);
        button = new TButton(form.get());
        button->SetName("Button1");
        button->SetParent(form.get());
        button->SetBounds(10, 50, 75, 25);
        props.SetInspectList({"Top", "Caption", "Left", "Transparent", "Cancel"});
    }
    // Every label gets top 8, so two labels agree on Top but differ on Left (10 against 20).
    TLabel* MakeLabel(const std::string& name, const std::string& caption, int left) {
        auto* label = new TLabel(form.get());
        label->SetName(name);
        label->SetParent(form.get());
        label->SetCaption(caption);
        label->SetBounds(left, 8, 40, 13);
        return label;
    }
    std::vector<std::pair<std::string, std::string>> Offered() const {
        std::vector<std::pair<std::string, std::string>> offered;
        // Pairs Names()[i] with Values()[i]; this relies on the two vectors having the same
        // length.
        for (size_t i = 0; i < props.Names().size(); ++i) offered.emplace_back(props.Names()[i], props.Values()[i]);
        return offered;
    }
    using Offer = std::vector<std::pair<std::string, std::string>>;

    std::unique_ptr<TForm> form;
    TLabel *label1 = nullptr, *label2 = nullptr;
    TButton* button = nullptr;
    TMultiProps props;
};

TEST_F(CommonProps, SharedNamesInTheInspectOrderWithDifferingValuesBlanked) {
    props.Add(label1);
    // With one component, every inspect-list name it has is offered, together with its own value.
    EXPECT_EQ(Offered(), (Offer{{"Top", "8"}, {"Caption", "A"}, {"Left", "10"}, {"Transparent", "False"}}));
    props.Add(label1); // already there
    props.Add(label2);
    // Left is blanked because 10 and 20 differ, but Caption stays "A", the first component's text,
    // even though label2's is "B"; adding label1 twice did not change anything.
    EXPECT_EQ(Offered(), (Offer{{"Top", "8"}, {"Caption", "A"}, {"Left", ""}, {"Transparent", "False"}}));
    props.Add(button);
    // The button's top is 50, so Top is blanked; Transparent goes because the button lacks it, and
    // Cancel never appears because the labels lack it.
    EXPECT_EQ(Offered(), (Offer{{"Top", ""}, {"Caption", "A"}, {"Left", ""}}));

    // Taking the button out widens the names to what the labels share again.
    props.Delete(2);
    EXPECT_EQ(Offered(), (Offer{{"Top", "8"}, {"Caption", "A"}, {"Left", ""}, {"Transparent", "False"}}));
    props.Delete(0);
    EXPECT_EQ(Offered(), (Offer{{"Top", "8"}, {"Caption", "B"}, {"Left", "20"}, {"Transparent", "False"}}));
    props.Delete(0);
    EXPECT_TRUE(props.Names().empty());
}

TEST_F(CommonProps, TheOutListIsDroppedFromTwoComponentsOn) {
    TStringList out;
    out.Add("Caption");
    // Names in the out list are removed only once at least two components are held, so the button
    // alone still offers Caption.
    props.SetOutList(out);
    props.Add(button);
    EXPECT_EQ(Offered(), (Offer{{"Top", "50"}, {"Caption", "Button1"}, {"Left", "10"}, {"Cancel", "False"}}));
    props.Add(label1);
    EXPECT_EQ(Offered(), (Offer{{"Top", ""}, {"Left", "10"}}));
    props.Delete(1); // the button alone again: all its names
    EXPECT_EQ(Offered(), (Offer{{"Top", "50"}, {"Caption", "Button1"}, {"Left", "10"}, {"Cancel", "False"}}));
}

TEST_F(CommonProps, ValuesAreReadAgainOnRequest) {
    props.Add(label1);
    props.Add(label2);
    label2->SetLeft(10);
    label1->SetTop(30);
    // Values are read when components are added; GetValues reads them again, so Left now agrees
    // (10 and 10) while Top differs (8 against 30).
    props.GetValues();
    EXPECT_EQ(Offered(), (Offer{{"Top", ""}, {"Caption", "A"}, {"Left", "10"}, {"Transparent", "False"}}));
}

// ---- An inspector linked to the controller ---------------------------------------------------------

class TTestInspector final : public TCustomInspector {
public:
    using TCustomInspector::TCustomInspector;
    void StartInspect() override { calls += "Start "; }
    void EndInspect() override { calls += "End "; }
    void ShowValues() override {
        ++shown;
        // With no model attached, both lists are cleared.
        names = Model() ? Model()->Names() : std::vector<std::string>{};
        values = Model() ? Model()->Values() : std::vector<std::string>{};
    }
    // Names and captions are filled pairwise: Left shows as X, Caption as Text, and Width as
    // Breadth.
    void FillPropLists(TStrings& nameList, TStrings& captions) override {
        for (const char* n : {"Left", "Caption", "Width"}) nameList.Add(n);
        for (const char* c : {"X", "Text", "Breadth"}) captions.Add(c);
    }
    std::string calls;
    int shown = 0;
    std::vector<std::string> names, values;
};

class Inspector : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        inspector = new TTestInspector(form);
        // Caption goes into the out list before the link, so it is offered for one selected button
        // but dropped once two are selected.
        inspector->GetOutProps()->Add("Caption");
        controller->SetDsnInspector(inspector);
        a = Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
        b = Make<TButton>("Button2", stage, QRect(16, 56, 80, 24));
        ShowForm();
    }
    TTestInspector* inspector = nullptr;
    TButton *a = nullptr, *b = nullptr;
};

TEST_F(Inspector, FollowsTheSelectionAndWritesThroughTheModel) {
    controller->SetDesigning(true);
    // Entering design mode calls StartInspect exactly once.
    EXPECT_EQ(inspector->calls, "Start ");
    EXPECT_EQ(inspector->StageHandle(), stage->GetHandle());
    ClickAt(*a, QPoint(5, 5));
    ASSERT_NE(controller->Props(), nullptr);
    EXPECT_EQ(controller->Props()->CaptionList(), (std::vector<std::string>{"X", "Text", "Breadth"}));
    EXPECT_EQ(inspector->names, (std::vector<std::string>{"Left", "Caption", "Width"}));
    EXPECT_EQ(inspector->values, (std::vector<std::string>{"16", "Button1", "80"}));
    ClickAt(*b, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(inspector->names, (std::vector<std::string>{"Left", "Width"}));
    EXPECT_EQ(inspector->values, (std::vector<std::string>{"16", "80"}));

    // Writing moves both buttons; the stage re-places the marks once the posted message arrives.
    const int shownBefore = inspector->shown;
    // The write reaches both selected buttons at once, but ShowValues runs only after the posted
    // message is dispatched, so shown stays unchanged until then.
    inspector->SetProperty("Left", "40");
    EXPECT_EQ(a->GetLeft(), 40);
    EXPECT_EQ(b->GetLeft(), 40);
    EXPECT_EQ(inspector->shown, shownBefore);
    DispatchPostedMessages();
    EXPECT_GT(inspector->shown, shownBefore);
    EXPECT_EQ(inspector->values, (std::vector<std::string>{"40", "80"}));
    const auto marks = controller->PaintCanvas();
    ASSERT_FALSE(marks.empty());
    // The first grey mark sits at a's screen origin, so the marks were placed at the new left of
    // 40.
    EXPECT_EQ(marks.front().topLeft(), a->ClientToScreen(QPoint(0, 0)));

    // Text that cannot be converted makes SetProperty throw EConvertError.
    EXPECT_THROW(inspector->SetProperty("Left", "far"), EConvertError);

    // ChangeTarget replaces the whole selection with b.
    inspector->ChangeTarget(b);
    EXPECT_EQ(Selection(), std::vector<TComponent*>{b});

    // Leaving design mode calls EndInspect and detaches the property model from both the
    // controller and the inspector.
    controller->SetDesigning(false);
    EXPECT_EQ(inspector->calls, "Start End ");
    EXPECT_EQ(controller->Props(), nullptr);
    EXPECT_EQ(inspector->Model(), nullptr);
}

TEST_F(Inspector, EitherSideMayGoFirst) {
    controller->SetDesigning(true);
    ClickAt(*a, QPoint(5, 5));
    // Deleting the inspector clears the controller's link to it, and selecting still works
    // afterwards.
    delete inspector;
    inspector = nullptr;
    EXPECT_EQ(controller->GetDsnInspector(), nullptr);
    ClickAt(*b, QPoint(5, 5));
    EXPECT_EQ(Selection(), std::vector<TComponent*>{b});
}

} // namespace
} // namespace kelvory::designer::test
