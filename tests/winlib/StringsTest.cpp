// StringsTest.cpp — TStrings and TStringList: text forms, names and values, sorting, errors.
#include "winlib/Strings.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Graphics.h"
#include "winlib/Streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

// Copies every string by index through GetCount and GetString, so each expectation compares the
// whole list at once, and a bad index inside the list would throw here rather than pass quietly.
std::vector<std::string> Lines(const TStrings& list) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < list.GetCount(); ++i) lines.push_back(list.GetString(i));
    return lines;
}

using L = std::vector<std::string>;

// SetTextStr takes LF, CR and CR LF as line ends, but only CR followed by LF counts as one end, so
// LF then CR yields an empty line between. A final line end adds no empty last line, so "\n" gives
// one empty line. Bytes pass through unchanged.
TEST(Strings, SetTextAcceptsEveryLineEnd) {
    const struct {
        const char* name;
        std::string text;
        L lines;
    } cases[] = {
        {"empty", "", {}},
        {"one line", "a", {"a"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"CR", "a\rb", {"a", "b"}},
        {"mixed", "a\r\n\nb\rc\n", {"a", "", "b", "c"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"lone line end", "\n", {""}},
        {"blank lines kept", "\n\n x \n", {"", "", " x "}},
        {"bytes kept", "\xE9t\xC3\xA9", {"\xE9t\xC3\xA9"}},
    };
    // Each case uses a fresh list, so no lines carry over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.SetTextStr(c.text);
        EXPECT_EQ(Lines(list), c.lines);
    }
}

// GetTextStr puts one LF after every line, the last included. An empty list gives "", and an empty
// line in the middle gives two LFs in a row.
TEST(Strings, TextJoinsWithLineFeeds) {
    TStringList list;
    EXPECT_EQ(list.GetTextStr(), "");
    list.Add("a");
    list.Add("");
    list.Add("b");
    EXPECT_EQ(list.GetTextStr(), "a\n\nb\n");
    EXPECT_EQ(list.GetText(), "a\n\nb\n");
    // Reading stops at the embedded NUL, so "z" never arrives and the CR LF before "y" counts as
    // one line end.
    list.SetText("x\r\ny\0z");
    EXPECT_EQ(Lines(list), (L{"x", "y"}));
}

// Writing quotes an item only when it is empty or holds a space, comma or quote, and doubles any
// quote inside it. Reading the written text back must give the same lines.
TEST(Strings, CommaTextBothWays) {
    const struct {
        L lines;
        std::string comma;
    } writes[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c,d", "say \"hi\"", ""}, "\"a b\",\"c,d\",\"say \"\"hi\"\"\",\"\""},
        {{"x", "", "y"}, "x,\"\",y"},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.comma);
        TStringList list;
        for (const auto& s : c.lines) list.Add(s);
        EXPECT_EQ(list.GetCommaText(), c.comma);
        TStringList back;
        back.SetCommaText(c.comma);
        EXPECT_EQ(Lines(back), c.lines);
    }
    // Reading trims spaces around items and treats a space outside quotes as a separator. An empty
    // item between commas is kept, a trailing comma adds nothing, an unclosed quote takes the rest
    // of the text, and text after a closing quote starts a new item.
    const struct {
        std::string comma;
        L lines;
    } reads[] = {
        {"  a ,  b  ", {"a", "b"}}, {"a b", {"a", "b"}},    {"a,,b", {"a", "", "b"}}, {"a,", {"a"}},
        {"\"open", {"open"}},       {"\"q\"x", {"q", "x"}},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.comma);
        TStringList list;
        list.SetCommaText(c.comma);
        EXPECT_EQ(Lines(list), c.lines);
    }
}

