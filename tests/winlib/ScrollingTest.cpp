// ScrollingTest.cpp — the scroll bars of scrolling controls: they show while the content is longer
// than the view, synthetic input on them moves Position and the children, and places near the
// 32-bit limits neither wrap nor jump.
#include "WidgetTestSupport.h"

#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>

#include <limits>

namespace kelvory::winlib {
namespace {

constexpr int32_t Bar = ControlScrollBarSize;

class Scrolling : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        m_form = std::make_unique<TForm>(nullptr);
        m_box = new TScrollBox(m_form.get());
        m_box->SetParent(m_form.get());
        m_box->SetBorderStyle(TFormBorderStyle::bsNone);
        m_box->SetBounds(0, 0, 100, 100);
        m_box->Widget(); // the bars live on the widget
        m_form->Show(); // a form not shown places its bars as it shows (below)
    }

    // A child control of the box at [left], [top], 20 x 20 unless sized otherwise.
    TCustomControl* AddChild(int32_t left, int32_t top, int32_t width = 20, int32_t height = 20) {
        auto* child = new TCustomControl(m_form.get());
        child->SetParent(m_box);
        child->SetBounds(left, top, width, height);
        return child;
    }

    // Lets the box follow its content (it does so once the change is over).
    void Settle() { QCoreApplication::processEvents(); }

    QScrollBar* Shown(TScrollBarKind kind) const { return m_box->ScrollBarWidget(kind); }

    std::unique_ptr<TForm> m_form;
    TScrollBox* m_box = nullptr;
};

TEST_F(Scrolling, BarsShowWhileTheContentIsLongerThanTheView) {
    EXPECT_EQ(Shown(TScrollBarKind::sbVertical), nullptr);
    EXPECT_EQ(Shown(TScrollBarKind::sbHorizontal), nullptr);

    // Down to 170: the vertical bar takes the right edge, and the view is 84 wide beside it.
    TCustomControl* low = AddChild(10, 150);
    Settle();
    QScrollBar* vert = Shown(TScrollBarKind::sbVertical);
    ASSERT_NE(vert, nullptr);
    EXPECT_EQ(Shown(TScrollBarKind::sbHorizontal), nullptr);
    EXPECT_EQ(vert->geometry(), QRect(100 - Bar, 0, Bar, 100));
    EXPECT_EQ(vert->maximum(), 170 - 100);
    EXPECT_EQ(vert->pageStep(), 100);

    // Out to 90: wider than the 84 left beside the vertical bar, so the horizontal bar shows too,
    // and it shortens the vertical view in turn.
    TCustomControl* wide = AddChild(70, 0);
    Settle();
    QScrollBar* horz = Shown(TScrollBarKind::sbHorizontal);
    ASSERT_NE(horz, nullptr);
    EXPECT_EQ(horz->geometry(), QRect(0, 100 - Bar, 100 - Bar, Bar));
    EXPECT_EQ(horz->maximum(), 90 - (100 - Bar));
    EXPECT_EQ(vert->maximum(), 170 - (100 - Bar));
    EXPECT_EQ(vert->geometry(), QRect(100 - Bar, 0, Bar, 100 - Bar));

    // A position beyond what is left comes back when the content shrinks.
    m_box->GetVertScrollBar()->SetPosition(80);
    EXPECT_EQ(m_box->GetVertScrollBar()->GetPosition(), 80);
    delete wide;
    Settle();
    EXPECT_EQ(Shown(TScrollBarKind::sbHorizontal), nullptr);
    EXPECT_EQ(m_box->GetVertScrollBar()->GetPosition(), 70);
    EXPECT_EQ(low->Widget()->geometry().topLeft(), QPoint(10, 150 - 70));

    // Margin lengthens what AutoScroll sees; a hidden control counts for nothing.
    m_box->GetVertScrollBar()->SetMargin(30);
    EXPECT_EQ(vert->maximum(), 170 + 30 - 100);
    low->SetVisible(false);
    Settle();
    EXPECT_EQ(Shown(TScrollBarKind::sbVertical), nullptr);
    EXPECT_EQ(m_box->GetVertScrollBar()->GetPosition(), 0);
    EXPECT_EQ(low->Widget()->geometry().topLeft(), QPoint(10, 150));
}

