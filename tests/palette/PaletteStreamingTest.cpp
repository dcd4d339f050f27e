// PaletteStreamingTest.cpp — the palette classes in form files: every class round-trips, and each
// prototype the palette holds is written byte for byte as its property table says.
#include "PaletteSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace palette_test {
namespace {

// Every test starts with the application set up and the palette classes registered, so the
// registry can build classes by their stream names, plus an owner form named "Form1".
class PaletteStreaming : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        RegisterCoveredClasses();
        form = std::make_unique<TForm>(nullptr);
        form->SetName("Form1");
    }

    std::unique_ptr<TForm> form;
};

// For each covered class: build it through the registry, write it, read the bytes into a second
// form, then require the same class, equal published properties, and byte-identical output when
// the read copy is written again.
TEST_F(PaletteStreaming, EveryClassRoundTripsByName) {
    for (const TClass* cls : CoveredClasses()) {
        SCOPED_TRACE(cls->ClassName());
        // Building the component through the registry by its class name checks that the
        // registration covers the class, not just that the class can be constructed.
        TComponent* made = TClassRegistry::Global().Get(cls->ClassName()).CreateComponent(form.get());
        auto* control = made->As<TControl>();
        // Every covered class must be a control, because it is given the form as its parent before
        // it is written.
        ASSERT_NE(control, nullptr);
        control->SetParent(form.get());
        made->SetName("Made");
        const std::string first = WriteOne(form.get(), made);

        TForm other(nullptr);
        // The second form is both root and parent for the read, so nothing is shared with the form
        // that wrote the bytes.
        TComponent* read = ReadOne(first, &other, &other);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(&read->ClassType(), cls);
        // The empty path makes nested property names start at the top level, for example
        // "Font.Name".
        ExpectSameProperties(*made, *read, "");
        // Writing the read copy must reproduce the first bytes exactly, which catches values that
        // read back changed or with default flags lost.
        EXPECT_EQ(WriteOne(&other, read), first);
        delete made;
    }
}

// ---- Prototypes ------------------------------------------------------------------------------------

struct TPalettePrototypeCase {
    // The registry name the row builds, which also becomes the tail of the component's name.
    const char* cls;
    // Bounds are always written first. Negative values such as -50 take the one-byte code 2, while
    // 197 needs code 3 and two bytes.
    int left, top, width, height;
    // An optional step run after the bounds are set; a null preset leaves the prototype as
    // constructed.
    std::function<void(TComponent&)> preset;
    std::string expected; // the properties after the bounds, as the class's table writes them
};

