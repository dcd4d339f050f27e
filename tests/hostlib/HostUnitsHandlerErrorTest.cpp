// HostUnitsHandlerErrorTest.cpp — script handlers of the Controls and StdCtrls units that fail or
// end the drag themselves, driven headless with synthetic input: a run-time error inside a drop
// or an owner-draw handler is shown by the application as any error at an event entry point
// ("[procedure:position] message."), the drag is over, the mouse is not left with the control,
// and the program goes on.
#include "HostBench.h"
#include "WidgetTestSupport.h"

#include "winlib/Dialogs.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace kelvory::hostlib::test {
namespace {

using namespace winlib;

// BadDrop and BadDraw both begin with "a := a div 0": OpPushType (5 bytes), the assignment of a to
// the temporary (11), then the division at 16, which fails: the position after it is 32.
constexpr const char* HandlerErrorsScript = R"(application HandlerErrors;
var
  a: Integer;

procedure BadDrop(Sender, Source: TObject; X, Y: Integer);
start
  a := a div 0;
stop;

procedure BadDraw(Control: TWinControl; Index: Integer; Rect: TRect; State: Byte);
start
  a := a div 0;
stop;

procedure TakeAll(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
start
  Accept := true;
stop;

procedure EndOnMove(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
start
  print('over ' + inttostr(ord(State)));
  Accept := true;
  if State = dsDragMove then TControl(Source).EndDrag(true);
stop;

procedure Dropped(Sender, Source: TObject; X, Y: Integer);
start
  print('dropped');
stop;

procedure Moved(Sender: TObject; Shift: Byte; X, Y: Integer);
start
  print('moved ' + inttostr(X) + ' ' + inttostr(Y));
stop;

procedure Ended(Sender, Target: TObject; X, Y: Integer);
start
  if Target = nil then print('ended nil') else print('ended ' + TControl(Target).Name);
stop;

start
  Src.DragMode := dmAutomatic;
  Src.OnMouseMove := @Moved;
  Src.OnEndDrag := @Ended;
  Lst.OnDragOver := @TakeAll;
  Lst.OnDragDrop := @BadDrop;
  Lst.OnDrawItem := @BadDraw;
  Lst.Items.Add('one');
  Lst.Items.Add('two');
  Ed.OnDragOver := @EndOnMove;
  Ed.OnDragDrop := @Dropped;
  print('set');
stop.
)";

class HostUnitsHandlerErrors : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        Application(); // errors reaching an event entry point go to the application, as in the hosts
        auto service = std::make_unique<TScriptedDialogService>();
        dialogs = service.get();
        previousDialogs = SetDialogService(std::move(service));
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 300);
        label = PlaceControl<TLabel>(form, form, "Src", 150, 0, 60, 20);
        edit = PlaceControl<TEdit>(form, form, "Ed", 0, 30, 100, 25);
        list = PlaceControl<TListBox>(form, form, "Lst", 0, 90, 120, 120);
        bench.Bind("Src", "TLabel", label);
        bench.Bind("Ed", "TEdit", edit);
        bench.Bind("Lst", "TListBox", list);
        ASSERT_EQ(bench.Run(HandlerErrorsScript, &exec, &later), std::vector<std::string>{"set"});
    }
    void TearDown() override {
        exec.reset();
        delete form;
        SetDialogService(std::move(previousDialogs));
    }
    // The message every failing handler above shows: its own procedure number, position 32.
    std::string DivideByZeroIn(const char* procedure) const {
        return "[" + std::to_string(ProcNumber(*exec, procedure)) + ":32] divide by Zero.";
    }
    std::vector<std::string> ShownMessages() const {
        std::vector<std::string> texts;
        for (const TDialogRecord& record : dialogs->Transcript()) texts.push_back(record.Kind + ": " + record.Text);
        return texts;
    }
    void MouseOnForm(QEvent::Type type, int32_t x, int32_t y, Qt::MouseButton pressed = Qt::LeftButton) {
        SendMouseOnForm(*form, type, x, y, pressed);
    }
    bool ShowForm() {
        form->Show();
        return winlib::test::ProcessUntil([&] { return form->Widget()->isVisible(); }) &&
               QApplication::widgetAt(form->ClientToScreen(QPoint(20, 100))) != nullptr;
    }
    std::vector<std::string> Take() { return std::exchange(later, {}); }

    THostBench bench;
    std::unique_ptr<vm::TQuorExec> exec;
    std::vector<std::string> later;
    TScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<TDialogService> previousDialogs;
    TForm* form = nullptr;
    TLabel* label = nullptr;
    TEdit* edit = nullptr;
    TListBox* list = nullptr;
};

TEST_F(HostUnitsHandlerErrors, AFailingDropHandlerIsShownAndTheDragIsOver) {
    if (!ShowForm()) GTEST_SKIP() << "this platform does not locate windows by screen position";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        MouseOnForm(QEvent::MouseButtonPress, 155, 5);
        MouseOnForm(QEvent::MouseMove, 40, 110);
        MouseOnForm(QEvent::MouseButtonRelease, 40, 110);
        // The error ends the release's handling: the label hears no end of the drag.
        EXPECT_EQ(Take(), std::vector<std::string>{"moved -110 110"});
        EXPECT_FALSE(label->Dragging());
        EXPECT_EQ(ShownMessages(), std::vector<std::string>(round + 1, "MessageBox: " + DivideByZeroIn("BADDROP")));
        // The mouse is the form's again: a move elsewhere does not reach the label.
        MouseOnForm(QEvent::MouseMove, 250, 250, Qt::NoButton);
        EXPECT_EQ(Take(), std::vector<std::string>{});
    }
}

TEST_F(HostUnitsHandlerErrors, AHandlerThatEndsTheDragEndsItOnce) {
    if (!ShowForm()) GTEST_SKIP() << "this platform does not locate windows by screen position";
    // The edit accepts as the drag comes; at the release it ends the drag with a drop itself.
    MouseOnForm(QEvent::MouseButtonPress, 155, 5);
    MouseOnForm(QEvent::MouseMove, 20, 40);
    MouseOnForm(QEvent::MouseButtonRelease, 20, 40);
    EXPECT_EQ(Take(), (std::vector<std::string>{"over 0", "moved -130 40", "over 2", "over 1", "dropped", "ended Ed"}));
    EXPECT_FALSE(label->Dragging());
    EXPECT_TRUE(dialogs->Transcript().empty());
}

TEST_F(HostUnitsHandlerErrors, AFailingOwnerDrawHandlerIsShownForEachItemItDraws) {
    list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    form->Show();
    const QImage shot = list->Widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const std::vector<std::string> shown = ShownMessages();
    EXPECT_GE(shown.size(), 2u); // both items, at least once each
    for (const std::string& message : shown) EXPECT_EQ(message, "MessageBox: " + DivideByZeroIn("BADDRAW"));
    EXPECT_TRUE(Take().empty());
}

} // namespace
} // namespace kelvory::hostlib::test