// A name is the text before the first '=', and a line without '=' has an empty name. Name lookup
// ignores case, and the value is everything after the first '=', so "A=b=c" gives "b=c".
TEST(Strings, NamesAndValues) {
    TStringList list;
    list.SetTextStr("Width=10\nheight=20\nplain\nEmpty=\nA=b=c\n");
    EXPECT_EQ(list.GetName(0), "Width");
    EXPECT_EQ(list.GetName(2), "");
    EXPECT_EQ(list.GetValue("WIDTH"), "10");
    EXPECT_EQ(list.GetValue("Height"), "20");
    EXPECT_EQ(list.GetValue("plain"), "");
    EXPECT_EQ(list.GetValue("A"), "b=c");
    EXPECT_EQ(list.IndexOfName("empty"), 3);
    EXPECT_EQ(list.IndexOfName("missing"), -1);
    // An existing name's line is rewritten in place. A new name is appended at the end, index 5 of
    // 6 lines. An empty value deletes the line, so the count goes from 6 back to 5.
    list.SetValue("height", "30");
    EXPECT_EQ(list.GetString(1), "height=30");
    list.SetValue("Depth", "5");
    EXPECT_EQ(list.GetString(5), "Depth=5");
    list.SetValue("Width", "");
    EXPECT_EQ(list.IndexOfName("Width"), -1);
    EXPECT_EQ(list.GetCount(), 5);
}