// The rows are built once and shared by every run of the prototype test.
const std::vector<TPalettePrototypeCase>& PalettePrototypeCases() {
    static const std::vector<TPalettePrototypeCase> cases = {
        {"TJvHLEditor", -50, -50, 20, 20,
         [](TComponent& c) {
             auto& e = static_cast<TJvHLEditor&>(c);
             // Gutter width 0 is set explicitly, and the expected bytes show it still being
             // written as GutterWidth 0.
             e.SetGutterWidth(0);
             e.SetRightMarginColor(clSilver);
         },
         Ident("Cursor", "crIBeam") + Ident("Color", "clWindow") + Str("Completion.CaretChar") + '\x06' + Str("|") +
             Int("Completion.Interval", 800) + Int("Completion.ItemHeight", 13) + Text("Completion.LineBreak", "/n") +
             Ident("Completion.ListBoxStyle", "lbStandard") + Text("Completion.Separator", "=") +
             Ident("Font.Charset", "DEFAULT_CHARSET") + Ident("Font.Color", "clWindowText") + Int("Font.Height", -13) +
             Text("Font.Name", "Courier New") + Set("Font.Style", {}) + Int("GutterWidth", 0) +
             Bool("ParentColor", false) + Bool("ParentFont", false) + Ident("RightMarginColor", "clSilver") +
             Int("TabOrder", 0) + Text("TabStops", "3 5")},
        {"TValueListEditor", 0, 0, 50, 50,
         [](TComponent& c) {
             auto& g = static_cast<TValueListEditor&>(c);
             // Widths of 150 and -106 are written as code 3 (two bytes) and code 2 (one byte),
             // because only -106 fits in -128..127.
             g.SetColWidth(0, 150);
             g.SetColWidth(1, -106);
         },
         Ident("Color", "clWindow") + Bool("ParentColor", false) + Int("TabOrder", 0) +
             IntList("ColWidths", {150, -106})},
        {"TDirectoryListBox", 0, 0, 50, 50, [](TComponent& c) { static_cast<TDirectoryListBox&>(c).SetItemHeight(16); },
         Ident("Color", "clWindow") + Int("ItemHeight", 16) + Bool("ParentColor", false) + Int("TabOrder", 0)},
        {"TFileListBox", 0, 0, 50, 50, [](TComponent& c) { static_cast<TFileListBox&>(c).SetItemHeight(13); },
         Ident("Color", "clWindow") + Int("ItemHeight", 13) + Bool("ParentColor", false) + Int("TabOrder", 0)},
        {"TDriveComboBox", 0, 0, 50, 19, nullptr,
         Ident("Color", "clWindow") + Bool("ParentColor", false) + Int("TabOrder", 0)},
        {"TStringGrid", 0, 0, 50, 50, nullptr,
         Ident("Color", "clWindow") + Bool("ParentColor", false) + Int("TabOrder", 0)},
        {"TPageControl", 0, 0, 50, 50, nullptr, Int("TabOrder", 0)},
        {"TRichEdit", 0, 0, 50, 50,
         [](TComponent& c) {
             auto& r = static_cast<TRichEdit&>(c);
             r.GetLines()->Clear(); // it took its name as its text, as a dropped memo does
             r.GetLines()->Add("Dpst_TR");
             r.GetLines()->Add("ichEdit");
         },
         Ident("Color", "clWindow") + Lines("Lines.Strings", {"Dpst_TR", "ichEdit"}) + Bool("ParentColor", false) +
             Int("TabOrder", 0)},
        {"TTrackBar", 0, 0, 50, 50, nullptr, Int("TabOrder", 0)},
        {"TProgressBar", 0, 0, 50, 50, nullptr, Int("TabOrder", 0)},
        {"TUpDown", 0, 0, 50, 50, nullptr, Int("TabOrder", 0)},
        {"TMonthCalendar", 0, 0, 197, 153,
         [](TComponent& c) { static_cast<TMonthCalendar&>(c).SetDate(37973.9480806829); },
         Ident("Color", "clWindow") + Extended("Date", static_cast<long double>(37973.9480806829)) +
             Bool("ParentColor", false) + Int("TabOrder", 0)},
        {"TListView", 0, 0, 50, 50, nullptr,
         Ident("Color", "clWindow") + Str("Columns") + "\x0E" + std::string(1, '\0') + Bool("ParentColor", false) +
             Int("TabOrder", 0)},
        {"TTreeView", 0, 0, 50, 50, nullptr,
         Ident("Color", "clWindow") + Int("Indent", 19) + Bool("ParentColor", false) + Int("TabOrder", 0)},
        {"TColorGrid", 0, 0, 48, 48, nullptr, Int("TabOrder", 0)},
        {"TDirectoryOutline", 0, 0, 50, 50,
         [](TComponent& c) {
             auto& o = static_cast<TDirectoryOutline&>(c);
             o.SetItemHeight(13);
             // The set is passed as a bit mask; the expected bytes name the one set member between
             // code 11 and a closing 0.
             o.SetOptions(1u << ooDrawFocusRect);
         },
         Ident("Color", "clWindow") + Int("ItemHeight", 13) + Set("Options", {"ooDrawFocusRect"}) +
             Bool("ParentColor", false) + Int("TabOrder", 0)},
        {"TShellListView", 0, 0, 50, 50,
         [](TComponent& c) {
             auto& v = static_cast<TShellListView&>(c);
             // Two flags in the mask become two names in the ObjectTypes set, in their declared
             // order.
             v.SetObjectTypes((1u << otFolders) | (1u << otNonFolders));
             v.SetRoot("rfDesktop");
             v.SetSorted(true);
             v.SetReadOnly(false);
             v.SetHideSelection(false);
         },
         Ident("Color", "clWindow") + Bool("HideSelection", false) + Set("ObjectTypes", {"otFolders", "otNonFolders"}) +
             Bool("ParentColor", false) + Bool("ReadOnly", false) + Text("Root", "rfDesktop") + Bool("Sorted", true) +
             Int("TabOrder", 0)},
        // PageSize 0 is its default, so the scroll bar's prototype does not store it.
        {"TScrollBar", 0, 0, 50, 50, [](TComponent& c) { static_cast<TScrollBar&>(c).SetPageSize(0); },
         Int("TabOrder", 0)},
    };
    // Some expected rows show the fine points of the format: Completion.CaretChar is spelled out
    // as a string code plus Str, which gives the same bytes as Text. TListView's empty Columns is
    // code 14 followed directly by the closing 0, appended as a separate char because a string
    // literal would stop at the NUL.
    return cases;
}

