// AnimationTest.cpp — the animated controls, driven step by step, and their timers.
#include "PaletteTestSupport.h"

#include "winlib/palette/AnimatedImage.h"
#include "winlib/palette/AnimatedLabels.h"
#include "winlib/palette/Clock.h"
#include "winlib/palette/Starfield.h"
#include "winlib/palette/SwitchAndDice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <climits>
#include <functional>
#include <memory>
#include <set>

namespace palette_test {
namespace {

// Gives every test a fresh 200 x 100 parent held by a unique_ptr, so each test's controls start on
// an empty parent and nothing carries over from the test before.
class AnimationFixture : public testing::Test {
protected:
    void SetUp() override { parent = MakeParent(200, 100); }
    // Make passes the fixture's parent to the constructor and also sets it as the parent, so the
    // new control counts among the parent's controls and is drawn when the parent is rendered.
    template<class T>
    T* Make() {
        auto* control = new T(parent.get());
        control->SetParent(parent.get());
        return control;
    }
    std::unique_ptr<TCustomControl> parent;
};

TEST_F(AnimationFixture, ScrollingTextMovesOneCharacterPerStepAndComesRound) {
    struct Case {
        const char* text;
        std::vector<std::string> shown;
    };
    // Each case lists what is shown before each step, so the period is the character count:
    // "a\xC3\xA9z" is four bytes but three characters, so after three steps it is back to the
    // front. An empty text stays empty, and one character stays the same.
    const Case cases[] = {
        {"abc", {"abc", "bca", "cab", "abc", "bca"}},
        // Whole characters go round: "é" is two bytes.
        {"a\xC3\xA9z", {"a\xC3\xA9z", "\xC3\xA9za", "za\xC3\xA9", "a\xC3\xA9z"}},
        {"", {"", "", ""}},
        {"x", {"x", "x"}},
    };
    auto* label = Make<TJvScrollingLabel>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case expects its own text first, so this relies on SetText putting the scroll back
        // to the front.
        label->SetText(c.text);
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(label->ShownText(), c.shown[i]) << "after " << i << " steps";
            label->Step();
        }
    }
    // A new text starts at its front.
    label->SetText("abc");
    label->Step();
    // After one step "abc" would show as "bca"; if the position carried over, "xyz" would show as
    // "yzx".
    label->SetText("xyz");
    EXPECT_EQ(label->ShownText(), "xyz");
}

TEST_F(AnimationFixture, BouncingCaptionStaysInsideAndTurnsAtEveryEdge) {
    auto* label = Make<TJvBouncingLabel>();
    label->SetCaption("Hi");
    label->SetBounds(0, 0, 60, 40);
    // The size is read once before the loop, and the bounds checks need the caption to fit, which
    // leaves room to move on both axes.
    const QSize size = label->CaptionSize();
    ASSERT_LT(size.width(), 60);
    ASSERT_LT(size.height(), 40);
    // The sets gather every position visited, so their smallest and largest values show whether
    // each edge was reached: for width 60 and a caption w wide, x must run from 0 to 60 - w.
    std::set<int> xs, ys;
    for (int i = 0; i < 500; ++i) {
        label->Step();
        const QPoint p = label->CaptionPos();
        ASSERT_GE(p.x(), 0);
        ASSERT_GE(p.y(), 0);
        ASSERT_LE(p.x() + size.width(), 60);
        ASSERT_LE(p.y() + size.height(), 40);
        xs.insert(p.x());
        ys.insert(p.y());
    }
    // It reached both sides on both axes, so it turned at each.
    EXPECT_EQ(*xs.begin(), 0);
    EXPECT_EQ(*xs.rbegin(), 60 - size.width());
    EXPECT_EQ(*ys.begin(), 0);
    EXPECT_EQ(*ys.rbegin(), 40 - size.height());

    // A caption larger than the control stays at the near edge; a control of no size is safe.
    label->SetBounds(0, 0, 3, 2);
    for (int i = 0; i < 5; ++i) label->Step();
    EXPECT_EQ(label->CaptionPos(), QPoint(0, 0));
    label->SetBounds(0, 0, 0, 0);
    label->Step();
    EXPECT_EQ(label->CaptionPos(), QPoint(0, 0));
}