// Case folding covers ASCII letters only. The upper-case form of the last item has different
// non-ASCII bytes, so it is not found.
TEST(Strings, IndexOfIgnoresAsciiCaseOnly) {
    TStringList list;
    list.SetCommaText("Alpha,beta,\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(list.IndexOf("ALPHA"), 0);
    EXPECT_EQ(list.IndexOf("Beta"), 1);
    EXPECT_EQ(list.IndexOf("\xC3\xA9t\xC3\xA9"), 2);
    EXPECT_EQ(list.IndexOf("\xC3\x89T\xC3\x89"), -1);
    EXPECT_EQ(list.IndexOf("gamma"), -1);
}

// Every call that rejects an index throws EListError naming the offending index. Insert at 2 fails
// on a one-line list, where 0 and 1 are allowed. Exchange names its bad second index 7, and Move
// names its bad source 4.
TEST(Strings, IndexErrorsNameTheIndex) {
    TStringList list;
    list.Add("a");
    std::string scratch;
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"get", [&] { (void)list.GetString(1); }, "List index out of bounds (1)"},
        {"get negative", [&] { (void)list.GetString(-1); }, "List index out of bounds (-1)"},
        {"view", [&] { (void)list.ViewString(1, scratch); }, "List index out of bounds (1)"},
        {"view negative", [&] { (void)list.ViewString(-1, scratch); }, "List index out of bounds (-1)"},
        {"put", [&] { list.SetString(2, "x"); }, "List index out of bounds (2)"},
        {"object", [&] { (void)list.GetObjectAt(5); }, "List index out of bounds (5)"},
        {"names", [&] { (void)list.GetName(3); }, "List index out of bounds (3)"},
        {"delete", [&] { list.Delete(1); }, "List index out of bounds (1)"},
        {"insert", [&] { list.Insert(2, "x"); }, "List index out of bounds (2)"},
        {"exchange", [&] { list.Exchange(0, 7); }, "List index out of bounds (7)"},
        {"move", [&] { list.Move(4, 0); }, "List index out of bounds (4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // None of the rejected calls changed the list.
    EXPECT_EQ(Lines(list), (L{"a"}));
}

// Each object travels with its string. Inserting at 0 moves it from index 0 to 1, Move(1, 3) takes
// "a" out and puts it last, and Exchange(0, 3) brings it to the front.
TEST(Strings, InsertMoveExchangeKeepObjects) {
    TStringList list;
    auto* one = reinterpret_cast<TObject*>(&list); // any distinct address serves as an object
    list.SetCommaText("a,b,c");
    list.SetObjectAt(0, one);
    list.Insert(0, "first");
    EXPECT_EQ(Lines(list), (L{"first", "a", "b", "c"}));
    EXPECT_EQ(list.IndexOfObject(one), 1);
    list.Move(1, 3);
    EXPECT_EQ(Lines(list), (L{"first", "b", "c", "a"}));
    EXPECT_EQ(list.GetObjectAt(3), one);
    list.Exchange(0, 3);
    EXPECT_EQ(Lines(list), (L{"a", "b", "c", "first"}));
    EXPECT_EQ(list.GetObjectAt(0), one);
    list.InsertObject(4, "last", one);
    EXPECT_EQ(list.GetObjectAt(4), one);
    // Adding the list to itself copies its five lines and their objects once, giving 10, with the
    // object of index 0 reappearing at 5.
    list.AddStrings(list);
    EXPECT_EQ(list.GetCount(), 10);
    EXPECT_EQ(list.GetObjectAt(5), one);
}

// Sorted comparison ignores ASCII case, so "BANANA" is a duplicate of "Banana". The policy decides
// whether it is dropped, inserted beside the first copy, or refused.
TEST(StringList, SortedAddAndDuplicates) {
    const struct {
        TDuplicates duplicates;
        L lines;
        bool raises;
    } cases[] = {
        {dupIgnore, {"apple", "Banana", "cherry"}, false},
        {dupAccept, {"apple", "BANANA", "Banana", "cherry"}, false},
        {dupError, {"apple", "Banana", "cherry"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.duplicates));
        TStringList list;
        list.SetDuplicates(c.duplicates);
        list.SetSorted(true);
        list.Add("cherry");
        list.Add("Banana");
        list.Add("apple");
        if (c.raises) {
            try {
                list.Add("BANANA");
                ADD_FAILURE() << "no error";
            } catch (const EStringListError& e) {
                EXPECT_STREQ(e.what(), "String list does not allow duplicates");
            }
        } else {
            // Add returns 1 in both cases: with dupIgnore it is the index of the existing
            // "Banana", with dupAccept the slot where "BANANA" went in.
            EXPECT_EQ(list.Add("BANANA"), 1);
        }
        EXPECT_EQ(Lines(list), c.lines);
        int32_t index = -1;
        EXPECT_TRUE(list.Find("banana", index));
        // With dupAccept there are two matches, and Find reports the first one, at index 1.
        EXPECT_EQ(index, 1);
        EXPECT_FALSE(list.Find("blueberry", index));
        // On a miss, Find leaves the insertion point in the index: after the one or two bananas,
        // so 2 or 3.
        EXPECT_EQ(index, c.duplicates == dupAccept ? 3 : 2);
        EXPECT_EQ(list.IndexOf("CHERRY"), static_cast<int32_t>(c.lines.size()) - 1);
    }
}

// On a sorted list, Insert, SetString and Move throw EStringListError before touching the lines,
// so the list stays in order and complete.
TEST(StringList, SortedListRefusesPositionalChangesWithoutLosingLines) {
    TStringList list;
    list.SetCommaText("c,a,b");
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (L{"a", "b", "c"}));
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"insert", [&] { list.Insert(0, "z"); }},
        {"put", [&] { list.SetString(0, "z"); }},
        {"move", [&] { list.Move(0, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EStringListError& e) {
            EXPECT_STREQ(e.what(), "Operation not allowed on sorted string list");
        }
        EXPECT_EQ(Lines(list), (L{"a", "b", "c"}));
    }
    // Sorting uses upper-cased ASCII: '_' sorts after the letters.
    TStringList order;
    order.SetCommaText("_x,b,A,B2");
    // The sort keys are "_X", "B", "A" and "B2". "B" sorts before "B2" as its prefix, and '_'
    // comes after 'Z' in ASCII.
    order.Sort();
    EXPECT_EQ(Lines(order), (L{"A", "b", "B2", "_x"}));
}

// Counts change notifications.
class CountingList : public TStringList {
public:
    // The counters are raised by the overridden hooks, one per notification.
    int changing = 0;
    int changed = 0;

protected:
    void DoChanging() override { ++changing; }
    void DoChange() override { ++changed; }
};

