// ConsoleHandlerErrorTest.cpp — a run-time error inside a script's handler of a control, in the
// runtime console. Fired by a statement of the run, the handler's error is that statement's error:
// a try block catches it, else the run stops with the console's run-time error line. Fired by
// input, during the run or after it, the application shows it in a message box and the console
// goes on. The message names the handler's procedure and the position after its failing
// instruction: every handler here begins with "a := a div 0", whose division ends at 32.
#include "ConsoleFixture.h"
#include "HandlerErrorScripts.h"
#include "WidgetTestSupport.h"

#include "winlib/Dialogs.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace kelvory::player {
namespace {

using namespace winlib;
using Lines = std::vector<std::string>;

class ConsoleHandlerErrors : public test::TConsoleFixture {
protected:
    // The text of the error of the console's script procedure [name].
    std::string DivideByZeroIn(const std::string& name) const {
        const std::shared_ptr<const vm::TQuorExec> exec = console->Executor().lock();
        return exec ? test::DivideByZeroIn(*exec, name) : std::string("no executor");
    }
    Lines ShownMessages() const {
        Lines texts;
        for (const TDialogRecord& record : dialogs->Transcript()) texts.push_back(record.Kind + ": " + record.Text);
        return texts;
    }
    // The button the script put on the output pane.
    TButton* ScriptButton() const {
        return console->Memo2->GetControlCount() == 1 ? dynamic_cast<TButton*>(console->Memo2->GetControl(0)) : nullptr;
    }
    static void Click(TButton& button) { winlib::test::Click(*button.Widget(), QPoint(3, 3)); }
};

TEST_F(ConsoleHandlerErrors, FiredByAStatementTheErrorIsThatStatementsError) {
    const Lines out = Run(test::HandlerFailsInAStatementScript);
    const std::string message = DivideByZeroIn("BAD");
    ASSERT_EQ(out.size(), 2u) << testing::PrintToString(out);
    EXPECT_EQ(out[0], message);
    // The run stops at the statement of the main block (procedure 0) that fired the handler.
    const std::string stop = "[Runtime Error] : " + message + " in 0 at ";
    EXPECT_EQ(out[1].rfind(stop, 0), 0u) << out[1];
    EXPECT_TRUE(dialogs->Transcript().empty());
}

TEST_F(ConsoleHandlerErrors, FiredByInputAfterTheRunTheErrorIsShownAndTheConsoleGoesOn) {
    const char* script = R"(application P;
var
  a: Integer;
  b: TButton;

procedure Bad(Sender: TObject);
start
  a := a div 0;
stop;

start
  b := TButton.Create(Memo2);
  b.Parent := Memo2;
  b.OnClick := @Bad;
  print('made');
stop.)";
    console->Show();
    EXPECT_EQ(Run(script), (Lines{"made", ""}));
    TButton* button = ScriptButton();
    ASSERT_NE(button, nullptr);
    const std::string shown = "MessageBox: " + DivideByZeroIn("BAD") + ".";
    Click(*button);
    EXPECT_EQ(ShownMessages(), Lines{shown});
    Click(*button); // the handler is still there, and fails again
    EXPECT_EQ(ShownMessages(), (Lines{shown, shown}));
    EXPECT_EQ(Output(), (Lines{"made", ""}));
    // The console runs the next script as ever.
    EXPECT_EQ(Run("application P;\nstart\n  print('next');\nstop."), (Lines{"next", ""}));
}

TEST_F(ConsoleHandlerErrors, FiredByInputDuringTheRunTheErrorIsShownAndTheRunGoesOn) {
    // The press lets the loop end; the click that follows fails.
    const char* script = R"(application P;
var
  a, i: Integer;
  pressed: Boolean;
  b: TButton;

procedure Bad(Sender: TObject);
start
  a := a div 0;
stop;

procedure Down(Sender: TObject; Button: Byte; Shift: Byte; X, Y: Integer);
start
  pressed := true;
stop;

start
  b := TButton.Create(Memo2);
  b.Parent := Memo2;
  b.OnMouseDown := @Down;
  b.OnClick := @Bad;
  print('waiting');
  while (not pressed) and (i < 200000000) do i := i + 1;
  if pressed then print('pressed');
  print('end');
stop.)";
    console->Show();
    QTimer::singleShot(0, [this] {
        if (TButton* button = ScriptButton()) Click(*button);
    });
    EXPECT_EQ(Run(script), (Lines{"waiting", "pressed", "end", ""}));
    EXPECT_EQ(ShownMessages(), Lines{"MessageBox: " + DivideByZeroIn("BAD") + "."});
}

} // namespace
} // namespace kelvory::player