TEST_F(AnimationFixture, AppearingCaptionSlidesToItsPlaceThenStops) {
    const TAppearDirection directions[] = {TAppearDirection::drFromLeft, TAppearDirection::drFromRight,
                                           TAppearDirection::drFromTop, TAppearDirection::drFromBottom};
    auto* label = Make<TJvAppearingLabel>();
    label->SetCaption("Slide");
    label->SetBounds(0, 0, 120, 30);
    for (TAppearDirection direction : directions) {
        SCOPED_TRACE(static_cast<int>(direction));
        label->SetAppearFrom(direction);
        // Taking the position before any step checks that SetAppearFrom alone places the caption
        // outside the control, at its start.
        const QPoint start = label->CaptionPos();
        EXPECT_NE(start, QPoint(0, 0));
        // It starts outside the control, on the side it comes from.
        EXPECT_TRUE(start.x() < 0 || start.y() < 0 || start.x() >= 120 || start.y() >= 30);
        EXPECT_TRUE(label->IsTicking());
        int steps = 0;
        // The distance is |x| + |y| from the caption's place at (0, 0), and each step must shrink
        // it strictly; the 1000-step cap turns a label that never arrives into a failure, not a
        // hang.
        int distance = std::abs(start.x()) + std::abs(start.y());
        while (!label->HasAppeared() && steps < 1000) {
            label->Step();
            const int now = std::abs(label->CaptionPos().x()) + std::abs(label->CaptionPos().y());
            ASSERT_LT(now, distance); // always closer, never past its place
            distance = now;
            ++steps;
        }
        EXPECT_EQ(label->CaptionPos(), QPoint(0, 0));
        // This is the starting distance divided by StepSize and rounded up: a distance of 50 with
        // a step size of 8 gives (50 + 7) / 8 = 7 steps, six of 8 and a last of 2.
        EXPECT_EQ(steps, (std::abs(start.x()) + std::abs(start.y()) + TJvAppearingLabel::StepSize - 1) /
                             TJvAppearingLabel::StepSize);
        EXPECT_FALSE(label->IsTicking());
        // Once it has arrived, a further step must leave the caption where it is.
        label->Step();
        EXPECT_EQ(label->CaptionPos(), QPoint(0, 0));
    }
    // Showing it again slides it in again.
    label->Hide();
    label->Show();
    EXPECT_FALSE(label->HasAppeared());
    EXPECT_TRUE(label->IsTicking());
}

TEST_F(AnimationFixture, HotTrackFontShowsWhileTheMouseIsOver) {
    auto* bouncing = Make<TJvBouncingLabel>();
    bouncing->SetBounds(10, 10, 50, 20);
    auto* appearing = Make<TJvAppearingLabel>();
    appearing->SetBounds(100, 10, 50, 20);
    for (TControl* label : std::vector<TControl*>{bouncing, appearing}) {
        SCOPED_TRACE(label->ClassName());
        // IsHot belongs to each concrete label type, not to TControl, so the lambda picks the
        // right object to ask.
        auto hot = [&] { return label == bouncing ? bouncing->IsHot() : appearing->IsHot(); };
        const QPoint inside = label->BoundsRect().center();
        test::SendMouse(*parent->Widget(), QEvent::MouseMove, inside, Qt::NoButton);
        EXPECT_TRUE(hot());
        // (5, 90) lies outside both labels, which span x 10 to 60 and 100 to 150 and y 10 to 30,
        // so this move leaves whichever label was hot.
        test::SendMouse(*parent->Widget(), QEvent::MouseMove, QPoint(5, 90), Qt::NoButton);
        EXPECT_FALSE(hot());
    }
    // A label moved elsewhere while hot takes no hook along: its old parent may go first.
    auto other = MakeParent(200, 100);
    appearing->SetParent(other.get());
    test::SendMouse(*other->Widget(), QEvent::MouseMove, appearing->BoundsRect().center(), Qt::NoButton);
    ASSERT_TRUE(appearing->IsHot());
    // Moving the label back to its first parent while hot must clear its hot state.
    appearing->SetParent(parent.get());
    EXPECT_FALSE(appearing->IsHot());
    // The old parent is destroyed after the label has left it; the move that follows must still
    // reach the label through the first parent.
    other.reset();
    test::SendMouse(*parent->Widget(), QEvent::MouseMove, appearing->BoundsRect().center(), Qt::NoButton);
    EXPECT_TRUE(appearing->IsHot());
    delete appearing;
    // A label freed while hot leaves no hook behind on its parent.
    test::SendMouse(*parent->Widget(), QEvent::MouseMove, bouncing->BoundsRect().center(), Qt::NoButton);
    ASSERT_TRUE(bouncing->IsHot());
    delete bouncing;
    // The label under the mouse has been freed, so this move must not reach it.
    test::SendMouse(*parent->Widget(), QEvent::MouseMove, QPoint(5, 90), Qt::NoButton);
}