// Outside an update each Add fires one changing/changed pair. BeginUpdate nests, so the inner
// EndUpdate fires nothing, and only the outer one fires a single pair.
TEST(StringList, ChangeNotificationsAndUpdateBatching) {
    CountingList list;
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(list.changing, 2);
    EXPECT_EQ(list.changed, 2);
    list.BeginUpdate();
    list.Add("c");
    list.Delete(0);
    list.BeginUpdate();
    list.Clear();
    list.EndUpdate();
    EXPECT_EQ(list.changed, 2);
    list.EndUpdate();
    // One notification pair for the whole batch.
    EXPECT_EQ(list.changing, 3);
    EXPECT_EQ(list.changed, 3);
    // Replacing all text fires one pair even though three lines arrive.
    list.SetTextStr("x\ny\nz");
    EXPECT_EQ(list.changed, 4);
    list.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(list.changed, 4);
}

// An OnChanging handler may change the list itself; an index checked before it ran is checked
// again, so the change that follows never reaches past the list.
TEST(StringList, ChangingHandlersThatShrinkTheListLeaveNoBadIndex) {
    const struct {
        const char* what;
        std::function<void(TStringList&)> call;
        const char* message;
    } cases[] = {
        {"Delete", [](TStringList& l) { l.Delete(2); }, "List index out of bounds (2)"},
        {"Add", [](TStringList& l) { l.Add("d"); }, "List index out of bounds (3)"},
        {"Insert", [](TStringList& l) { l.Insert(1, "d"); }, "List index out of bounds (1)"},
        {"Strings", [](TStringList& l) { l.SetString(1, "d"); }, "List index out of bounds (1)"},
        {"Objects", [](TStringList& l) { l.SetObjectAt(1, &l); }, "List index out of bounds (1)"},
        {"Exchange", [](TStringList& l) { l.Exchange(0, 2); }, "List index out of bounds (0)"},
        {"Move", [](TStringList& l) { l.Move(0, 2); }, "List index out of bounds (0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStringList list;
        list.SetCommaText("a,b,c");
        // The handler clears itself before Clear, so the Clear inside it does not run the handler
        // again. The list is then empty when the call goes on.
        list.OnChanging = TNotifyEvent([&list](TObject*) {
            list.OnChanging.Clear();
            list.Clear();
        });
        try {
            c.call(list);
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            // Each message names the index checked first. Add names 3, the end of the list before
            // the handler ran, and Exchange names 0, its first index.
            EXPECT_STREQ(e.what(), c.message);
        }
        // The error leaves the list as the handler left it: empty.
        EXPECT_EQ(list.GetCount(), 0);
    }
}

// Equals compares case-sensitively, line by line, and the counts must match too.
TEST(Strings, EqualsAndAssign) {
    TStringList a;
    TStringList b;
    a.SetCommaText("x,y");
    b.SetCommaText("x,Y");
    EXPECT_FALSE(a.Equals(b));
    b.AssignStrings(a);
    EXPECT_TRUE(a.Equals(b));
    b.Add("z");
    EXPECT_FALSE(a.Equals(b));
}

// The file is built in a fresh temporary directory, which is removed at the end.
TEST(Strings, FilesAreBytesWithLineFeeds) {
    char pattern[] = "/tmp/kelvory-strings-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/list";
    {
        TFileStream file(path, fmCreate);
        // 14 bytes: "one\r\n" is 5, "tw\xE9\r" is 4 and "three" is 5, covering CR LF, a lone CR
        // and no final line end.
        file.WriteBuffer("one\r\ntw\xE9\rthree", 14);
    }
    TStringList list;
    list.LoadFromFile(path);
    EXPECT_EQ(Lines(list), (L{"one", "tw\xE9", "three"}));
    list.SaveToFile(path);
    TFileStream file(path, fmOpenRead);
    // Saving writes an LF after every line, whatever line ends were read.
    EXPECT_EQ(file.ReadRest(), "one\ntw\xE9\nthree\n");
    // A failed open throws EFOpenError and keeps the three lines already loaded.
    EXPECT_THROW(list.LoadFromFile(dir + "/missing"), EFOpenError);
    EXPECT_EQ(list.GetCount(), 3);
    std::filesystem::remove_all(dir);
}

// Loading starts at the stream's position, so the five bytes "skip|" are never read.
TEST(Strings, StreamsReadFromThePosition) {
    TMemoryStream stream;
    stream.WriteBuffer("skip|a\nb", 8);
    stream.SetPosition(5);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(Lines(list), (L{"a", "b"}));
    TMemoryStream out;
    list.SaveToStream(out);
    EXPECT_EQ(out.GetBytes(), "a\nb\n");
}

} // namespace
} // namespace kelvory::winlib

