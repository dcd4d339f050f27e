// HintsTest.cpp — when hints show and go: the application's pauses as the delays the hint code
// schedules (read, never waited for), the hint colour, ShowHint, and clicks and freed controls.
#include "HintDefaults.h"
#include "WidgetTestSupport.h"

#include "winlib/Forms.h"

#include <gtest/gtest.h>

#include <QPalette>

namespace kelvory::winlib {
namespace {

using TStep = THintScheduler::TStep;

class Hints : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        TApplication& app = Application();
        app.SetHintPause(700);
        app.SetHintShortPause(30);
        app.SetHintHidePause(4000);
        m_form = std::make_unique<TForm>(nullptr);
        m_form->SetShowHint(true);
        m_first = AddChild(0, "Runs the script");
        m_second = AddChild(60, "Stops it");
        m_plain = AddChild(120, "");
        m_mark = new TGraphicControl(m_form.get());
        m_mark->SetParent(m_form.get());
        m_mark->SetBounds(0, 100, 30, 30);
        m_mark->SetHint("A mark");
    }

    void TearDown() override { winlib::test::RestoreHintDefaults(); }

    TCustomControl* AddChild(int32_t left, const std::string& hint) {
        auto* c = new TCustomControl(m_form.get());
        c->SetParent(m_form.get());
        c->SetBounds(left, 0, 50, 50);
        c->SetHint(hint);
        return c;
    }

    static void MoveOver(TWinControl& control, QPoint at = QPoint(5, 5)) {
        test::SendMouse(*control.Widget(), QEvent::MouseMove, at, Qt::NoButton);
    }

    static THintScheduler& Scheduler() { return Application().Hints(); }
    static bool Pending(TStep step, int32_t delay) {
        return Scheduler().PendingStep() == step && Scheduler().PendingDelay() == delay;
    }

    std::unique_ptr<TForm> m_form;
    TCustomControl* m_first = nullptr;
    TCustomControl* m_second = nullptr;
    TCustomControl* m_plain = nullptr;
    TGraphicControl* m_mark = nullptr;
};

TEST_F(Hints, PausesScheduleShowingAndHiding) {
    MoveOver(*m_first);
    EXPECT_TRUE(Pending(TStep::Show, 700)); // HintPause
    EXPECT_EQ(Scheduler().HintWindow(), nullptr);
    MoveOver(*m_first, QPoint(9, 9)); // moving on within the control does not start again
    EXPECT_TRUE(Pending(TStep::Show, 700));

    Scheduler().Step(); // the pause is over
    const QWidget* window = Scheduler().HintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->property("text").toString(), "Runs the script");
    EXPECT_TRUE(Pending(TStep::Hide, 4000)); // HintHidePause

    // Straight on to another control while the hint shows: the short pause.
    MoveOver(*m_second);
    EXPECT_EQ(Scheduler().HintWindow(), nullptr);
    EXPECT_TRUE(Pending(TStep::Show, 30));
    Scheduler().Step();
    ASSERT_NE(Scheduler().HintWindow(), nullptr);
    EXPECT_EQ(Scheduler().HintWindow()->property("text").toString(), "Stops it");
    Scheduler().Step(); // the hide pause is over
    EXPECT_EQ(Scheduler().HintWindow(), nullptr);
    EXPECT_TRUE(Pending(TStep::None, 0));
    MoveOver(*m_second, QPoint(20, 20)); // shown once already: not again until the mouse leaves
    EXPECT_TRUE(Pending(TStep::None, 0));

    // A control without a hint text has none; from there on the next one waits the full pause.
    MoveOver(*m_plain);
    EXPECT_TRUE(Pending(TStep::None, 0));
    MoveOver(*m_first);
    EXPECT_TRUE(Pending(TStep::Show, 700));

    // A graphic control's hint, found under the mouse on its parent's window.
    MoveOver(*m_form, QPoint(10, 110));
    EXPECT_EQ(Scheduler().HintControl(), m_mark);
    EXPECT_TRUE(Pending(TStep::Show, 700));
}

TEST_F(Hints, ShowHintDecidesWhetherAnyShows) {
    Application().SetShowHint(false);
    MoveOver(*m_first);
    EXPECT_TRUE(Pending(TStep::None, 0));
    Application().SetShowHint(true);
    m_first->SetShowHint(false); // the control's own setting
    MoveOver(*m_first);
    EXPECT_TRUE(Pending(TStep::None, 0));
    m_first->SetParentShowHint(true);
    MoveOver(*m_first);
    EXPECT_TRUE(Pending(TStep::Show, 700));
    Scheduler().Step();
    ASSERT_NE(Scheduler().HintWindow(), nullptr);
    Application().SetShowHint(false); // switched off while one shows: it goes
    EXPECT_EQ(Scheduler().HintWindow(), nullptr);
    EXPECT_TRUE(Pending(TStep::None, 0));
}

TEST_F(Hints, TheHintShowsOnTheHintColour) {
    MoveOver(*m_first);
    Scheduler().Step();
    ASSERT_NE(Scheduler().HintWindow(), nullptr);
    EXPECT_EQ(Scheduler().HintWindow()->palette().color(QPalette::Window), QColor(ColorToQRgb(clInfoBk)));
    Application().SetHintColor(clYellow); // while it shows
    EXPECT_EQ(Scheduler().HintWindow()->palette().color(QPalette::Window), QColor(255, 255, 0));
}

TEST_F(Hints, AClickOrAFreedControlEndsTheHint) {
    MoveOver(*m_first);
    Scheduler().Step();
    ASSERT_NE(Scheduler().HintWindow(), nullptr);
    test::Click(*m_first->Widget(), QPoint(5, 5));
    EXPECT_EQ(Scheduler().HintWindow(), nullptr);
    EXPECT_TRUE(Pending(TStep::None, 0));

    MoveOver(*m_second);
    EXPECT_TRUE(Pending(TStep::Show, 700));
    delete m_second; // freed during the pause: nothing shows
    m_second = nullptr;
    EXPECT_EQ(Scheduler().HintControl(), nullptr);
    Scheduler().Step();
    EXPECT_EQ(Scheduler().HintWindow(), nullptr);
}

} // namespace
} // namespace kelvory::winlib
