// ConsoleFormsTest.cpp — the console's Self and Application in scripts: handlers a script leaves
// on its timers keep running after the run until the next run starts or the console goes, and
// the console form cannot be released by its script.
#include "TempFolder.h"
#include "TestConsole.h"
#include "WidgetTestSupport.h"

#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>

namespace kelvory::player {
namespace {

using namespace winlib;
using test::TScopedScriptedDialogs;
using test::TTempFolder;
using test::TTestConsole;

class ConsoleForms : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        console = new TTestConsole(folder / "prog");
    }
    void TearDown() override {
        delete console;
        Application().ResetTerminated();
    }
    std::vector<std::string> Output() const {
        std::vector<std::string> lines;
        TStrings* l = console->Memo2->GetLines();
        for (int32_t i = 0; i < l->GetCount(); ++i) lines.push_back(l->Get(i));
        return lines;
    }
    std::vector<std::string> Run(const std::string& script) {
        console->Memo1->SetText(script);
        console->Compile1Click(console);
        return Output();
    }
    // Handles events until [done] holds, for at most five seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        return true;
    }
    // Handles the events of [count] timer periods of 1 ms at least.
    static void PumpFor(int count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(count);
        PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }

    TTempFolder folder;
    TScopedScriptedDialogs dialogs;
    TTestConsole* console = nullptr;
};

// A timer owned by the application, so that it outlives the console; its handler prints and
// stops the timer after the second tick.
constexpr const char* TickingScript = R"(application Ticks;
var
  t: TTimer;
  n: Integer;

procedure Tick(Sender: TObject);
start
  n := n + 1;
  print('tick ' + inttostr(n));
  if n = 2 then t.Enabled := False;
stop;

start
  t := TTimer.Create(Application);
  t.Name := 'Ticker';
  t.Interval := 1;
  t.OnTimer := @Tick;
  print('started');
stop.)";

TEST_F(ConsoleForms, TimerHandlersRunAfterTheRunUntilTheNextRunOrTheConsoleGoes) {
    EXPECT_EQ(Run(TickingScript), (std::vector<std::string>{"started", ""}));
    auto* timer = dynamic_cast<TTimer*>(Application().FindComponent("Ticker"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !timer->GetEnabled(); }));
    EXPECT_EQ(Output(), (std::vector<std::string>{"started", "", "tick 1", "tick 2"}));

    // The next run has started: the old handler does nothing, however long the loop turns.
    Run("application Other;\nstart\nstop.");
    timer->SetEnabled(true);
    PumpFor(50);
    EXPECT_EQ(Output(), (std::vector<std::string>{""}));

    // The same once the console is gone.
    timer->SetName("OldTicker");
    Run(TickingScript);
    auto* second = dynamic_cast<TTimer*>(Application().FindComponent("Ticker"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, timer);
    delete console;
    console = nullptr;
    PumpFor(50);
    EXPECT_TRUE(second->GetEnabled()); // its handler never ran to stop it
    delete timer;
    delete second;
    console = new TTestConsole(folder / "prog");
}

TEST_F(ConsoleForms, ReleasingTheConsoleFormStopsTheRunAndTheConsoleStays) {
    const std::vector<std::string> out =
        Run("application R;\nstart\n  print(Self.Name);\n  Self.Release;\n  print('not here');\nstop.");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "MainForm");
    EXPECT_TRUE(out[1].starts_with("[Runtime Error] : Cannot free a host object in 0 at ")) << out[1];
    QCoreApplication::processEvents();
    EXPECT_EQ(Run("application R;\nstart\n  print(Self.Name);\nstop."), (std::vector<std::string>{"MainForm", ""}));
}

} // namespace
} // namespace kelvory::player