// Each prototype is built the way a drop onto a form builds it: owned and parented by a design
// form, given the "Dpst_" name, and placed at the row's bounds. It must then be written exactly as
// the row describes.
TEST_F(PaletteStreaming, PrototypesAreWrittenAsTheirTablesSay) {
    for (const TPalettePrototypeCase& row : PalettePrototypeCases()) {
        SCOPED_TRACE(row.cls);
        TForm design(nullptr);
        design.SetName("Form1");
        TComponent* made = TClassRegistry::Global().Get(row.cls).CreateComponent(&design);
        auto* control = made->As<TControl>();
        control->SetParent(&design);
        // Component names such as "Dpst_TRichEdit" are the ones the expected bytes repeat, and
        // they are what the rich edit's two text lines split.
        made->SetName(std::string("Dpst_") + row.cls);
        control->SetBounds(row.left, row.top, row.width, row.height);
        // The preset runs after the bounds, so it can change properties without those changes
        // being overwritten by the placement.
        if (row.preset) row.preset(*made);
        // The row lists only the properties after the bounds; the bounds and the class, name and
        // end framing are added here.
        const std::string expected = Component(row.cls, std::string("Dpst_") + row.cls,
                                               Bounds(row.left, row.top, row.width, row.height) + row.expected);
        EXPECT_EQ(WriteOne(&design, made), expected);
    }
}

// ---- Page control ----------------------------------------------------------------------------------

TEST_F(PaletteStreaming, PagesAreWrittenWhateverTheirOwnerAndActivePageRoundTrips) {
    auto* pages = new TPageControl(form.get());
    pages->SetParent(form.get());
    pages->SetName("PageControl1");
    pages->SetBounds(0, 0, 200, 100);
    // One page owned by the form, one owned by nobody: both are the control's children in the file.
    auto* first = new TTabSheet(form.get());
    first->SetName("TabSheet1");
    first->SetPageControl(pages);
    first->SetCaption("One");
    TTabSheet second(nullptr);
    second.SetName("TabSheet2");
    second.SetPageControl(pages);
    second.SetCaption("Two");
    // The first page is made active, so ActivePage is written as an identifier naming it.
    pages->SetActivePage(first);
    // Both sheets are written with the page control's display area as their bounds, so the
    // expected bytes take their numbers from it rather than from fixed values.
    const QRect page = pages->DisplayRect();

    const std::string sheet = Bounds(page.x(), page.y(), page.width(), page.height());
    const std::string expected = Component(
        "TPageControl", "PageControl1", Bounds(0, 0, 200, 100) + Ident("ActivePage", "TabSheet1") + Int("TabOrder", 0),
        Component("TTabSheet", "TabSheet1", sheet + Text("Caption", "One")) +
            Component("TTabSheet", "TabSheet2", sheet + Text("Caption", "Two")));
    const std::string written = WriteOne(form.get(), pages);
    EXPECT_EQ(written, expected);

    TForm other(nullptr);
    // Reading rebuilds the pages in their written order, makes the control their parent, restores
    // the active page, and shows only that page.
    auto* read = ReadOne(written, &other, &other)->As<TPageControl>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetPageCount(), 2);
    EXPECT_EQ(read->GetPage(1)->GetCaption(), "Two");
    EXPECT_EQ(read->GetActivePage(), read->GetPage(0));
    EXPECT_TRUE(read->GetPage(0)->GetVisible());
    EXPECT_FALSE(read->GetPage(1)->GetVisible());
    EXPECT_EQ(read->GetPage(0)->GetParent(), read);
    // The stack page is detached before it goes out of scope, while the page control, owned by the
    // form, lives on until teardown.
    second.SetPageControl(nullptr);
}

