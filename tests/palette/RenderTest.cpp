// RenderTest.cpp — every palette class of this library drawn offscreen in each look, at its
// prototype size and at a readable size, into PNG sheets in the build folder for a person to
// look at. The test itself checks only that no control comes out blank.
#include "PaletteSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTreeWidget>

namespace palette_test {
namespace {

// One control on the sheet: the class's registered name, the prototype's size, and a filler that
// may be null for controls that show enough empty.
struct TRenderCase {
    const char* cls;
    int width, height; // the prototype's size
    std::function<void(TControl&)> fill; // content that makes the control show what it is
};

const std::vector<TRenderCase>& RenderCases() {
    static const std::vector<TRenderCase> cases = {
        {"TJvHLEditor", 20, 20,
         [](TControl& c) {
             auto& e = static_cast<TJvHLEditor&>(c);
             // A short script with a comment, a string and a number, so that the editor's
             // highlighting has several kinds of text to colour.
             e.SetText("application Test;\n{ greeting }\nstart\n  print('Hello World!'); // 12\nstop.");
         }},
        {"TValueListEditor", 50, 50,
         [](TControl& c) { static_cast<TValueListEditor&>(c).GetStrings()->Add("Name=Kelvory"); }},
        {"TDirectoryListBox", 50, 50, [](TControl& c) { static_cast<TDirectoryListBox&>(c).SetDirectory("/"); }},
        {"TFileListBox", 50, 50, [](TControl& c) { static_cast<TFileListBox&>(c).SetDirectory("/etc"); }},
        {"TDriveComboBox", 50, 19, nullptr},
        {"TStringGrid", 50, 50, [](TControl& c) { static_cast<TStringGrid&>(c).SetCells(1, 1, "cell"); }},
        {"TPageControl", 50, 50,
         [](TControl& c) {
             for (const char* caption : {"One", "Two"}) {
                 // The pages are owned by the control's owner, the form, and join the page control
                 // through SetPageControl, so the tab row shows two tabs.
                 auto* page = new TTabSheet(c.GetOwner());
                 page->SetPageControl(static_cast<TPageControl*>(&c));
                 page->SetCaption(caption);
             }
         }},
        {"TRichEdit", 50, 50, [](TControl& c) { static_cast<TRichEdit&>(c).SetText("Dpst_TRichEdit"); }},
        {"TTrackBar", 50, 50, [](TControl& c) { static_cast<TTrackBar&>(c).SetPosition(3); }},
        {"TProgressBar", 50, 50, [](TControl& c) { static_cast<TProgressBar&>(c).SetPosition(40); }},
        {"TUpDown", 50, 50, nullptr},
        {"TMonthCalendar", 197, 153, [](TControl& c) { static_cast<TMonthCalendar&>(c).SetDate(37973.9480806829); }},
        {"TListView", 50, 50,
         [](TControl& c) {
             auto& v = static_cast<TListView&>(c);
             v.GetColumns()->Add()->SetCaption("Name");
             v.SetViewStyle(TViewStyle::vsReport);
             v.AddItem("first");
         }},
        {"TTreeView", 50, 50,
         [](TControl& c) {
             auto& t = static_cast<TTreeView&>(c);
             // AddNode returns the new node, so the leaf's parent is the root node; expanding it
             // makes the leaf visible in the picture.
             t.AddNode(t.AddNode(nullptr, "root"), "leaf")->parent()->setExpanded(true);
         }},
        {"TColorGrid", 48, 48, nullptr},
        {"TDirectoryOutline", 50, 50, [](TControl& c) { static_cast<TDirectoryOutline&>(c).SetDirectory("/"); }},
        {"TShellListView", 50, 50, [](TControl& c) { static_cast<TShellListView&>(c).SetRoot("/"); }},
    };
    return cases;
}

// Whether [image] holds more than one colour.
bool HasContent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

TEST(PaletteRender, EveryClassDrawsInEveryLook) {
    test::EnsureApplication();
    RegisterCoveredClasses();
    // A directory list box makes its folder the working folder: the sheets go where the test began.
    const QString folder = QDir::currentPath();
    const TLook looks[] = {TLook::Plain, TLook::Themed, TLook::Old};
    const char* names[] = {"plain", "themed", "old"};
    constexpr int readableWidth = 200, readableHeight = 160, columns = 6;
    for (size_t l = 0; l < std::size(looks); ++l) {
        SCOPED_TRACE(names[l]);
        SetLook(looks[l]);
        TForm form(nullptr);
        // With 17 cases and 6 columns this rounds up to 3 rows: the form's client area is then 6 *
        // 210 + 10 = 1270 wide and 3 * 390 + 10 = 1180 high.
        const int rows = static_cast<int>((RenderCases().size() + columns - 1) / columns);
        form.SetClientWidth(columns * (readableWidth + 10) + 10);
        form.SetClientHeight(rows * (readableHeight + 230) + 10);
        std::vector<TControl*> made;
        for (size_t i = 0; i < RenderCases().size(); ++i) {
            const TRenderCase& row = RenderCases()[i];
            const int left = 10 + static_cast<int>(i % columns) * (readableWidth + 10);
            // Each cell is 390 high: the prototype starts at the top, the readable copy 210 lower
            // and ends at 370, leaving 20 before the next row.
            const int top = 10 + static_cast<int>(i / columns) * (readableHeight + 230);
            // The prototype's size above, a readable size below.
            for (bool readable : {false, true}) {
                // Get looks the class up by name in the registry; every control is owned by and
                // placed on the form, so the sheet shows all of them.
                auto* control = TClassRegistry::Global().Get(row.cls).CreateComponent(&form)->As<TControl>();
                control->SetParent(&form);
                if (readable)
                    control->SetBounds(left, top + 210, readableWidth, readableHeight);
                else
                    control->SetBounds(left, top, row.width, row.height);
                // The filler runs after parent and bounds are set, so content such as list items
                // or pages is added to a control that is already placed.
                if (row.fill) row.fill(*control);
                made.push_back(control);
            }
        }
        form.Show();
        // The sheet is grabbed from the shown form's widget, so it holds every control as laid
        // out, at both of its sizes.
        const QImage sheet = form.Widget()->grab().toImage();
        EXPECT_TRUE(sheet.save(folder + QStringLiteral("/palette_controls_%1.png").arg(QLatin1String(names[l]))));
        for (TControl* control : made) {
            auto* windowed = control->As<TWinControl>();
            // Only windowed controls at least 200 wide are checked, which in practice means the
            // readable copies; the prototypes, the month calendar at 197 among them, are only in
            // the sheet.
            if (!windowed || windowed->GetWidth() < readableWidth) continue;
            EXPECT_TRUE(HasContent(windowed->Widget()->grab().toImage())) << control->ClassName();
        }
    }
    // The look is set back to Plain, and the working folder that a directory control may have
    // changed is restored after it.
    SetLook(TLook::Plain);
    QDir::setCurrent(folder);
}

} // namespace
} // namespace palette_test
