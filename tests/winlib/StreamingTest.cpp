// StreamingTest.cpp — the component stream: byte-exact encodings, round trips, skipping, and
// hostile input.
#include "StreamingFixture.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Exception.h"
#include "winlib/LiveObjects.h"
#include "winlib/Reader.h"
#include "winlib/Streams.h"
#include "winlib/Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the fixture's names (clRed, TAlign) are also the window library's, and a
// test program's files may be compiled together as one.
namespace streaming_test {

using namespace kelvory::winlib;
using namespace streaming_fixture;
// The fixture's colour, not the window library's of the same name and value.
using streaming_fixture::clRed;

namespace {

// ---- Byte builders: the encodings written out by hand.
std::string Bytes(std::initializer_list<int> bytes) {
    // Each int becomes one byte by truncation to char, so values from 0 to 255 map to themselves:
    // Bytes({14, 0}) is the two bytes 0x0E 0x00 that open and close an empty collection.
    std::string s;
    for (const int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}
// A short string: length byte and text.
std::string S(const std::string& text) { return static_cast<char>(text.size()) + text; }
// Least significant byte first: 256 becomes 00 01 00 00. The expected bytes use this for the
// 32-bit lengths of long strings, UTF-8 strings and byte blocks, and for the unit count of wide
// strings.
std::string LE32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
// One property pair.
std::string P(const std::string& name, const std::string& value) { return S(name) + value; }
// One record of a TWidget named W with [props] (Left 0 is always there: it has no default).
// An empty collection property is still written: its name, code 14 and the closing 0x00.
const std::string EmptyItems = P("Items", Bytes({14, 0}));
// One top-level record: the signature, the class and component names as short strings, the Left
// pair as code 2 with value 0, the caller's pairs, then 0x00 to end the properties and 0x00 for
// the empty child list. Callers append one more 0x00 to end the whole file.
std::string WidgetFile(const std::string& props, const std::string& name = "W") {
    return "TPF0" + S("TWidget") + S(name) + P("Left", Bytes({2, 0})) + props + Bytes({0, 0});
}

// Shared setup for the tests: a root form that owns every widget made here, a widget named Stage
// that is the parent of the top-level components being written or read, and the messages collected
// by the lenient error handler.
struct Stage {
    std::unique_ptr<TRootForm> root = std::make_unique<TRootForm>(nullptr);
    TWidget* stage;
    std::vector<std::string> errors;
    // The fixture classes are registered before any read, so the reader can build TWidget and the
    // other fixture classes from their names.
    Stage() {
        RegisterFixtureClasses();
        stage = new TWidget(root.get());
        // The name matters: a reference written as "Stage.Owner" resolves through this widget to
        // the root.
        stage->SetName("Stage");
    }
    // Root is the owner, so Find locates the widget by name. Stage is the parent, so the widget
    // joins stage->children, which Save writes as the top-level list.
    TWidget* AddWidget(const std::string& name) {
        auto* w = new TWidget(root.get());
        w->SetName(name);
        w->SetParentComponent(stage);
        return w;
    }
    // Stage's children are written in their current order, with root as the writer's root, so
    // references are spelled relative to it and the root itself is written as "Owner".
    std::string Save() const {
        std::string out;
        TWriter writer(out, root.get());
        std::vector<TComponent*> top(stage->children.begin(), stage->children.end());
        writer.WriteComponents(top);
        return out;
    }
    // With handleErrors the handler records the message and returns true; the tests show the read
    // then skips the faulty item and goes on. Without it, the first item error ends the read with
    // an EReadError.
    TReaderOptions Options(bool handleErrors) {
        TReaderOptions o;
        o.Root = root.get();
        o.Parent = stage;
        if (handleErrors)
            o.OnError = [this](const std::string& message) {
                errors.push_back(message);
                return true;
            };
        return o;
    }
    // Only the top-level components are returned; children read inside them are reached through
    // Find or their parent.
    std::vector<TComponent*> Load(std::string_view data, bool handleErrors = true) {
        TReader reader(data, Options(handleErrors));
        return reader.ReadComponents();
    }
    // Unchecked cast: it is used only for names of TWidget components. It is null when no
    // component under root has that name.
    TWidget* Find(const std::string& name) const { return static_cast<TWidget*>(root->FindComponent(name)); }
};

// Returns the text of the EReadError, or "no error" if the load finished. Any other exception type
// passes through and fails the test.
std::string ReadError(Stage& stage, std::string_view data, bool handleErrors = true) {
    try {
        stage.Load(data, handleErrors);
    } catch (const EReadError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// ============================================================================ writing

TEST(StreamWriter, EmptyStageIsOneZeroByte) {
    // With nothing to write there is no signature or record, only the 0x00 that ends the top-level
    // list.
    Stage s;
    EXPECT_EQ(s.Save(), Bytes({0}));
}

// Each case sets one field of widget W and compares the whole file. props go between Left and
// Items, and tail after Items, because the writer puts those properties after the collection.
TEST(StreamWriter, EachValueCodeByHand) {
    struct Case {
        const char* name;
        void (*set)(TWidget& w, TRootForm& root);
        std::string props; // the pairs after Left, up to Items
        std::string tail = ""; // the pairs after Items
        std::string items = EmptyItems;
    };
    // Integers take the smallest signed form that holds them: 16 fits int8 (code 2); 1000 is
    // 0x03E8, so code 3 with bytes E8 03; -129 is 0xFF7F as int16, so bytes 7F FF; 70000 is
    // 0x00011170, so code 4 with 70 11 01 00. Extended floats (code 5) are ten bytes, mantissa
    // first: 1.0 has mantissa 0x8000000000000000 and exponent 0x3FFF, ending 80 FF 3F, and -2.5
    // sets the sign bit over exponent 0x4000, ending 00 C0.
    const Case cases[] = {
        {"nothing but Left", [](TWidget&, TRootForm&) {}, ""},
        {"code 2", [](TWidget& w, TRootForm&) { w.color = 16; }, P("Color", Bytes({2, 0x10}))},
        {"code 2 lowest", [](TWidget& w, TRootForm&) { w.color = -128; }, P("Color", Bytes({2, 0x80}))},
        {"code 3", [](TWidget& w, TRootForm&) { w.color = 1000; }, P("Color", Bytes({3, 0xE8, 0x03}))},
        {"code 3 below int8", [](TWidget& w, TRootForm&) { w.color = -129; }, P("Color", Bytes({3, 0x7F, 0xFF}))},
        {"code 4", [](TWidget& w, TRootForm&) { w.color = 70000; }, P("Color", Bytes({4, 0x70, 0x11, 0x01, 0x00}))},
        {"code 4 below int16", [](TWidget& w, TRootForm&) { w.color = -32769; },
         P("Color", Bytes({4, 0xFF, 0x7F, 0xFF, 0xFF}))},
        // Ordinals are 32-bit values: 0xFFFFFFFE is -2, the smallest form of which is code 2.
        {"Cardinal above the signed range by its 32-bit value", [](TWidget& w, TRootForm&) { w.mask = 0xFFFFFFFEu; },
         "", P("Mask", Bytes({2, 0xFE}))},
        {"Cardinal 0x80000000", [](TWidget& w, TRootForm&) { w.mask = 0x80000000u; }, "",
         P("Mask", Bytes({4, 0, 0, 0, 0x80}))},
        {"Cardinal 128 as code 3", [](TWidget& w, TRootForm&) { w.mask = 128; }, "", P("Mask", Bytes({3, 0x80, 0x00}))},
        {"code 7 integer identifier", [](TWidget& w, TRootForm&) { w.color = clRed; },
         P("Color", Bytes({7}) + S("clRed"))},
        {"code 7 enumeration", [](TWidget& w, TRootForm&) { w.align = alClient; }, P("Align", Bytes({7}) + S("alClient"))},
        {"code 8", [](TWidget& w, TRootForm&) { w.visible = false; }, P("Visible", Bytes({8}))},
        {"code 9", [](TWidget& w, TRootForm&) { w.checked = true; }, P("Checked", Bytes({9}))},
        {"code 0 for an enumeration named null", [](TWidget& w, TRootForm&) { w.tri = trNull; },
         P("Tri", Bytes({0}))},
        {"code 13 for an enumeration named NIL", [](TWidget& w, TRootForm&) { w.tri = trNil; },
         P("Tri", Bytes({13}))},
        {"code 11 one element", [](TWidget& w, TRootForm&) { w.options = 1 << ooDrawFocusRect; },
         P("Options", Bytes({11}) + S("ooDrawFocusRect") + Bytes({0}))},
        {"code 11 ascending", [](TWidget& w, TRootForm&) { w.options = (1 << ooBold) | (1 << ooDrawFocusRect); },
         P("Options", Bytes({11}) + S("ooDrawFocusRect") + S("ooBold") + Bytes({0}))},
        {"code 6", [](TWidget& w, TRootForm&) { w.caption = "Hi"; }, P("Caption", Bytes({6}) + S("Hi"))},
        {"code 12 at 256 ASCII bytes", [](TWidget& w, TRootForm&) { w.caption = std::string(256, 'a'); },
         P("Caption", Bytes({12}) + LE32(256) + std::string(256, 'a'))},
        {"code 6 at 255 ASCII bytes", [](TWidget& w, TRootForm&) { w.caption = std::string(255, 'a'); },
         P("Caption", Bytes({6, 255}) + std::string(255, 'a'))},
        {"code 20 ASCII and one accent", [](TWidget& w, TRootForm&) { w.caption = "Caf\xC3\xA9"; },
         P("Caption", Bytes({20}) + LE32(5) + "Caf\xC3\xA9")},
        {"code 18 one accented letter", [](TWidget& w, TRootForm&) { w.caption = "\xC3\xA9"; },
         P("Caption", Bytes({18}) + LE32(1) + Bytes({0xE9, 0x00}))},
        {"code 18 three-byte letters", [](TWidget& w, TRootForm&) { w.caption = "\xE6\x97\xA5\xE6\x9C\xAC"; },
         P("Caption", Bytes({18}) + LE32(2) + Bytes({0xE5, 0x65, 0x2C, 0x67}))},
        {"code 18 a character beyond U+FFFF as a surrogate pair", [](TWidget& w, TRootForm&) {
             // A four-byte UTF-8 sequence lies beyond 16 bits, so it takes two UTF-16 units: the
             // count is 2 and four bytes follow.
             w.caption = "\xF0\x9D\x84\x9E";
         },
         P("Caption", Bytes({18}) + LE32(2) + Bytes({0x34, 0xD8, 0x1E, 0xDD}))},
        {"code 18 a stray byte is its own character", [](TWidget& w, TRootForm&) { w.caption = "\xE9"; },
         P("Caption", Bytes({18}) + LE32(1) + Bytes({0xE9, 0x00}))},
        {"code 5", [](TWidget& w, TRootForm&) { w.ratio = 1.0; },
         P("Ratio", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}))},
        {"code 5 negative", [](TWidget& w, TRootForm&) { w.ratio = -2.5; },
         P("Ratio", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}))},
        {"Int64 small by the integer rule", [](TWidget& w, TRootForm&) { w.big = 5; }, P("Big", Bytes({2, 5}))},
        {"code 19", [](TWidget& w, TRootForm&) { w.big = int64_t{1} << 32; },
         P("Big", Bytes({19, 0, 0, 0, 0, 1, 0, 0, 0}))},
        {"char by the ANSI rule", [](TWidget& w, TRootForm&) { w.letter = 'x'; }, P("Letter", Bytes({6}) + S("x"))},
        {"char above 127 as UTF-8", [](TWidget& w, TRootForm&) { w.letter = '\xE9'; },
         P("Letter", Bytes({20}) + LE32(2) + "\xC3\xA9")},
        {"event of the root", [](TWidget& w, TRootForm& r) {
             // The handler is bound as a published method of the root, which is what lets the
             // writer name it as code 7 with the method's name.
             w.onClick = TNotifyEvent(TMethod::Published(*r.ClassType().FindMethod("WidgetClick"), r));
         },
         P("OnClick", Bytes({7}) + S("WidgetClick"))},
        {"event not of the root is not written", [](TWidget& w, TRootForm&) {
             // A plain function has no name under the root; the case expects no OnClick pair at
             // all.
             w.onClick = TNotifyEvent([](TObject*) {});
         },
         ""},
        {"reference to the root", [](TWidget& w, TRootForm& r) { w.buddy = &r; }, P("Buddy", Bytes({7}) + S("Owner"))},
        {"nested persistent", [](TWidget& w, TRootForm&) { w.font->name = "Arial"; w.font->size = 10; },
         P("Font.Name", Bytes({6}) + S("Arial")) + P("Font.Size", Bytes({2, 10}))},
        {"collection code 14", [](TWidget& w, TRootForm&) {
             // The first item has a caption and a value; the second keeps its defaults and so is
             // written as just a list start and a list end, 1 0, before the collection's closing
             // 0.
             auto* item = static_cast<TItem*>(w.items->Add());
             item->caption = "A";
             item->value = 1;
             w.items->Add();
         },
         "", "",
         P("Items", Bytes({14, 1}) + P("Caption", Bytes({6}) + S("A")) + P("Value", Bytes({2, 1})) + Bytes({0}) +
                        Bytes({1, 0, 0}))},
        {"defined list code 1", [](TWidget& w, TRootForm&) { w.lines->lines = {"a", "b\xC3\xA9"}; }, "",
         P("Lines.Strings", Bytes({1, 6}) + S("a") + Bytes({20}) + LE32(3) + "b\xC3\xA9" + Bytes({0}))},
        {"defined binary code 10", [](TWidget& w, TRootForm&) { w.data = Bytes({1, 0, 2}); }, "",
         P("Data", Bytes({10}) + LE32(3) + Bytes({1, 0, 2}))},
        // Every float kind is written as code 5: 1.5 = 1.1b x 2^0, 2.5 = 1.01b x 2^1.
        {"Single as code 5", [](TWidget& w, TRootForm&) { w.amount = 1.5f; }, "",
         P("Amount", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}))},
        {"Currency as code 5", [](TWidget& w, TRootForm&) { w.price = 2.5; }, "",
         P("Price", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40}))},
        {"date-time as code 5", [](TWidget& w, TRootForm&) { w.when = 1.0; }, "",
         P("When", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}))},
    };
    // A fresh Stage per case, so no field set by one case leaks into the next. The extra 0x00
    // after the record ends the top-level list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        TWidget* w = s.AddWidget("W");
        c.set(*w, *s.root);
        EXPECT_EQ(s.Save(), WidgetFile(c.props + c.items + c.tail) + Bytes({0}));
    }
}