TEST_F(Scrolling, RangeShowsABarWithoutAutoScrollAndVisibleHidesIt) {
    AddChild(10, 150);
    m_box->SetAutoScroll(false);
    Settle();
    EXPECT_EQ(Shown(TScrollBarKind::sbVertical), nullptr); // the content no longer counts
    TControlScrollBar& horz = *m_box->GetHorzScrollBar();
    horz.SetRange(100); // as long as the view: nothing to scroll
    EXPECT_EQ(Shown(TScrollBarKind::sbHorizontal), nullptr);
    horz.SetRange(250);
    ASSERT_NE(Shown(TScrollBarKind::sbHorizontal), nullptr);
    EXPECT_EQ(Shown(TScrollBarKind::sbHorizontal)->maximum(), 150);
    EXPECT_TRUE(horz.IsShown());
    horz.SetPosition(60);
    horz.SetVisible(false);
    EXPECT_EQ(Shown(TScrollBarKind::sbHorizontal), nullptr);
    EXPECT_EQ(horz.GetPosition(), 60); // kept, but the children no longer move by it
    EXPECT_EQ(horz.GetScrollPos(), 0);
}

TEST_F(Scrolling, InputOnTheBarMovesPositionAndTheChildren) {
    TCustomControl* child = AddChild(10, 300);
    Settle();
    QScrollBar* vert = Shown(TScrollBarKind::sbVertical);
    ASSERT_NE(vert, nullptr);
    TControlScrollBar& bar = *m_box->GetVertScrollBar();

    // The arrow at the bottom steps by Increment.
    const QPoint downArrow(Bar / 2, vert->height() - 3);
    test::Click(*vert, downArrow);
    EXPECT_EQ(bar.GetPosition(), 8);
    bar.SetIncrement(30);
    test::Click(*vert, downArrow);
    EXPECT_EQ(bar.GetPosition(), 38);
    EXPECT_EQ(child->Widget()->geometry().topLeft(), QPoint(10, 300 - 38));

    // Page Down steps by the view.
    test::SendKey(*vert, Qt::Key_PageDown);
    EXPECT_EQ(bar.GetPosition(), 138);
    EXPECT_EQ(child->Widget()->geometry().topLeft(), QPoint(10, 300 - 138));

    // Setting Position moves the bar; the end is as far as the content reaches.
    bar.SetPosition(500);
    EXPECT_EQ(bar.GetPosition(), 320 - 100);
    EXPECT_EQ(vert->value(), 220);
    test::SendKey(*vert, Qt::Key_Home);
    EXPECT_EQ(bar.GetPosition(), 0);
    EXPECT_EQ(child->Widget()->geometry().topLeft(), QPoint(10, 300));

    // A graphic child follows too: it is found, and told of the mouse, at its scrolled place.
    auto* mark = new TGraphicControl(m_form.get());
    mark->SetParent(m_box);
    mark->SetBounds(5, 250, 30, 10);
    bar.SetPosition(200);
    EXPECT_EQ(m_box->ControlAtPos(QPoint(7, 52)), mark);
    EXPECT_EQ(m_box->ControlAtPos(QPoint(7, 62)), nullptr);
}

// A form made and filled before it shows: its bars, and those of a box inside a panel on it,
// are there as it shows, sized to content that includes a label measured only then.
TEST(ScrollingForm, BarsOfAFormNotShownYetArePlacedAsItShows) {
    test::EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200 + 32);
    form.Widget();
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 120, 120);
    auto* box = new TScrollBox(&form);
    box->SetParent(panel);
    box->SetBorderStyle(TFormBorderStyle::bsNone);
    box->SetBounds(0, 0, 100, 100);
    auto* low = new TCustomControl(&form);
    low->SetParent(box);
    low->SetBounds(10, 150, 20, 20); // down to 170 in a view 100 high
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetLeft(250);
    label->SetCaption("A caption that reaches well past the right edge of the form");
    QCoreApplication::processEvents();

    form.Show();
    const QScrollBar* boxBar = box->ScrollBarWidget(TScrollBarKind::sbVertical);
    ASSERT_NE(boxBar, nullptr);
    EXPECT_EQ(boxBar->maximum(), 170 - 100);
    const QScrollBar* formBar = form.ScrollBarWidget(TScrollBarKind::sbHorizontal);
    ASSERT_NE(formBar, nullptr);
    // The label's right edge less the view, which is the whole client width (no vertical bar).
    EXPECT_GT(label->GetWidth(), 100);
    EXPECT_EQ(formBar->maximum(), 250 + label->GetWidth() - form.GetClientWidth());
    EXPECT_EQ(form.ScrollBarWidget(TScrollBarKind::sbVertical), nullptr);
}

