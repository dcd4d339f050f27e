// DrawnControlsTest.cpp — the switch, the die and the gradient: input, values and pixels.
#include "PaletteTestSupport.h"

#include "winlib/Forms.h"
#include "winlib/palette/Gradient.h"
#include "winlib/palette/SwitchAndDice.h"

#include <gtest/gtest.h>

#include <set>

namespace palette_test {
namespace {

// Each click or space turns the switch over. OnOn or OnOff fires before OnClick, as the events
// strings show.
TEST(SwitchControl, ClickAndSpaceTurnItOverAndFireItsEvents) {
    auto parent = MakeParent(100, 100);
    auto* sw = new TJvSwitch(parent.get());
    sw->SetParent(parent.get());
    sw->SetBounds(0, 0, 50, 60);
    std::string events;
    sw->OnOn = TNotifyEvent([&](TObject*) { events += "on "; });
    sw->OnOff = TNotifyEvent([&](TObject*) { events += "off "; });
    sw->OnClick = TNotifyEvent([&](TObject*) { events += "click "; });
    // The input sent, the state expected after it, and the events it fires, in order.
    struct Step {
        const char* input;
        bool state;
        const char* events;
    };
    const Step steps[] = {
        {"click", true, "on click "},
        {"space", false, "off click "},
        {"space", true, "on click "},
        {"click", false, "off click "},
        {"x", false, ""}, // other keys leave it
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.input);
        // Cleared per step so each step is compared only with its own events.
        events.clear();
        if (std::string(s.input) == "click")
            test::Click(*sw->Widget(), QPoint(10, 10));
        else if (std::string(s.input) == "space")
            test::SendKey(*sw->Widget(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        else
            test::SendKey(*sw->Widget(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        EXPECT_EQ(sw->GetStateOn(), s.state);
        EXPECT_EQ(events, s.events);
    }
    // Setting the state is quiet.
    events.clear();
    // The state was off, so this turns it on, yet no handler fires.
    sw->SetStateOn(true);
    EXPECT_EQ(events, "");
    // A handler that frees the switch ends the click there.
    sw->OnOff = TNotifyEvent([&](TObject* sender) { delete static_cast<TJvSwitch*>(sender); });
    test::Click(*sw->Widget(), QPoint(10, 10));
    EXPECT_EQ(parent->GetControlCount(), 0);
}

TEST(DiceControl, ValuesShowTheirPipsAndSeededRollsStayWithinOneToSix) {
    // Each face's pips: as many as its value, inside the face, symmetric about its centre.
    for (int value = 1; value <= 6; ++value) {
        SCOPED_TRACE(value);
        // Pips for a 60-pixel face. Each must lie in QRect(1,1,58,58), be distinct, and have its
        // mirror (60-x, 60-y) among the pips, which is point symmetry about (30,30).
        const auto pips = TJvDice::PipCentres(value, 60);
        ASSERT_EQ(pips.size(), static_cast<size_t>(value));
        std::set<std::pair<int, int>> seen;
        for (const QPoint& p : pips) {
            EXPECT_TRUE(QRect(1, 1, 58, 58).contains(p));
            seen.insert({p.x(), p.y()});
        }
        EXPECT_EQ(seen.size(), pips.size());
        for (const QPoint& p : pips) EXPECT_TRUE(seen.count({60 - p.x(), 60 - p.y()})) << p.x() << "," << p.y();
    }

    auto parent = MakeParent(66, 66);
    auto* dice = new TJvDice(parent.get());
    dice->SetParent(parent.get());
    struct Case {
        int32_t set;
        int32_t value;
    };
    // SetValue clamps to 1..6: 0 and -4 give 1; 7 and INT32_MAX give 6.
    for (const Case c : {Case{3, 3}, Case{6, 6}, Case{0, 1}, Case{-4, 1}, Case{7, 6}, Case{INT32_MAX, 6}}) {
        dice->SetValue(c.set);
        EXPECT_EQ(dice->GetValue(), c.value);
    }

    auto* twin = new TJvDice(parent.get());
    // Both dice get the same seed, so their rolls match step by step. 600 rolls reach all six
    // faces, and OnChange fires on every roll, repeats included.
    dice->Seed(42);
    twin->Seed(42);
    int changes = 0;
    dice->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    std::set<int32_t> rolled;
    for (int i = 0; i < 600; ++i) {
        dice->Roll();
        twin->Roll();
        ASSERT_GE(dice->GetValue(), 1);
        ASSERT_LE(dice->GetValue(), 6);
        ASSERT_EQ(dice->GetValue(), twin->GetValue());
        rolled.insert(dice->GetValue());
    }
    EXPECT_EQ(rolled.size(), 6u);
    EXPECT_EQ(changes, 600);
}

TEST(DiceControl, ShowFocusDrawsAFrameOnlyWhileFocused) {
    test::EnsureApplication();
    TForm form(nullptr);
    auto* dice = new TJvDice(&form);
    dice->SetParent(&form);
    auto* other = new TJvDice(&form);
    other->SetParent(&form);
    other->SetLeft(70);
    form.Show();
    // Focus only reaches a control in the active window, so the test waits for activation first.
    ASSERT_TRUE(test::ProcessUntil([&] { return form.GetActive(); }));
    // Focusing the other die first gives an unfocused image of the first one.
    other->SetFocus();
    ASSERT_TRUE(test::ProcessUntil([&] { return other->Focused(); }));
    const QImage unfocused = Render(*dice);
    dice->SetFocus();
    ASSERT_TRUE(test::ProcessUntil([&] { return dice->Focused(); }));
    // Focused, the die renders differently. With ShowFocus off, the focused render matches the
    // unfocused one.
    EXPECT_NE(Render(*dice), unfocused);
    dice->SetShowFocus(false);
    EXPECT_EQ(Render(*dice), unfocused);
}

TEST(GradientControl, EndLinesHaveTheStartAndEndColours) {
    auto parent = MakeParent(20, 20);
    auto* gradient = new TEsGradient(parent.get());
    gradient->SetParent(parent.get());
    gradient->SetBounds(0, 0, 20, 20);
    gradient->SetStartColor(clRed); // $0000FF: red
    gradient->SetEndColor(clBlue); // $FF0000: blue
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    struct Case {
        TGradientDirection direction;
        QPoint start, end;
    };
    const Case cases[] = {
        {TGradientDirection::gdTopToBottom, {7, 0}, {7, 19}},
        {TGradientDirection::gdBottomToTop, {7, 19}, {7, 0}},
        {TGradientDirection::gdLeftToRight, {0, 7}, {19, 7}},
        {TGradientDirection::gdRightToLeft, {19, 7}, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        gradient->SetDirection(c.direction);
        const QImage image = Render(*parent);
        // The alpha byte is masked off, so only RGB is compared. The first line has the start
        // colour and the last line the end colour.
        EXPECT_EQ(image.pixel(c.start) & 0xFFFFFF, red & 0xFFFFFF);
        EXPECT_EQ(image.pixel(c.end) & 0xFFFFFF, blue & 0xFFFFFF);
        // Halfway, both colours are mixed in; along a line, nothing changes.
        const QPoint middle = (c.start + c.end) / 2;
        EXPECT_GT(qRed(image.pixel(middle)), 0);
        EXPECT_LT(qRed(image.pixel(middle)), 255);
        EXPECT_GT(qBlue(image.pixel(middle)), 0);
        // For vertical directions (same x), the compared pixel is x=15 on the middle row;
        // otherwise y=15 on the middle column. For top to bottom, middle is (7,9) and across is
        // (15,9).
        const QPoint across = c.start.x() == c.end.x() ? QPoint(15, middle.y()) : QPoint(middle.x(), 15);
        EXPECT_EQ(image.pixel(across), image.pixel(middle));
    }
}

} // namespace
} // namespace palette_test