TEST_F(PaletteStreaming, ListViewColumnsAreACollection) {
    auto* view = new TListView(form.get());
    view->SetParent(form.get());
    view->SetName("ListView1");
    view->SetBounds(0, 0, 50, 50);
    // The first column gets a caption and a width of 120; the second is left at defaults, which is
    // written as an item with no properties.
    TListColumn* name = view->GetColumns()->Add();
    name->SetCaption("Name");
    name->SetWidth(120);
    view->GetColumns()->Add(); // all defaults: an item with no properties
    // Code 14, then per item code 1, its properties, 0; then the closing 0.
    const std::string columns = Str("Columns") + '\x0E' + '\x01' + Text("Caption", "Name") + Int("Width", 120) +
                                '\x00' + '\x01' + '\x00' + '\x00';
    EXPECT_EQ(WriteOne(form.get(), view), Component("TListView", "ListView1",
                                                    Bounds(0, 0, 50, 50) + Ident("Color", "clWindow") + columns +
                                                        Bool("ParentColor", false) + Int("TabOrder", 0)));
    TForm other(nullptr);
    // Reading recreates both items, and the column with default settings comes back with width 50.
    auto* read = ReadOne(WriteOne(form.get(), view), &other, &other)->As<TListView>();
    ASSERT_EQ(read->GetColumns()->GetCount(), 2);
    EXPECT_EQ(read->GetColumns()->GetItem(0)->GetCaption(), "Name");
    EXPECT_EQ(read->GetColumns()->GetItem(1)->GetWidth(), 50);
}

// ---- Values that must survive a round trip -----------------------------------------------------------

TEST_F(PaletteStreaming, ChosenValuesRoundTrip) {
    // Each row sets values on a freshly built component, checks them after a write and read, and
    // requires the reread copy to write the same bytes again.
    struct TCase {
        const char* what;
        const char* cls;
        std::function<void(TComponent&)> set;
        std::function<void(const TComponent&)> check;
    };
    const TCase cases[] = {
        {"calendar date with its time of day", "TMonthCalendar",
         [](TComponent& c) { static_cast<TMonthCalendar&>(c).SetDate(37973.9480806829); },
         [](const TComponent& c) { EXPECT_EQ(static_cast<const TMonthCalendar&>(c).GetDate(), 37973.9480806829); }},
        {"highlighter none", "TJvHLEditor",
         [](TComponent& c) { static_cast<TJvHLEditor&>(c).SetHighlighter(THighlighter::hlNone); },
         [](const TComponent& c) {
             EXPECT_EQ(static_cast<const TJvHLEditor&>(c).GetHighlighter(), THighlighter::hlNone);
         }},
        {"highlighter C++ Builder", "TJvHLEditor",
         [](TComponent& c) { static_cast<TJvHLEditor&>(c).SetHighlighter(THighlighter::hlCBuilder); },
         [](const TComponent& c) {
             EXPECT_EQ(static_cast<const TJvHLEditor&>(c).GetHighlighter(), THighlighter::hlCBuilder);
         }},
        {"preprocessor and statement colours with no tokens of their own", "TJvHLEditor",
         [](TComponent& c) {
             auto& colors = *static_cast<TJvHLEditor&>(c).GetColors();
             colors.GetPreproc()->SetForeColor(clRed);
             // Colour entries for kinds of text that have no tokens of their own still have to
             // keep their colour and style.
             colors.GetStatement()->SetStyle(2);
         },
         [](const TComponent& c) {
             auto& colors = *static_cast<const TJvHLEditor&>(c).GetColors();
             EXPECT_EQ(colors.GetPreproc()->GetForeColor(), clRed);
             EXPECT_EQ(colors.GetStatement()->GetStyle(), 2);
         }},
        {"completion lists", "TJvHLEditor",
         [](TComponent& c) {
             auto& completion = *static_cast<TJvHLEditor&>(c).GetCompletion();
             completion.GetIdentifiers()->Add("start .Place a Start block");
             completion.GetTemplates()->Add("stop; .End");
             // Changing the separator from the default "=" checks that the separator round-trips
             // too; the lists come back as text with one trailing newline each.
             completion.SetSeparator(".");
         },
         [](const TComponent& c) {
             auto& completion = *static_cast<const TJvHLEditor&>(c).GetCompletion();
             EXPECT_EQ(completion.GetIdentifiers()->GetTextStr(), "start .Place a Start block\n");
             EXPECT_EQ(completion.GetTemplates()->GetTextStr(), "stop; .End\n");
             EXPECT_EQ(completion.GetSeparator(), ".");
         }},
        {"negative column width kept", "TStringGrid",
         [](TComponent& c) { static_cast<TStringGrid&>(c).SetColWidth(2, -7); },
         [](const TComponent& c) {
             // Column 2 keeps its negative width, while column 1, which was never set, keeps the
             // default 64.
             EXPECT_EQ(static_cast<const TStringGrid&>(c).GetColWidth(2), -7);
             EXPECT_EQ(static_cast<const TStringGrid&>(c).GetColWidth(1), 64);
         }},
        {"value list rows", "TValueListEditor",
         [](TComponent& c) {
             auto& v = static_cast<TValueListEditor&>(c);
             v.GetStrings()->Add("Name=Kelvory");
             v.SetKeyTitle("Setting");
         },
         [](const TComponent& c) {
             auto& v = static_cast<const TValueListEditor&>(c);
             // The lookup uses "name" in lower case while the row says "Name", so the check passes
             // only if key lookup ignores case.
             EXPECT_EQ(v.GetValue("name"), "Kelvory");
             EXPECT_EQ(v.GetKeyTitle(), "Setting");
         }},
        {"scroll bar page size", "TScrollBar", [](TComponent& c) { static_cast<TScrollBar&>(c).SetPageSize(10); },
         [](const TComponent& c) { EXPECT_EQ(static_cast<const TScrollBar&>(c).GetPageSize(), 10); }},
        {"up-down settings", "TUpDown",
         [](TComponent& c) {
             auto& u = static_cast<TUpDown&>(c);
             u.SetMin(-5);
             u.SetMax(5);
             u.SetPosition(-3);
             u.SetWrap(true);
             u.SetOrientation(TUDOrientation::udHorizontal);
         },
         [](const TComponent& c) {
             auto& u = static_cast<const TUpDown&>(c);
             EXPECT_EQ(u.GetMin(), -5);
             EXPECT_EQ(u.GetPosition(), -3);
             EXPECT_TRUE(u.GetWrap());
             EXPECT_EQ(u.GetOrientation(), TUDOrientation::udHorizontal);
         }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        TForm design(nullptr);
        TComponent* made = TClassRegistry::Global().Get(row.cls).CreateComponent(&design);
        made->As<TControl>()->SetParent(&design);
        made->SetName("Made");
        row.set(*made);
        const std::string bytes = WriteOne(&design, made);
        TForm other(nullptr);
        TComponent* read = ReadOne(bytes, &other, &other);
        ASSERT_NE(read, nullptr);
        row.check(*read);
        EXPECT_EQ(WriteOne(&other, read), bytes);
    }
}

// Widths listed past ColCount are dropped instead of adding columns; each of the four values fits
// code 2 as one byte.
TEST_F(PaletteStreaming, ColumnWidthsPastTheColumnCountAreIgnored) {
    // ColCount 2, then a ColWidths list of four entries: the last two have no column.
    const std::string bytes =
        Component("TStringGrid", "Grid", Int("ColCount", 2) + IntList("ColWidths", {10, 20, 30, 40}));
    TComponent* read = ReadOne(bytes, form.get(), form.get());
    auto* grid = read->As<TStringGrid>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColCount(), 2);
    EXPECT_EQ(grid->GetColWidth(0), 10);
    EXPECT_EQ(grid->GetColWidth(1), 20);
}

