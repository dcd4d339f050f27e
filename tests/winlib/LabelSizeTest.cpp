// LabelSizeTest.cpp — an auto-sized label on a window that is not shown yet measures itself only
// when its size is needed; whatever is done to it, it must end with the bounds the same steps give
// a label on a shown window, which measures at once.
#include "WidgetTestSupport.h"

#include "winlib/Forms.h"
#include "winlib/Graphics.h"
#include "winlib/Property.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

// Compares auto-sized labels on a hidden form with labels on a shown one. Each case applies the
// same steps to a new label on both forms and expects identical bounds and client rectangles.
// Other tests read the size through published properties, as scripts do, and show the hidden form
// to see that a label sized late is painted in full. Both forms are 400 by 300 pixels, so only the
// shown state differs between them.
const std::string LongCaption = "A caption long enough to wrap at forty pixels";

// The font is copied, changed twice and assigned back in one Assign, so the label receives one
// font change rather than two.
void SmallFonts(TLabel& label) {
    TFont font;
    font.Assign(label.GetFont());
    font.SetName("Small Fonts");
    font.SetHeight(-9);
    label.GetFont()->Assign(&font);
}

struct TLabelSteps {
    const char* Name;
    std::function<void(TLabel&)> Steps;
};

// Each case: steps on a new label (named, so that its caption is its name first), then its bounds
// are read.
const std::vector<TLabelSteps>& LabelCases() {
    // The static vector is built once and shared by every test run in the process.
    static const std::vector<TLabelSteps> cases = {
        {"caption", [](TLabel& l) { l.SetCaption("Form Caption:"); }},
        {"caption then font",
         [](TLabel& l) {
             l.SetCaption("Form Caption:");
             SmallFonts(l);
         }},
        {"bold colour",
         [](TLabel& l) {
             l.SetCaption("Do you like it?");
             TFont font;
             font.Assign(l.GetFont());
             font.SetStyle(FontStyleBit(fsBold));
             l.GetFont()->Assign(&font);
         }},
        {"font height alone", [](TLabel& l) { l.GetFont()->SetHeight(-24); }},
        {"moved after its caption",
         [](TLabel& l) {
             // The move comes after the caption, so a label measured late must keep its new left
             // and top and not return to where it was measured.
             l.SetCaption(LongCaption);
             l.SetLeft(30);
             l.SetTop(7);
         }},
        {"given bounds after its caption",
         [](TLabel& l) {
             l.SetCaption(LongCaption);
             l.SetBounds(5, 6, 70, 13);
         }},
        {"given a width after its caption",
         [](TLabel& l) {
             l.SetCaption(LongCaption);
             l.SetWidth(40);
         }},
        {"caption after given bounds",
         [](TLabel& l) {
             l.SetBounds(5, 6, 70, 13);
             l.SetCaption("Hi");
         }},
        {"auto size off keeps the size of its caption then",
         [](TLabel& l) {
             l.SetCaption(LongCaption);
             // With auto size switched off, the label keeps the size it had for the long caption,
             // and the short caption "A" must not shrink it.
             l.SetAutoSize(false);
             l.SetCaption("A");
         }},
        {"auto size on again",
         [](TLabel& l) {
             l.SetAutoSize(false);
             // The caption changes while auto size is off; turning auto size back on must measure
             // that text.
             l.SetCaption(LongCaption);
             l.SetAutoSize(true);
         }},
        {"word wrap at the width of its caption",
         [](TLabel& l) {
             l.SetCaption(LongCaption);
             l.SetWordWrap(true);
             // Word wrap is on at the width the first caption gave, so the longer caption wraps at
             // that width instead of widening the label.
             l.SetCaption(LongCaption + " and then some more");
         }},
        {"word wrap at a given width",
         [](TLabel& l) {
             l.SetWordWrap(true);
             // The width is set before the caption, so wrapping happens at 40 pixels.
             l.SetWidth(40);
             l.SetCaption(LongCaption);
         }},
        {"accelerator shown or not",
         [](TLabel& l) {
             l.SetCaption("&File && more");
             // The accelerator ampersands affect the measured width only while ShowAccelChar
             // decides how they are drawn.
             l.SetShowAccelChar(false);
         }},
        {"empty caption", [](TLabel& l) { l.SetCaption(""); }},
        {"aligned to the top",
         [](TLabel& l) {
             l.SetCaption(LongCaption);
             // alTop sets the width from the parent, and the following font change may alter only
             // the height.
             l.SetAlign(TAlign::alTop);
             SmallFonts(l);
         }},
    };
    return cases;
}

