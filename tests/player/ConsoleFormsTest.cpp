// ConsoleFormsTest.cpp — the console's Self and Application in scripts: handlers a script leaves
// on its timers keep running after the run until the next run starts or the console goes, and
// the console form cannot be released by its script.
#include "ConsoleFixture.h"
#include "WidgetTestSupport.h"

#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <cstdlib>

namespace kelvory::player {
namespace {

using namespace winlib;
using test::TScopedScriptedDialogs;
using test::TTempFolder;
using test::TTestConsole;

class ConsoleForms : public test::TConsoleFixture {
protected:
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

namespace kelvory::player {
namespace {

// The demo: a script builds a small form (a label, an edit, a button, a list box, and a panel
// holding a shape and a timer) whose handlers keep working after the run. With
// KELVORY_DEMO_SCREENSHOT set, the form is saved there as a picture to look at.
constexpr const char* DemoScript = R"(application FormsDemo;
var
  f: TForm;
  l: TLabel;
  e: TEdit;
  b: TButton;
  lb: TListBox;
  p: TPanel;
  s: TShape;
  t: TTimer;
  ticks: Integer;

procedure AddClick(Sender: TObject);
start
  lb.Items.Add(e.Text);
  l.Caption := inttostr(lb.Items.Count) + ' item(s)';
  e.Text := '';
stop;

procedure Tick(Sender: TObject);
start
  ticks := ticks + 1;
  if s.Shape = stCircle then s.Shape := stRoundRect else s.Shape := stCircle;
  if ticks = 3 then t.Enabled := False;
stop;

start
  f := TForm.CreateNew(Application, 0);
  f.Name := 'DemoForm';
  f.Caption := 'Forms demo';
  f.Width := 320;
  f.Height := 240;
  l := TLabel.Create(f);
  f.InsertControl(l);
  l.Left := 8;
  l.Top := 8;
  l.Caption := 'No items';
  e := TEdit.Create(f);
  e.Name := 'Entry';
  e.Parent := f;
  e.Left := 8;
  e.Top := 28;
  e.Width := 150;
  b := TButton.Create(f);
  b.Name := 'AddButton';
  b.Parent := f;
  b.Left := 166;
  b.Top := 26;
  b.Caption := 'Add';
  b.OnClick := @AddClick;
  lb := TListBox.Create(f);
  lb.Parent := f;
  lb.Left := 8;
  lb.Top := 60;
  lb.Width := 150;
  lb.Height := 120;
  p := TPanel.Create(f);
  p.Parent := f;
  p.Left := 166;
  p.Top := 60;
  p.Width := 120;
  p.Height := 120;
  s := TShape.Create(p);
  p.InsertControl(s);
  s.Left := 20;
  s.Top := 20;
  s.Width := 80;
  s.Height := 80;
  s.Brush.Color := 255;
  t := TTimer.Create(f);
  t.Interval := 1;
  t.OnTimer := @Tick;
  f.Show;
  print('shown');
stop.)";

TEST_F(ConsoleForms, TheDemoFormKeepsReactingAfterItsScriptEnded) {
    EXPECT_EQ(Run(DemoScript), (std::vector<std::string>{"shown", ""}));
    auto* form = dynamic_cast<TForm*>(Application().FindComponent("DemoForm"));
    ASSERT_NE(form, nullptr);
    auto* entry = dynamic_cast<TEdit*>(form->FindComponent("Entry"));
    auto* add = dynamic_cast<TButton*>(form->FindComponent("AddButton"));
    ASSERT_TRUE(entry && add);
    entry->SetText("apple");
    add->Click();
    entry->SetText("pear");
    add->Click();
    EXPECT_EQ(entry->GetText(), "");
    TListBox* list = nullptr;
    TShape* shape = nullptr;
    TTimer* timer = nullptr;
    TLabel* label = nullptr;
    // The form owns the controls and the timer; the panel owns the shape.
    std::vector<TComponent*> owned(form->Components().begin(), form->Components().end());
    for (size_t i = 0; i < owned.size(); ++i) {
        TComponent* c = owned[i];
        for (TComponent* inner : c->Components()) owned.push_back(inner);
        if (!list) list = dynamic_cast<TListBox*>(c);
        if (!shape) shape = dynamic_cast<TShape*>(c);
        if (!timer) timer = dynamic_cast<TTimer*>(c);
        if (!label) label = dynamic_cast<TLabel*>(c);
    }
    ASSERT_TRUE(list && shape && timer && label);
    EXPECT_EQ(list->GetItems()->GetCount(), 2);
    EXPECT_EQ(label->GetCaption(), "2 item(s)");
    ASSERT_TRUE(PumpUntil([&] { return !timer->GetEnabled(); }));
    // Three ticks from the rectangle a shape starts as: circle, rounded rectangle, circle.
    EXPECT_EQ(shape->GetShape(), TShapeType::stCircle);
    if (const char* shot = std::getenv("KELVORY_DEMO_SCREENSHOT")) form->Widget()->grab().save(QString::fromUtf8(shot));
    delete form;
}

} // namespace
} // namespace kelvory::player