TEST_F(Scrolling, AnotherBarsSettingsAreAssigned) {
    TScrollBox other(nullptr);
    other.GetVertScrollBar()->SetRange(600);
    other.GetVertScrollBar()->SetIncrement(12);
    other.GetVertScrollBar()->SetPosition(50);
    m_box->SetVertScrollBar(other.GetVertScrollBar());
    EXPECT_EQ(m_box->GetVertScrollBar()->GetRange(), 600);
    EXPECT_EQ(m_box->GetVertScrollBar()->GetIncrement(), 12);
    EXPECT_EQ(m_box->GetVertScrollBar()->GetPosition(), 50);
    ASSERT_NE(Shown(TScrollBarKind::sbVertical), nullptr);
    EXPECT_EQ(Shown(TScrollBarKind::sbVertical)->value(), 50);
}

// Places and positions as far as 32 bits reach: the child lands where its place less the scroll
// puts it, or, past what Qt can hold, at the far edge; never on the other side.
struct TFarCase {
    const char* Name;
    int32_t Left, Top;
    int32_t HorzPosition, VertPosition;
    QPoint Expected;
};

constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
constexpr int32_t Smallest = std::numeric_limits<int32_t>::min();
constexpr int32_t QtFar = 1 << 30;

const TFarCase FarCases[] = {
    {"NearTheEndScrolledThere", Largest - 40, Largest - 40, Largest - 100, Largest - 100, QPoint(60, 60)},
    {"AtTheEndUnscrolled", Largest - 20, 0, 0, 0, QPoint(QtFar, 0)},
    {"FarLeftScrolledFarRight", Smallest, Smallest, Largest - 100, Largest - 100, QPoint(-QtFar, -QtFar)},
};

class FarScrolling : public Scrolling, public testing::WithParamInterface<TFarCase> {};

TEST_P(FarScrolling, NeitherWrapsNorJumps) {
    const TFarCase& c = GetParam();
    m_box->GetHorzScrollBar()->SetRange(Largest);
    m_box->GetVertScrollBar()->SetRange(Largest);
    TCustomControl* child = AddChild(c.Left, c.Top);
    auto* mark = new TGraphicControl(m_form.get());
    mark->SetParent(m_box);
    mark->SetBounds(c.Left, c.Top, 20, 20);
    m_box->GetHorzScrollBar()->SetPosition(c.HorzPosition);
    m_box->GetVertScrollBar()->SetPosition(c.VertPosition);
    Settle();
    EXPECT_EQ(m_box->GetHorzScrollBar()->GetPosition(), c.HorzPosition);
    EXPECT_EQ(child->Widget()->geometry().topLeft(), c.Expected);
    // The graphic child is hit where the window child shows, when that is inside the view.
    if (c.Expected.x() >= 0 && c.Expected.x() < 80 && c.Expected.y() >= 0 && c.Expected.y() < 80) {
        EXPECT_EQ(m_box->ControlAtPos(c.Expected + QPoint(1, 1)), mark);
    }
    mark->Invalidate();
    m_box->Widget()->grab(); // paints the graphic child at its place
}

std::string FarCaseName(const testing::TestParamInfo<TFarCase>& param) { return param.param.Name; }

INSTANTIATE_TEST_SUITE_P(Limits, FarScrolling, testing::ValuesIn(FarCases), FarCaseName);

} // namespace
} // namespace kelvory::winlib