class LabelSize : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        shown = std::make_unique<TForm>(nullptr);
        shown->SetBounds(0, 0, 400, 300);
        shown->Show();
        hidden = std::make_unique<TForm>(nullptr);
        hidden->SetBounds(0, 0, 400, 300);
    }

    TLabel* MakeLabel(TForm& form, const TLabelSteps& c) {
        auto* label = new TLabel(&form);
        label->SetParent(&form);
        label->SetName("Label" + std::to_string(++m_count));
        // Names run on across both forms ("Label1", "Label2", …), but their first five characters
        // are "Label" in each case, so both labels start with the same caption.
        label->SetCaption(label->GetName().substr(0, 5)); // the same caption on both forms
        c.Steps(*label);
        return label;
    }

    std::unique_ptr<TForm> shown, hidden;

private:
    int m_count = 0;
};

TEST_F(LabelSize, OnAWindowNotShownTheSameAsOnAShownOne) {
    for (const TLabelSteps& c : LabelCases()) {
        SCOPED_TRACE(c.Name);
        // The shown form is made first; the hidden one must reach the same result without
        // measuring at once.
        const TLabel* atOnce = MakeLabel(*shown, c);
        const TLabel* later = MakeLabel(*hidden, c);
        EXPECT_EQ(later->GetLeft(), atOnce->GetLeft());
        EXPECT_EQ(later->GetTop(), atOnce->GetTop());
        EXPECT_EQ(later->GetWidth(), atOnce->GetWidth());
        EXPECT_EQ(later->GetHeight(), atOnce->GetHeight());
        // The rectangles are compared as well, in case they are kept apart from the separate
        // coordinates.
        EXPECT_EQ(later->BoundsRect(), atOnce->BoundsRect());
        EXPECT_EQ(later->ClientRect(), atOnce->ClientRect());
    }
}

TEST_F(LabelSize, ReadThroughItsPublishedPropertiesAsScriptsAndTheDesignerDo) {
    auto* label = new TLabel(hidden.get());
    label->SetParent(hidden.get());
    label->SetCaption(LongCaption);
    const TPropInfo* width = label->ClassType().FindProperty("Width");
    const TPropInfo* height = label->ClassType().FindProperty("Height");
    ASSERT_TRUE(width && height);
    auto* reference = new TLabel(shown.get());
    reference->SetParent(shown.get());
    reference->SetCaption(LongCaption);
    // Reading Width and Height through their property info must measure the label first, as a
    // direct getter would.
    EXPECT_EQ(width->GetOrdinal(*label), reference->GetWidth());
    EXPECT_EQ(height->GetOrdinal(*label), reference->GetHeight());
    // 65 is the width of a new label, so a larger value shows that the reference label did
    // measure.
    EXPECT_GT(reference->GetWidth(), 65); // wider than a new label: it did measure
}

TEST_F(LabelSize, AWindowShownLaterPaintsItsLabelsWhole) {
    auto* label = new TLabel(hidden.get());
    label->SetParent(hidden.get());
    label->SetLeft(10);
    label->SetTop(10);
    label->SetCaption("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    // Showing the form and running the event loop lets it lay out and paint before the grab.
    hidden->Show();
    QCoreApplication::processEvents();
    const QImage image = hidden->Widget()->grab().toImage();
    // Dark text beyond the 65 pixels a new label is wide, on its line near the top.
    bool inked = false;
    // The scan covers x from 90 to 149 in the top 60 rows, beyond the 65 pixels a new label would
    // cover. A pixel with a grey level under 100 counts as ink.
    for (int x = 10 + 80; x < 10 + 150 && !inked; ++x)
        for (int y = 0; y < 60 && y < image.height() && !inked; ++y) inked = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(inked);
    EXPECT_GT(label->GetWidth(), 150);
}

} // namespace
} // namespace kelvory::winlib