TEST_F(AnimationFixture, StarsStayInsideMoveAndFollowTheirSeed) {
    auto* field = Make<TJvStarfield>();
    field->SetBounds(0, 0, 80, 50);
    field->SetStars(60);
    field->Seed(7);
    // The twin has the same bounds, count and seed, so every star of both fields must match at
    // every step.
    auto* twin = Make<TJvStarfield>();
    twin->SetBounds(0, 0, 80, 50);
    twin->SetStars(60);
    twin->Seed(7);
    ASSERT_EQ(field->StarList().size(), 60u);
    for (int i = 0; i < 300; ++i) {
        // A copy of the stars before the step, so each star's X can be compared with its new X;
        // moved must reach 60, which means every star moved.
        const std::vector<TJvStarfield::TStar> before = field->StarList();
        field->Step();
        twin->Step();
        int moved = 0;
        for (size_t s = 0; s < before.size(); ++s) {
            const TJvStarfield::TStar& star = field->StarList()[s];
            ASSERT_TRUE(QRect(0, 0, 80, 50).contains(star.X, star.Y)) << star.X << "," << star.Y;
            ASSERT_GE(star.Speed, 1);
            ASSERT_LE(star.Speed, field->GetMaxSpeed());
            moved += star.X != before[s].X;
            EXPECT_EQ(star.X, twin->StarList()[s].X);
            EXPECT_EQ(star.Y, twin->StarList()[s].Y);
        }
        ASSERT_EQ(moved, 60);
    }
    // Counts a form file gives are bounded.
    field->SetStars(INT32_MAX);
    EXPECT_EQ(field->StarList().size(), static_cast<size_t>(TJvStarfield::MaxStars));
    field->SetStars(-5);
    EXPECT_TRUE(field->StarList().empty());
    field->Step();
    field->SetStars(10);
    field->SetBounds(0, 0, 0, 0);
    field->Step();
    // After the resize to 10 x 10, every star must lie inside the new bounds.
    field->SetBounds(0, 0, 10, 10);
    for (const auto& star : field->StarList()) EXPECT_TRUE(QRect(0, 0, 10, 10).contains(star.X, star.Y));
}

// A strip of four 10 x 10 cells: red, green, blue and olive (the default transparent colour).
TBitmap* FillStrip(TJvAnimatedImage& image) {
    QImage strip(40, 10, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, QColor(0x80, 0x80, 0)};
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) strip.setPixelColor(i * 10 + x, y, colours[i]);
    // The bitmap is local and ends with the function; the pointer returned is the image's own
    // glyph.
    TBitmap bitmap;
    bitmap.SetImage(strip);
    image.SetGlyph(&bitmap);
    return image.GetGlyph();
}

TEST_F(AnimationFixture, AnimatedImageCyclesItsFramesAndSurvivesAnyFrameCount) {
    auto* image = Make<TJvAnimatedImage>();
    image->SetBounds(0, 0, 10, 10);
    FillStrip(*image);
    image->SetNumGlyphs(4);
    // The expected colours for the first three cells only; the fourth is olive, the default
    // transparent colour, so the parent shows through there. The 0xFFFFFF masks drop the alpha
    // byte from the comparison.
    const QRgb shown[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int round = 0; round < 2; ++round) {
        for (int frame = 0; frame < 4; ++frame) {
            EXPECT_EQ(image->CurrentFrame(), frame);
            // Frame n is the n-th 10-pixel cell of the strip: frame 2 gives (20, 0, 10, 10).
            EXPECT_EQ(image->FrameRect(), QRect(frame * 10, 0, 10, 10));
            const QRgb pixel = Render(*parent).pixel(5, 5);
            // The olive cell is the transparent colour: the parent shows through.
            if (frame < 3)
                EXPECT_EQ(pixel & 0xFFFFFF, shown[frame] & 0xFFFFFF);
            else
                EXPECT_NE(pixel & 0xFFFFFF, qRgb(0x80, 0x80, 0) & 0xFFFFFF);
            image->Step();
        }
    }
    // With clNone nothing is transparent, so the olive cell is drawn as it is.
    image->SetTransparentColor(clNone);
    image->SetGlyphNum(3);
    EXPECT_EQ(Render(*parent).pixel(5, 5) & 0xFFFFFF, qRgb(0x80, 0x80, 0) & 0xFFFFFF);

    struct Case {
        int32_t numGlyphs;
        int32_t glyphNum;
        int32_t expectedCount;
        int32_t frame;
    };
    // The next frame is (frame + 1) % count: a count of 1 stays at 0, and a count of INT32_MAX
    // goes from 5 to 6. INT32_MAX cells in 40 pixels are each under a pixel wide, and rendering
    // must still not fail.
    const Case cases[] = {
        {0, 0, 1, 0}, // no frames counts as one
        {-7, 2, 1, 0}, {INT32_MAX, 5, INT32_MAX, 5}, // cells under a pixel wide: nothing drawn, nothing breaks
        {4, 9, 4, 0}, // a frame outside the strip shows the first
        {4, -1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numGlyphs);
        image->SetNumGlyphs(c.numGlyphs);
        image->SetGlyphNum(c.glyphNum);
        EXPECT_EQ(image->GetNumGlyphs(), c.expectedCount);
        EXPECT_EQ(image->CurrentFrame(), c.frame);
        image->Step();
        EXPECT_EQ(image->CurrentFrame(), (c.frame + 1) % c.expectedCount);
        Render(*parent);
    }
}