// A refused grid count leaves the default 5 by 5 grid and produces exactly one error naming the
// property, and reading carries on with the next property.
TEST_F(PaletteStreaming, HugeGridCountsAreRefusedAndSkipped) {
    struct TCase {
        const char* property;
        int64_t value;
    };
    // Three counts are refused: one just past the bound, a large value written with the four-byte
    // code 4, and a negative one.
    const TCase cases[] = {{"ColCount", MaxGridCount + 1}, {"RowCount", 2000000000}, {"RowCount", -1}};
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::string(row.property) + " " + std::to_string(row.value));
        TForm root(nullptr);
        std::vector<std::string> errors;
        const std::string file =
            "TPF0" + Component("TStringGrid", "Grid", Int(row.property, row.value) + Int("Width", 99)) + '\x00';
        TReaderOptions options;
        options.Root = &root;
        options.Parent = &root;
        // The handler records each message and returns true; the Width check below shows that
        // reading went on afterwards.
        options.OnError = [&](const std::string& message) {
            errors.push_back(message);
            return true;
        };
        TReader reader(file, options);
        const auto read = reader.ReadComponents();
        ASSERT_EQ(read.size(), 1u);
        // One component is still produced even though one of its properties was refused.
        auto* grid = read.front()->As<TStringGrid>();
        EXPECT_EQ(grid->GetColCount(), 5);
        EXPECT_EQ(grid->GetRowCount(), 5);
        EXPECT_EQ(grid->GetWidth(), 99); // reading went on after the refused count
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(row.property), std::string::npos) << errors[0];
    }
}

} // namespace
} // namespace palette_test