// The writer's primitives, called directly. Code 15 is a 4-byte single (1.5 is 0x3FC00000, so 00
// 00 C0 3F). Code 16 is a 64-bit integer (12345 is 0x3039, so 39 30 then six zeros). Code 17 is an
// 8-byte double (1.5 is 0x3FF8000000000000). The identifier case shows that NULL, false, True and
// Nil in any letter case become the bare codes 0, 8, 9 and 13.
TEST(StreamWriter, ValuePrimitivesByHand) {
    struct Case {
        const char* name;
        void (*write)(TWriter& w);
        std::string bytes;
    };
    const Case cases[] = {
        {"code 15", [](TWriter& w) { w.WriteSingle(1.5f); }, Bytes({15, 0x00, 0x00, 0xC0, 0x3F})},
        {"code 16", [](TWriter& w) { w.WriteCurrency(12345); }, Bytes({16, 0x39, 0x30, 0, 0, 0, 0, 0, 0})},
        {"code 17", [](TWriter& w) { w.WriteDate(1.5); }, Bytes({17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"code 18 empty wide text", [](TWriter& w) { w.WriteWideString(""); }, Bytes({18, 0, 0, 0, 0})},
        {"code 6 empty ANSI text", [](TWriter& w) { w.WriteString(""); }, Bytes({6, 0})},
        {"bare codes for Null False True nil",
         [](TWriter& w) {
             w.WriteIdent("NULL");
             w.WriteIdent("false");
             w.WriteIdent("True");
             w.WriteIdent("Nil");
         },
         Bytes({0, 8, 9, 13})},
        {"short strings cut at 255", [](TWriter& w) { w.WriteStr(std::string(300, 'x')); },
         Bytes({255}) + std::string(255, 'x')},
        {"list",
         [](TWriter& w) {
             w.WriteListBegin();
             w.WriteInteger(-1);
             w.WriteListEnd();
         },
         Bytes({1, 2, 0xFF, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // No root is needed, because none of these primitives writes a reference or an event.
        TWriter writer(out, nullptr);
        c.write(writer);
        EXPECT_EQ(out, c.bytes);
    }
}

// ReferenceText spells a component relative to the writer's root. Components owned by the root
// give their name and the root itself gives "Owner". A component owned by a named component gives
// "OwnerName.Name", and one whose owner is unnamed gives "Name.Owner". A component with no name
// gives "".
TEST(StreamWriter, ReferencesAndChildren) {
    Stage s;
    TWidget* panel = s.AddWidget("Panel1");
    auto* button = new TWidget(s.root.get());
    button->SetName("Button1");
    button->SetParentComponent(panel);
    panel->buddy = button;
    // A component owned by another named component, and one whose owner is unnamed.
    TWidget* nested = new TWidget(button);
    nested->SetName("Inner");
    button->buddy = nested;
    auto loose = std::make_unique<TComponent>(nullptr);
    auto* orphan = new TWidget(loose.get());
    orphan->SetName("Orphan");

    // The output string is never looked at: this writer is used only for ReferenceText.
    std::string unused;
    TWriter writer(unused, s.root.get());
    EXPECT_EQ(writer.ReferenceText(button), "Button1");
    EXPECT_EQ(writer.ReferenceText(s.root.get()), "Owner");
    EXPECT_EQ(writer.ReferenceText(nested), "Button1.Inner");
    EXPECT_EQ(writer.ReferenceText(orphan), "Orphan.Owner");
    auto unnamed = std::make_unique<TWidget>(nullptr);
    EXPECT_EQ(writer.ReferenceText(unnamed.get()), "");
    TComponent namedLoose(nullptr);
    namedLoose.SetName("Box");
    auto* inBox = new TWidget(&namedLoose);
    inBox->SetName("Thing");
    EXPECT_EQ(writer.ReferenceText(inBox), "Box.Thing"); // owner not under the root: its name

    // Children follow their parent's property end directly, without a signature of their own; only
    // top-level records start with TPF0. Each record then closes its child list with 0x00.
    const std::string expected =
        "TPF0" + S("TWidget") + S("Panel1") + P("Left", Bytes({2, 0})) + P("Buddy", Bytes({7}) + S("Button1")) +
        EmptyItems + Bytes({0}) + // end of Panel1's properties
        S("TWidget") + S("Button1") + P("Left", Bytes({2, 0})) + P("Buddy", Bytes({7}) + S("Button1.Inner")) +
        EmptyItems + Bytes({0, 0}) + // Button1: end, no children
        Bytes({0}) + // end of Panel1's children
        Bytes({0}); // end of the file
    EXPECT_EQ(s.Save(), expected);
}

// ============================================================================ reading

TEST(StreamReader, RoundTripKeepsEveryValue) {
    // The values are chosen to need the wider encodings: -70000 needs code 4, 0.1 and 0.1f are
    // inexact in binary and must survive code 5 unchanged, and the Int64 value needs code 19.
    // Child sits under Panel1 and refers back to it. Second refers to the root.
    Stage s;
    TWidget* panel = s.AddWidget("Panel1");
    panel->left = -70000;
    panel->color = clRed;
    panel->visible = false;
    panel->align = alTop;
    panel->options = 0b101;
    panel->tri = trNil;
    panel->caption = "Caf\xC3\xA9 \xE6\x97\xA5";
    panel->ratio = 0.1;
    panel->big = -(int64_t{1} << 40);
    panel->letter = '\xE9';
    panel->mask = 0x80000000u;
    panel->amount = 0.1f;
    panel->price = 12.3456;
    panel->when = 45000.75;
    panel->font->name = "Courier";
    panel->lines->lines = {"one", "", "three"};
    panel->data = std::string("\0\xFF", 2);
    panel->onClick = TNotifyEvent(TMethod::Published(*s.root->ClassType().FindMethod("WidgetClick"), *s.root));
    static_cast<TItem*>(panel->items->Add())->caption = "first";
    static_cast<TItem*>(panel->items->Add())->value = -5;
    TWidget* child = s.AddWidget("Child");
    child->SetParentComponent(panel);
    // AddWidget made Stage Child's parent as well; without this pop, Save would also write Child
    // as a top-level record.
    s.stage->children.pop_back(); // Child lives in Panel1 only
    child->buddy = panel;
    TWidget* second = s.AddWidget("Second");
    second->buddy = s.root.get();
    const std::string saved = s.Save();

    Stage t;
    // Strict loading, so any item error throws and fails the test instead of being skipped.
    const std::vector<TComponent*> top = t.Load(saved, false);
    ASSERT_EQ(top.size(), 2u);
    TWidget* p = t.Find("Panel1");
    ASSERT_NE(p, nullptr);
    // Only Panel1 and Second are top level; Child comes back inside Panel1 and is not in the
    // returned list.
    EXPECT_EQ(top[0], p);
    EXPECT_EQ(p->left, -70000);
    EXPECT_EQ(p->color, clRed);
    EXPECT_FALSE(p->visible);
    EXPECT_EQ(p->align, alTop);
    EXPECT_EQ(p->options, 0b101);
    EXPECT_EQ(p->tri, trNil);
    EXPECT_EQ(p->caption, "Caf\xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(p->ratio, 0.1);
    EXPECT_EQ(p->big, -(int64_t{1} << 40));
    EXPECT_EQ(p->letter, '\xE9');
    EXPECT_EQ(p->mask, 0x80000000u);
    EXPECT_EQ(p->amount, 0.1f);
    EXPECT_EQ(p->price, 12.3456);
    EXPECT_EQ(p->when, 45000.75);
    EXPECT_EQ(p->font->name, "Courier");
    EXPECT_EQ(p->lines->lines, (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(p->data, std::string("\0\xFF", 2));
    ASSERT_EQ(p->items->GetCount(), 2);
    EXPECT_EQ(static_cast<TItem*>(p->items->GetItem(0))->caption, "first");
    EXPECT_EQ(static_cast<TItem*>(p->items->GetItem(1))->value, -5);
    // The loaded event is bound to the new root t, not the saving root, and the fixture's handler
    // records the sender in clicks.
    p->onClick(p);
    EXPECT_EQ(t.root->clicks, std::vector<TObject*>{p});
    TWidget* c = t.Find("Child");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, p);
    EXPECT_EQ(c->buddy, p);
    EXPECT_EQ(t.Find("Second")->buddy, t.root.get());
    // After the read, Loaded is called once on each component and the loading and reading state
    // flags are cleared.
    EXPECT_EQ(p->loadedCalls, 1);
    EXPECT_FALSE(p->HasState(csLoading | csReading));
    EXPECT_TRUE(t.errors.empty());
    // Writing the loaded form gives the same bytes.
    EXPECT_EQ(t.Save(), saved);
}

// The read stops at the 0x00 that ends the top-level list. A lone 0x00 gives no components; when
// more bytes follow, they are left unread.
TEST(StreamReader, EndsAtTheFirstListEnd) {
    Stage s;
    EXPECT_TRUE(s.Load(Bytes({0})).empty());
    const std::string file = WidgetFile("") + Bytes({0});
    const std::string data = file + Bytes({0, 0}) + "trailing garbage";
    TReader reader(data, s.Options(false));
    EXPECT_EQ(reader.ReadComponents().size(), 1u);
    // Position is the byte count consumed: exactly the file, with the two extra zero bytes and the
    // trailing text left unread.
    EXPECT_EQ(reader.Position(), file.size());
}

// Each case holds one faulty property. The message reads "Error reading <component>.<path>:
// <reason>", and check confirms the field keeps its default while the pair after it is still read.
TEST(StreamReader, ItemErrorsAreReportedAndSkipped) {
    struct Case {
        const char* name;
        std::string props; // pairs between Left and the record's end
        std::string error; // the reported text
        void (*check)(const TWidget& w);
    };
    // In the first case the unknown property's value is a list of an integer and a string; it is
    // skipped as a whole, so the reader lands exactly on the Caption pair after it.
    const Case cases[] = {
        {"unknown property", P("Nope", Bytes({1, 2, 5, 6}) + S("x") + Bytes({0})) + P("Caption", Bytes({6}) + S("ok")),
         "Error reading W.Nope: Property Nope does not exist", [](const TWidget& w) { EXPECT_EQ(w.caption, "ok"); }},
        {"string for an integer", P("Color", Bytes({6}) + S("red")) + P("Checked", Bytes({9})),
         "Error reading W.Color: Invalid property value: expected an integer or a TColor identifier, found the "
         "string 'red'",
         [](const TWidget& w) {
             EXPECT_EQ(w.color, 0);
             EXPECT_TRUE(w.checked);
         }},
        {"unknown identifier", P("Color", Bytes({7}) + S("clPuce")),
         "Error reading W.Color: Invalid property value: expected a TColor identifier, found the identifier 'clPuce'",
         [](const TWidget& w) { EXPECT_EQ(w.color, 0); }},
        {"enumeration name of another type", P("Align", Bytes({7}) + S("taCenter")),
         "Error reading W.Align: Invalid property value: expected a value of TAlign, found the identifier 'taCenter'",
         [](const TWidget& w) { EXPECT_EQ(w.align, alNone); }},
        {"set with an unknown element", P("Options", Bytes({11}) + S("ooBold") + S("ooNope") + Bytes({0})),
         "Error reading W.Options: Invalid property value: expected an element of TOption, found the element 'ooNope'",
         [](const TWidget& w) { EXPECT_EQ(w.options, 0); }},
        {"path through a non-object", P("Caption.Size", Bytes({2, 1})),
         "Error reading W.Caption.Size: Invalid property path", [](const TWidget&) {}},
        {"empty path part", P("Font..Size", Bytes({2, 1})), "Error reading W.Font..Size: Invalid property path",
         [](const TWidget& w) { EXPECT_EQ(w.font->size, 8); }},
        {"read-only property", P("Count", Bytes({2, 9})), "Error reading W.Count: Property is read-only",
         [](const TWidget& w) { EXPECT_EQ(w.count, 3); }},
        {"two characters for a char", P("Letter", Bytes({6}) + S("ab")),
         "Error reading W.Letter: Invalid property value: expected one character of code 0 to 255, found the string "
         "'ab'",
         [](const TWidget& w) { EXPECT_EQ(w.letter, 0); }},
        {"handler the root does not publish", P("OnClick", Bytes({7}) + S("NoSuchHandler")),
         "Error reading W.OnClick: Invalid property value: expected a method published by TRootForm, found "
         "'NoSuchHandler'",
         [](const TWidget& w) { EXPECT_FALSE(w.onClick); }},
        {"handler of another signature", P("OnClick", Bytes({7}) + S("OtherSignature")),
         "Error reading W.OnClick: Invalid property value: expected a handler with the event's parameters, found "
         "'OtherSignature', which takes others",
         [](const TWidget& w) { EXPECT_FALSE(w.onClick); }},
        {"collection for a string", P("Caption", Bytes({14, 1, 0, 0})) + P("Checked", Bytes({9})),
         "Error reading W.Caption: Invalid property value: expected a string, found a collection",
         [](const TWidget& w) { EXPECT_TRUE(w.checked); }},
        {"Int64 code for an integer", P("Color", Bytes({19, 1, 0, 0, 0, 0, 0, 0, 0})),
         "Error reading W.Color: Invalid property value: expected an integer or a TColor identifier, found the 64-bit "
         "integer 1",
         [](const TWidget&) {}},
        // The setters of owned objects copy, and there is nothing to copy from nil.
        // A string list's lines are a property value like the others.
        {"string for a string list", P("Lines.Strings", Bytes({6}) + S("x")) + P("Checked", Bytes({9})),
         "Error reading W.Lines.Strings: Invalid property value: expected a list of strings, found a string",
         [](const TWidget& w) { EXPECT_TRUE(w.checked); }},
        {"integer line in a string list", P("Lines.Strings", Bytes({1, 6}) + S("a") + Bytes({2, 5, 0})) + P("Caption", Bytes({6}) + S("ok")),
         "Error reading W.Lines.Strings: Invalid property value: expected a string, found an integer in line 2",
         [](const TWidget& w) {
             EXPECT_TRUE(w.lines->lines.empty());
             EXPECT_EQ(w.caption, "ok");
         }},
        {"nil for an owned object", P("Lines", Bytes({13})) + P("Checked", Bytes({9})),
         "Error reading W.Lines: Cannot assign a nil to a TLines",
         [](const TWidget& w) {
             EXPECT_NE(w.lines, nullptr);
             EXPECT_TRUE(w.checked);
         }},
        {"nil for an owned collection", P("Items", Bytes({13})),
         "Error reading W.Items: Cannot assign a nil to a TOwnedCollection",
         [](const TWidget& w) { EXPECT_NE(w.items, nullptr); }},
    };
    // Lenient pass first: exactly one message, and the widget exists with the good pairs applied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.Load(WidgetFile(c.props) + Bytes({0}));
        ASSERT_EQ(s.errors.size(), 1u);
        EXPECT_EQ(s.errors[0], c.error);
        const TWidget* w = s.Find("W");
        ASSERT_NE(w, nullptr);
        c.check(*w);

        // Without an error handler the same file fails as a whole and leaves nothing behind.
        Stage strict;
        // The strict pass reports the same text through the exception, and neither W nor any child
        // of stage survives the failed read.
        EXPECT_EQ(ReadError(strict, WidgetFile(c.props) + Bytes({0}), false), c.error);
        EXPECT_EQ(strict.Find("W"), nullptr);
        EXPECT_EQ(strict.stage->children.size(), 0u);
    }
}

// Codes other than the writer's own that the reader takes: an integer for a float, code 4 for an
// Int64, the identifier TRUE for a Boolean, the identifier Null for the enumeration value written
// as code 0, a wide string for text, an empty short string for a char (giving character 0), and
// nil (code 13) for a reference and an event.
TEST(StreamReader, AcceptedAlternativeCodes) {
    Stage s;
    s.Load(WidgetFile(P("Ratio", Bytes({2, 7})) + P("Big", Bytes({4, 1, 0, 0, 0})) +
                      P("Checked", Bytes({7}) + S("TRUE")) + P("Tri", Bytes({7}) + S("Null")) +
                      P("Caption", Bytes({18}) + LE32(1) + Bytes({0x3D, 0xD8})) + P("Letter", Bytes({6, 0})) +
                      P("Buddy", Bytes({13})) + P("OnClick", Bytes({13}))) +
           Bytes({0}));
    EXPECT_TRUE(s.errors.empty());
    const TWidget* w = s.Find("W");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ratio, 7.0);
    EXPECT_EQ(w->big, 1);
    EXPECT_TRUE(w->checked);
    EXPECT_EQ(w->tri, trNull);
    // The single UTF-16 unit 0xD83D is a high surrogate with nothing after it.
    EXPECT_EQ(w->caption, "\xEF\xBF\xBD"); // an unpaired surrogate becomes U+FFFD
    EXPECT_EQ(w->letter, 0);
}

// Each float kind takes its own code and any integer; code 5, which the writer uses for all of
// them, is taken by all, so what was written reads back.
TEST(StreamReader, FloatKindsTakeTheirOwnCodes) {
    const std::string single15 = Bytes({15, 0x00, 0x00, 0xC0, 0x3F}); // 1.5
    const std::string extended5 = Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}); // 1.0
    const std::string currency16 = Bytes({16, 0x39, 0x30, 0, 0, 0, 0, 0, 0}); // 12345 / 10000
    const std::string date17 = Bytes({17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}); // 1.5
    const std::string int8 = Bytes({2, 7});
    struct Case {
        const char* property;
        std::string value;
        double expected; // NaN: the value is refused
    };
    // NaN marks a refused case; it never compares equal, so the loop tests it with isnan.
    const double refused = std::nan("");
    const Case cases[] = {
        {"Amount", single15, 1.5},
        {"Amount", extended5, 1.0},
        {"Amount", int8, 7.0},
        {"Amount", currency16, refused},
        {"Amount", date17, refused},
        {"Price", currency16, 1.2345},
        {"Price", extended5, 1.0},
        {"Price", int8, 7.0},
        {"Price", single15, refused},
        {"Price", date17, refused},
        {"When", date17, 1.5},
        {"When", extended5, 1.0},
        {"When", int8, 7.0},
        {"When", single15, refused},
        {"When", currency16, refused},
        {"Ratio", extended5, 1.0},
        {"Ratio", int8, 7.0},
        {"Ratio", single15, refused},
        {"Ratio", currency16, refused},
        {"Ratio", date17, refused},
    };
    for (const Case& c : cases) {
        // The trace names the property and its leading code byte, e.g. "Price code 16".
        SCOPED_TRACE(std::string(c.property) + " code " + std::to_string(static_cast<int>(c.value[0])));
        Stage s;
        s.Load(WidgetFile(P(c.property, c.value) + P("Checked", Bytes({9}))) + Bytes({0}));
        const TWidget* w = s.Find("W");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->checked); // the next property is read either way
        const std::string property = c.property;
        // Picks the field that belongs to the case's property name; any other name falls back to
        // ratio.
        const double got = property == "Amount"  ? w->amount
                           : property == "Price" ? w->price
                           : property == "When"  ? w->when
                                                 : w->ratio;
        if (std::isnan(c.expected)) {
            // The error says which codes the property takes and what the file holds.
            const std::map<std::string, std::string> takes = {
                {"Amount", "an extended or single float or an integer"},
                {"Price", "an extended float, a currency value or an integer"},
                {"When", "an extended float, a date or an integer"},
                {"Ratio", "an extended float or an integer"}};
            // The found text is picked by the case's first byte, the code; only codes 15, 16 and
            // 17 are ever refused here.
            const std::map<int, std::string> found = {{15, "a single float"}, {16, "a currency value"}, {17, "a date"}};
            EXPECT_EQ(s.errors,
                      std::vector<std::string>{"Error reading W." + property + ": Invalid property value: expected " +
                                               takes.at(property) + ", found " + found.at(c.value[0])});
            // A refused value leaves the field at its default of 0.
            EXPECT_EQ(got, 0.0);
        } else {
            EXPECT_TRUE(s.errors.empty());
            // A near-equality check, because 12345 / 10000 and the other converted values need not
            // be exact doubles.
            EXPECT_DOUBLE_EQ(got, c.expected);
        }
    }
}

// TNope is unknown, so its record is skipped together with its nested child Inside. TFontish is
// known but not a component class, so its record is skipped too. Only After is created.
TEST(StreamReader, UnknownClassesSkipTheirRecordWithChildren) {
    const std::string unknown = "TPF0" + S("TNope") + S("X") + P("Left", Bytes({2, 1})) + Bytes({0}) + S("TWidget") +
                                S("Inside") + Bytes({0, 0}) + Bytes({0});
    const std::string file =
        unknown + WidgetFile("", "After") + "TPF0" + S("TFontish") + S("F") + Bytes({0, 0}) + Bytes({0});
    Stage s;
    const auto top = s.Load(file);
    EXPECT_EQ(s.errors, (std::vector<std::string>{"Class TNope not found", "Class TFontish is not a component class"}));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->GetName(), "After");
    EXPECT_EQ(s.Find("Inside"), nullptr);

    Stage strict;
    // Strict reading stops at the first of the two errors.
    EXPECT_EQ(ReadError(strict, file, false), "Class TNope not found");
}

// The second W is refused and its whole record is skipped, so its Buddy text "w" is never
// resolved. An unknown name gives nil without any message, and "Stage.Owner" goes through the
// named component Stage to its owner, the root.
TEST(StreamReader, NameClashesAndReferences) {
    Stage s;
    // A second W is refused by the owner (no renaming callback here): its record is skipped.
    const std::string twice = WidgetFile("") + WidgetFile(P("Buddy", Bytes({7}) + S("w"))) +
                              WidgetFile(P("Buddy", Bytes({7}) + S("Ghost")), "Z") +
                              WidgetFile(P("Buddy", Bytes({7}) + S("Stage.Owner")), "Y") + Bytes({0});
    const auto top = s.Load(twice);
    EXPECT_EQ(s.errors, std::vector<std::string>{"A component named W already exists"});
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(s.Find("Z")->buddy, nullptr); // an unknown name leaves nil
    EXPECT_EQ(s.Find("Y")->buddy, s.root.get()); // through the named owner

    // With a renaming callback the clash gets a new name, and references still resolve.
    Stage r;
    TReaderOptions o = r.Options(true);
    // The callback may change the name before it is set. Here any name the root already holds
    // becomes W2, so the second record is read as W2 and its Buddy "W" still finds the first
    // widget.
    o.OnSetName = [&](TComponent*, std::string& name) {
        if (r.root->FindComponent(name)) name = "W2";
    };
    const std::string data = WidgetFile("") + WidgetFile(P("Buddy", Bytes({7}) + S("W"))) + Bytes({0});
    TReader reader(data, o);
    EXPECT_EQ(reader.ReadComponents().size(), 2u);
    EXPECT_EQ(r.Find("W2")->buddy, r.Find("W"));
}

// OnFindMethod is asked once with the handler name. Returning an empty TMethod leaves the event
// unset, and the strict read still finishes, so no error was raised.
TEST(StreamReader, LenientHandlerLookupLeavesTheEvent) {
    Stage s;
    TReaderOptions o = s.Options(false);
    int asked = 0;
    o.OnFindMethod = [&](const std::string& name) {
        EXPECT_EQ(name, "Missing");
        ++asked;
        return TMethod();
    };
    const std::string data = WidgetFile(P("OnClick", Bytes({7}) + S("Missing"))) + Bytes({0});
    TReader reader(data, o);
    EXPECT_EQ(reader.ReadComponents().size(), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(s.Find("W")->onClick);
}

TEST(StreamReader, CollectionsAreClearedUnlessTheValueIsEmpty) {
    // {14, 0} is an empty collection: the code and at once the end.
    Stage s;
    s.Load(WidgetFile(P("Items", Bytes({14, 0}))) + Bytes({0}));
    EXPECT_EQ(s.Find("W")->items->GetCount(), 0);
    Stage t;
    // An order number before an item is read and ignored.
    t.Load(WidgetFile(P("Items", Bytes({14, 2, 7, 1}) + P("Value", Bytes({2, 4})) + Bytes({0, 1, 0, 0}))) + Bytes({0}));
    ASSERT_EQ(t.Find("W")->items->GetCount(), 2);
    EXPECT_EQ(static_cast<TItem*>(t.Find("W")->items->GetItem(0))->value, 4);
    EXPECT_TRUE(t.errors.empty());
}

// These failures end the read even though the stage's handler accepts item errors. The live-object
// count shows every object made during the read was freed, and stage is left without children.
TEST(StreamReader, BadStreamsFailClearlyAndLeaveNothing) {
    const std::string good = WidgetFile(P("Caption", Bytes({6}) + S("x"))) + Bytes({0});
    struct Case {
        const char* name;
        std::string data;
        std::string error;
    };
    // A cut stream says where its data ends: after the last byte of the case's data.
    const std::string Ends = "Stream read error: the data ends at byte ";
    // Stream-end cases have no closing bytes. A length of 0x7FFFFFFF, 0xFFFFFFFF, or a unit count
    // of 0x40000000 reaches past the data, so each is reported as the data ending.
    const Case cases[] = {
        {"empty file", "", Ends},
        {"bad signature", "TPF1" + good.substr(4), "Invalid stream format"},
        {"value code beyond 20", WidgetFile(P("Caption", Bytes({21}))) + Bytes({0}), "Invalid stream format"},
        {"long string longer than the file", WidgetFile(P("Caption", Bytes({12}) + LE32(0x7FFFFFFF) + "abc")), Ends},
        {"negative length", WidgetFile(P("Data", Bytes({10}) + LE32(0xFFFFFFFF))), Ends},
        {"wide string count beyond the file", WidgetFile(P("Caption", Bytes({18}) + LE32(0x40000000))), Ends},
        {"binary property of the wrong kind", WidgetFile(P("Data", Bytes({6}) + S("x"))) + Bytes({0}),
         "Invalid property value: expected a byte block, found a string"},
        {"collection item without a list", WidgetFile(P("Items", Bytes({14, 6, 0}))) + Bytes({0}),
         "Invalid stream format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        const size_t live = TLiveObjects::Count();
        // For a stream-end case the expected text carries the case's own byte count: an empty file
        // gives "... byte 0".
        EXPECT_EQ(ReadError(s, c.data), c.error == Ends ? Ends + std::to_string(c.data.size()) : c.error);
        EXPECT_EQ(TLiveObjects::Count(), live);
        EXPECT_EQ(s.stage->children.size(), 0u);
    }
}

// The saved file mixes a UTF-8 caption, a float, a set, a string list, a byte block, a collection
// item and a child. Every prefix from empty up to two bytes short of the whole file must fail, and
// must free all it made.
TEST(StreamReader, EveryTruncationFailsCleanly) {
    Stage source;
    TWidget* w = source.AddWidget("Panel1");
    w->caption = "Caf\xC3\xA9";
    w->ratio = 2;
    w->options = 3;
    w->lines->lines = {"a"};
    w->data = "xyz";
    static_cast<TItem*>(w->items->Add())->caption = "i";
    source.AddWidget("Child")->SetParentComponent(w);
    source.stage->children.pop_back();
    const std::string file = source.Save();
    for (size_t length = 0; length + 1 < file.size(); ++length) {
        SCOPED_TRACE(length);
        Stage s;
        const size_t live = TLiveObjects::Count();
        EXPECT_NE(ReadError(s, std::string_view(file).substr(0, length)), "no error");
        EXPECT_EQ(TLiveObjects::Count(), live);
    }
}

// Each level adds a TWidget record with an empty name and a closed property list but an open child
// list. That gives MaxNestingDepth + 1 levels, which are then closed by as many zero bytes and the
// file end.
TEST(StreamReader, NestingIsLimited) {
    // Children nested one level deeper than allowed.
    std::string deep = "TPF0";
    for (int i = 0; i <= MaxNestingDepth; ++i) deep += S("TWidget") + S("") + Bytes({0});
    for (int i = 0; i <= MaxNestingDepth; ++i) deep += Bytes({0});
    deep += Bytes({0});
    Stage s;
    EXPECT_EQ(ReadError(s, deep), "Component data nested too deeply");
    EXPECT_EQ(s.stage->children.size(), 0u);

    // Lists nested too deeply inside a skipped value.
    std::string lists(MaxNestingDepth + 2, '\x01');
    Stage t;
    EXPECT_EQ(ReadError(t, WidgetFile(P("Nope", lists))), "Component data nested too deeply");
}

// A and B are complete records, but the third stops after its class name. The whole read fails,
// and the two components already made are freed rather than left under the root.
TEST(StreamReader, CreatedComponentsAreFreedWhenALaterRecordFails) {
    Stage s;
    const size_t live = TLiveObjects::Count();
    const std::string file = WidgetFile("", "A") + WidgetFile("", "B") + "TPF0" + S("TWidget");
    EXPECT_EQ(ReadError(s, file), "Stream read error: the data ends at byte " + std::to_string(file.size()));
    EXPECT_EQ(s.Find("A"), nullptr);
    EXPECT_EQ(s.Find("B"), nullptr);
    EXPECT_EQ(TLiveObjects::Count(), live);
}

// The form is written at the stream's current position, after two unrelated bytes. The end
// position is 2 plus the size of the same form saved to a string, and the appended tail is never
// read.
TEST(StreamReader, ThroughAMemoryStream) {
    Stage s;
    s.AddWidget("A")->caption = "first";
    s.AddWidget("B");
    TMemoryStream stream;
    stream.Write("xy", 2); // the form starts behind other data
    WriteComponentsTo(stream, s.root.get(), {s.Find("A"), s.Find("B")});
    const int64_t end = stream.GetPosition();
    stream.Write("tail", 4);
    EXPECT_EQ(end, 2 + static_cast<int64_t>(s.Save().size()));

    Stage t;
    stream.SetPosition(2);
    // Reading starts at offset 2, where the form begins, and stops right after its closing 0x00,
    // before the tail.
    const auto top = ReadComponentsFrom(stream, t.Options(false));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(t.Find("A")->caption, "first");
    EXPECT_EQ(stream.GetPosition(), end); // right behind the closing 0x00

    // A failed read leaves nothing and still moves the stream to where reading stopped.
    TMemoryStream broken;
    // One complete record, then a second signature with nothing after it, so the read fails at the
    // end of the data.
    const std::string bad = WidgetFile("", "C") + "TPF0";
    broken.Write(bad.data(), static_cast<int64_t>(bad.size()));
    broken.SetPosition(0);
    Stage u;
    EXPECT_THROW(ReadComponentsFrom(broken, u.Options(false)), EReadError);
    EXPECT_EQ(u.Find("C"), nullptr);
    // The stream was moved to the end of the data, where reading stopped.
    EXPECT_EQ(broken.GetPosition(), static_cast<int64_t>(bad.size()));
}

TEST(StreamReader, PrefixFlags) {
    // Flag 2 with a position; flag 4 (inline) and flag 1 (an ancestor, which never exists here)
    // are item errors whose records are skipped with their children.
    const auto record = [](int prefix, const std::string& position, const std::string& name) {
        // The prefix byte 0xF0 carries its flags in the low bits and comes before the class name;
        // position holds the bytes that flag 2 adds.
        return "TPF0" + Bytes({prefix}) + position + S("TWidget") + S(name) + Bytes({0, 0});
    };
    const std::string inlineWithChild =
        "TPF0" + Bytes({0xF4}) + S("TWidget") + S("Inline") + Bytes({0}) + S("TWidget") + S("Inner") + Bytes({0, 0, 0});
    Stage s;
    // First carries flag 2 with position 0 (code 2, value 0), so it is put at index 0 among
    // stage's children, ahead of A and B read earlier. The four kept children are First, A, B and
    // After.
    s.Load(record(0xF0, "", "A") + record(0xF0, "", "B") + record(0xF2, Bytes({2, 0}), "First") + inlineWithChild +
           record(0xF1, "", "Inherited") + record(0xF0, "", "After") + Bytes({0}));
    EXPECT_EQ(s.errors, (std::vector<std::string>{"Inline component 'Inline' not supported",
                                                  "Ancestor for 'Inherited' not found"}));
    ASSERT_EQ(s.stage->children.size(), 4u);
    EXPECT_EQ(s.stage->children[0]->GetName(), "First");
    EXPECT_EQ(s.stage->children[1]->GetName(), "A");
    EXPECT_EQ(s.Find("Inline"), nullptr);
    EXPECT_EQ(s.Find("Inner"), nullptr);
    EXPECT_NE(s.Find("After"), nullptr);
}

// The LE32 count is in 16-bit units, i.e. the byte length halved. Each case expects the UTF-8 text
// the units become.
TEST(StreamReader, WideStringsBecomeUtf8) {
    struct Case {
        const char* name;
        std::string units;
        std::string text;
    };
    const Case cases[] = {
        {"surrogate pair", Bytes({0x34, 0xD8, 0x1E, 0xDD}), "\xF0\x9D\x84\x9E"},
        {"latin letter", Bytes({0xE9, 0x00}), "\xC3\xA9"},
        {"lone low surrogate", Bytes({0x1E, 0xDD, 0x41, 0x00}),
         "\xEF\xBF\xBD"
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        // Two units for the pair, one for the Latin letter, two for the lone surrogate and 'A'.
        s.Load(WidgetFile(P("Caption", Bytes({18}) + LE32(static_cast<uint32_t>(c.units.size() / 2)) + c.units)) +
               Bytes({0}));
        EXPECT_TRUE(s.errors.empty());
        EXPECT_EQ(s.Find("W")->caption, c.text);
    }
}

// FindClass returning null shows TFieldOnly was never registered, yet the reader still builds a
// component of that class from its name without an error.
TEST(StreamReader, ClassesOfTheRootsFieldsNeedNoRegistration) {
    Stage s;
    const auto top = s.Load("TPF0" + S("TFieldOnly") + S("F") + Bytes({0, 0}) + Bytes({0}));
    EXPECT_TRUE(s.errors.empty());
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->ClassName(), "TFieldOnly");
    EXPECT_EQ(FindClass("TFieldOnly"), nullptr);
}

// The item made by the first Items value waits to resolve Link to "W" at the end of the read. The
// second Items value clears the collection and frees that item, so only the new item's Link to the
// root is resolved, and without error.
TEST(StreamReader, ReferencesOfItemsFreedLaterInTheRecordAreDropped) {
    Stage s;
    // The first Items value makes an item whose Link waits for the end of the read; the second
    // Items value clears the collection and so frees that item again.
    const std::string items1 = P("Items", Bytes({14, 1}) + P("Link", Bytes({7}) + S("W")) + Bytes({0, 0}));
    const std::string items2 = P("Items", Bytes({14, 1}) + P("Link", Bytes({7}) + S("Owner")) + Bytes({0, 0}));
    s.Load(WidgetFile(items1 + items2) + Bytes({0}));
    EXPECT_TRUE(s.errors.empty());
    ASSERT_EQ(s.Find("W")->items->GetCount(), 1);
    EXPECT_EQ(static_cast<TItem*>(s.Find("W")->items->GetItem(0))->link, s.root.get());
}

// ============================================================================ sub-components

namespace {

// A component that owns another one and shows it through a read-only property, as a control
// shows a built-in part of itself.
class TInnerPart : public TComponent {
    // Makes TInnerPart a class the library can describe; its one published property, Caption, is
    // declared with WINLIB_DEFINE_CLASS below.
    WINLIB_OBJECT
public:
    explicit TInnerPart(TComponent* owner) : TComponent(owner) {}
    std::string caption;
};
WINLIB_DEFINE_CLASS(TInnerPart, TComponent, [](TClassMembers& m) { m.Add(Prop("Caption", &TInnerPart::caption)); })

class TOuterPart : public TComponent {
    WINLIB_OBJECT
public:
    // The inner part is created with this object as owner and flagged as a sub-component, which
    // makes the writer store its properties under the holder's path.
    explicit TOuterPart(TComponent* owner) : TComponent(owner), inner(new TInnerPart(this)) {
        inner->SetSubComponent(true);
    }
    // Inner is published through this getter alone, with no setter, so the property is read-only.
    TInnerPart* GetInner() const { return inner; }
    TInnerPart* inner;
};
WINLIB_DEFINE_CLASS(TOuterPart, TComponent, [](TClassMembers& m) { m.Add(Prop("Inner", &TOuterPart::GetInner)); })

} // namespace

TEST(StreamWriter, ReadOnlyPropertiesAreWrittenOnlyForSubComponents) {
    TComponent root(nullptr);
    auto* outer = new TOuterPart(&root);
    outer->SetName("O");
    outer->inner->caption = "x";
    // Writes only outer, with root as the writer's root; outer has no children, so the file ends 0
    // 0 0.
    const auto save = [&] {
        std::string out;
        TWriter writer(out, &root);
        writer.WriteComponents({outer});
        return out;
    };
    // The sub-component's properties go out under the holder's path.
    const std::string written =
        "TPF0" + S("TOuterPart") + S("O") + P("Inner.Caption", Bytes({6}) + S("x")) + Bytes({0, 0, 0});
    EXPECT_EQ(save(), written);
    // An ordinary component behind a read-only property is neither a reference nor nested.
    outer->inner->SetSubComponent(false);
    EXPECT_EQ(save(), "TPF0" + S("TOuterPart") + S("O") + Bytes({0, 0, 0}));

    // A registry holding only TOuterPart; TInnerPart is never looked up by name, because the inner
    // part is reached through the Inner property.
    TClassRegistry registry;
    registry.Register(TOuterPart::StaticClass());
    TComponent target(nullptr);
    std::vector<std::string> errors;
    TReaderOptions options;
    options.Root = &target;
    options.Registry = &registry;
    options.OnError = [&](const std::string& message) {
        errors.push_back(message);
        return true;
    };
    // A nested value reaches the sub-component; a value for the read-only property itself is
    // refused and skipped.
    const std::string data = "TPF0" + S("TOuterPart") + S("O") + P("Inner", Bytes({7}) + S("O")) +
                             P("Inner.Caption", Bytes({6}) + S("y")) + Bytes({0, 0, 0});
    TReader reader(data, options);
    const auto top = reader.ReadComponents();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(static_cast<TOuterPart*>(top[0])->inner->caption, "y");
    EXPECT_EQ(errors, std::vector<std::string>{"Error reading O.Inner: Property is read-only"});
}

} // namespace streaming_test