namespace kelvory::winlib {
namespace {

// The abstract TStrings class refuses Create, while TStringList's class makes a real instance
// through the class object.
TEST(StringClasses, AbstractListRefusesCreationAndAssignCopies) {
    EXPECT_THROW(TStrings::StaticClass().Create(), Exception);
    std::unique_ptr<TObject> made(TStringList::StaticClass().Create());
    auto* list = made->As<TStringList>();
    ASSERT_NE(list, nullptr);
    TStringList source;
    source.SetCommaText("p,q");
    list->Assign(&source);
    EXPECT_EQ(list->GetCommaText(), "p,q");
    int fired = 0;
    // OnChange receives the list itself as sender and fires once for the single Add.
    list->OnChange = TNotifyEvent([&](TObject* sender) {
        EXPECT_EQ(sender, list);
        ++fired;
    });
    list->Add("r");
    EXPECT_EQ(fired, 1);
    TPen pen;
    // Assigning from an unrelated class throws EConvertError naming both classes and leaves the
    // lines as they were.
    try {
        list->Assign(&pen);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TPen to a TStringList");
    }
    EXPECT_EQ(list->GetCommaText(), "p,q,r");
}

} // namespace
} // namespace kelvory::winlib

// ----- form file streaming of string lists -----

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Component.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include "HolderComponent.h"
#include "StreamBytes.h"

namespace strings_test {
namespace {

using namespace kelvory::winlib;

// A component with a published string list, as memos and list boxes have.
using TLinesHolder = kelvory::winlib::test::THolderComponent<TStringList, "TLinesHolder", "Lines">;

using stream_bytes::Str;

// The list is written as one property, "Lines.Strings", holding a list of strings. A short ASCII
// string is written with code 6, while the UTF-8 line takes code 20 with a four-byte length.
TEST(StringsStreaming, LinesAreAListOfStringsUnderTheHoldersPath) {
    TComponent root(nullptr);
    auto* holder = new TLinesHolder(&root);
    holder->SetName("H1");
    holder->Get()->SetTextStr("a\nbc\n\xC3\xA9\n");
    TMemoryStream stream;
    WriteComponentsTo(stream, &root, {holder});
    // 'é' in UTF-8 is not ASCII: code 20 with a 32-bit length.
    const std::string expected = std::string("TPF0") + Str("TLinesHolder") + Str("H1") + Str("Lines.Strings") +
                                 "\x01"
                                 "\x06" +
                                 Str("a") + "\x06" + Str("bc") + std::string("\x14\x02\x00\x00\x00\xC3\xA9", 7) +
                                 std::string("\x00\x00\x00\x00", 4);
    EXPECT_EQ(stream.GetBytes(), expected);

    // Reading back needs the holder class in a registry and a target root to own the new
    // component.
    TClassRegistry registry;
    registry.Register(TLinesHolder::StaticClass());
    TComponent target(nullptr);
    stream.SetPosition(0);
    TReaderOptions options;
    options.Root = &target;
    options.Registry = &registry;
    const std::vector<TComponent*> read = ReadComponentsFrom(stream, options);
    ASSERT_EQ(read.size(), 1u);
    auto* back = read[0]->As<TLinesHolder>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Get()->GetTextStr(), "a\nbc\n\xC3\xA9\n");
}

// An empty list writes no property at all; only the class, name and closing zero bytes remain.
TEST(StringsStreaming, AnEmptyListWritesNothing) {
    TComponent root(nullptr);
    auto* holder = new TLinesHolder(&root);
    holder->SetName("H2");
    TMemoryStream stream;
    WriteComponentsTo(stream, &root, {holder});
    EXPECT_EQ(stream.GetBytes(), std::string("TPF0") + Str("TLinesHolder") + Str("H2") + std::string(3, '\0'));
}

} // namespace
} // namespace strings_test