TEST_F(AnimationFixture, TimersTickOnlyWhileVisibleActiveAndGivenAnInterval) {
    auto* scrolling = Make<TJvScrollingLabel>();
    auto* bouncing = Make<TJvBouncingLabel>();
    auto* stars = Make<TJvStarfield>();
    auto* image = Make<TJvAnimatedImage>();
    // The other three controls tick as soon as they are created, but the image has to be made
    // active first.
    image->SetActive(true);
    for (TAnimatedGraphicControl* control : std::vector<TAnimatedGraphicControl*>{scrolling, bouncing, stars, image}) {
        SCOPED_TRACE(control->ClassName());
        EXPECT_TRUE(control->IsTicking());
        control->Hide();
        EXPECT_FALSE(control->IsTicking());
        control->Show();
        EXPECT_TRUE(control->IsTicking());
        control->SetActive(false);
        EXPECT_FALSE(control->IsTicking());
        control->SetActive(true);
        control->SetInterval(0);
        EXPECT_FALSE(control->IsTicking());
        // RunningInterval is the period the timer actually runs at: 1 is raised to 10, while 250
        // is kept and GetInterval reports 250.
        control->SetInterval(1);
        EXPECT_EQ(control->RunningInterval(), 10); // raised: no control busies the GUI thread
        control->SetInterval(250);
        EXPECT_EQ(control->RunningInterval(), 250);
        EXPECT_EQ(control->GetInterval(), 250u);
    }

    auto* clock = Make<TJvxClock>();
    EXPECT_TRUE(clock->IsTicking());
    clock->Hide();
    EXPECT_FALSE(clock->IsTicking());

    // Unlike the clock, the dice ticks only while it is rotating.
    auto* dice = Make<TJvDice>();
    EXPECT_FALSE(dice->IsTicking());
    dice->SetRotate(true);
    EXPECT_TRUE(dice->IsTicking());
    dice->Hide();
    EXPECT_FALSE(dice->IsTicking());
}

TEST_F(AnimationFixture, ControlFreedFromItsOwnTickIsSafe) {
    auto* dice = Make<TJvDice>();
    dice->SetRotate(true);
    int changes = 0;
    // The handler frees the dice from inside its own Step, so Step must not touch the control
    // after firing OnChange. The control count of 0 shows the freed dice has left its parent.
    dice->OnChange = TNotifyEvent([&](TObject* sender) {
        ++changes;
        delete static_cast<TJvDice*>(sender);
    });
    dice->Step();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(parent->GetControlCount(), 0);
    // The freed control's timer goes once Qt gets round to it; nothing ticks into freed memory.
    QCoreApplication::processEvents();
}

TEST(ClockDisplay, ShowsTheTimeOfItsSource) {
    test::EnsureApplication();
    // With no parent, the clock still needs the Qt application that EnsureApplication provides.
    TJvxClock clock(nullptr);
    struct Case {
        QTime time;
        bool seconds;
        const char* shown;
    };
    const Case cases[] = {
        {QTime(9, 5, 7), true, "09:05:07"},  {QTime(0, 0, 0), true, "00:00:00"}, {QTime(23, 59, 59), true, "23:59:59"},
        {QTime(23, 59, 59), false, "23:59"}, {QTime(12, 0, 30), false, "12:00"},
    };
    QTime now;
    // The lambda captures now by reference, so setting now before each Step sets the time the
    // clock reads. Without seconds the time is cut, not rounded: 12:00:30 shows as "12:00".
    clock.SetTimeSource([&] { return now; });
    for (const Case& c : cases) {
        now = c.time;
        clock.SetShowSeconds(c.seconds);
        clock.Step();
        EXPECT_EQ(clock.DisplayText(), c.shown);
    }
}

} // namespace
} // namespace palette_test
