// FormsHintTest.cpp — a script's hint settings on the application decide when a control's hint
// shows and goes, and on what colour: the delays the hint code schedules are read, never waited for.
#include "FormsBench.h"

#include "HintDefaults.h"
#include "WidgetTestSupport.h"

#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QPalette>

namespace kelvory::hostlib::test {
namespace {

using namespace winlib;
using TStep = THintScheduler::TStep;

class ScriptHints : public testing::Test {
protected:
    void TearDown() override { winlib::test::RestoreHintDefaults(); }
};

TEST_F(ScriptHints, TheApplicationsPausesAndColourDriveTheHint) {
    TFormsBench bench;
    ASSERT_EQ(bench.Run(R"(application Hints;
var
  go, halt: TButton;
start
  Application.HintPause := 300;
  Application.HintShortPause := 20;
  Application.HintHidePause := 1500;
  Application.HintColor := clYellow;
  go := TButton.Create(Self);
  go.Name := 'Go';
  go.Parent := Self;
  go.Hint := 'Runs it';
  go.ShowHint := True;
  halt := TButton.Create(Self);
  halt.Name := 'Halt';
  halt.Parent := Self;
  halt.Left := 100;
  halt.Hint := 'Halts it';
  halt.ShowHint := True;
stop.)"),
              std::vector<std::string>{});
    auto* go = dynamic_cast<TButton*>(bench.Form().FindComponent("Go"));
    auto* halt = dynamic_cast<TButton*>(bench.Form().FindComponent("Halt"));
    ASSERT_TRUE(go && halt);
    THintScheduler& hints = Application().Hints();

    winlib::test::SendMouse(*go->Widget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    EXPECT_EQ(hints.PendingStep(), TStep::Show);
    EXPECT_EQ(hints.PendingDelay(), 300);
    hints.Step();
    ASSERT_NE(hints.HintWindow(), nullptr);
    EXPECT_EQ(hints.HintWindow()->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(hints.PendingStep(), TStep::Hide);
    EXPECT_EQ(hints.PendingDelay(), 1500);
    winlib::test::SendMouse(*halt->Widget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    EXPECT_EQ(hints.PendingStep(), TStep::Show);
    EXPECT_EQ(hints.PendingDelay(), 20);

    // Hints off for the program: the pending one goes, and none is scheduled.
    ASSERT_EQ(bench.Run("application Off;\nstart\n  Application.ShowHint := False;\nstop."),
              std::vector<std::string>{});
    EXPECT_EQ(hints.PendingStep(), TStep::None);
    winlib::test::SendMouse(*go->Widget(), QEvent::MouseMove, QPoint(6, 6), Qt::NoButton);
    EXPECT_EQ(hints.PendingStep(), TStep::None);
    EXPECT_EQ(hints.HintWindow(), nullptr);
}

} // namespace
} // namespace kelvory::hostlib::test
