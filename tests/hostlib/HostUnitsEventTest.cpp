// HostUnitsEventTest.cpp — the event types of the Controls and StdCtrls units reach script
// procedures, driven headless with synthetic input on controls the host binds to the script:
// each handler prints what it saw, and what it writes to a VAR argument takes effect.
#include "HostBench.h"
#include "WidgetTestSupport.h"

#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>

namespace kelvory::hostlib::test {
namespace {

using namespace winlib;

constexpr const char* HandlersScript = R"(application Events;
procedure Clicked(Sender: TObject);
start
  print('click ' + TButton(Sender).Caption);
stop;

procedure Down(Sender: TObject; Button: Byte; Shift: Byte; X, Y: Integer);
start
  print('down ' + inttostr(Button) + ' ' + inttostr(Shift) + ' ' + inttostr(X) + ' ' + inttostr(Y));
stop;

procedure KeyDown(Sender: TObject; var Key: Word; Shift: Byte);
start
  print('keydown ' + inttostr(Key) + ' ' + inttostr(Shift));
  if Key = 8 then Key := 0;
stop;

procedure KeyPress(Sender: TObject; var Key: Char);
start
  print('press ' + Key);
  if Key = 'a' then Key := 'b';
  if Key = 'x' then Key := #0;
stop;

procedure Changed(Sender: TObject);
start
  print('changed ' + TEdit(Sender).Text);
stop;

procedure Scrolled(Sender: TObject; ScrollCode: TScrollCode; var ScrollPos: Integer);
start
  print('scroll ' + inttostr(ord(ScrollCode)) + ' ' + inttostr(ScrollPos));
  ScrollPos := 50;
stop;

procedure Measure(Control: TWinControl; Index: Integer; var Height: Integer);
start
  Height := 30 + Index;
stop;

procedure DrawItem(Control: TWinControl; Index: Integer; Rect: TRect; State: Byte);
start
  print('draw ' + inttostr(Index) + ' ' + inttostr(Rect.Bottom - Rect.Top) + ' ' + inttostr(State and odSelected));
stop;

start
  Btn.OnClick := @Clicked;
  Btn.OnMouseDown := @Down;
  Ed.OnKeyDown := @KeyDown;
  Ed.OnKeyPress := @KeyPress;
  Ed.OnChange := @Changed;
  Bar.OnScroll := @Scrolled;
  Lst.OnMeasureItem := @Measure;
  Lst.OnDrawItem := @DrawItem;
  print('set');
stop.
)";

class HostUnitsEvents : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 300);
        button = Place<TButton>(0, 0, 60, 25);
        button->SetCaption("Go");
        edit = Place<TEdit>(0, 30, 100, 25);
        bar = Place<TScrollBar>(0, 60, 100, 20);
        list = Place<TListBox>(0, 90, 120, 120);
        list->GetItems()->Add("one");
        list->GetItems()->Add("two");
        list->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
        bench.Bind("Btn", "TButton", button);
        bench.Bind("Ed", "TEdit", edit);
        bench.Bind("Bar", "TScrollBar", bar);
        bench.Bind("Lst", "TListBox", list);
        ASSERT_EQ(bench.Run(HandlersScript, &exec, &later), std::vector<std::string>{"set"});
    }
    void TearDown() override {
        exec.reset();
        delete form;
    }
    template<class C>
    C* Place(int32_t left, int32_t top, int32_t width, int32_t height) {
        auto* control = new C(form);
        control->SetParent(form);
        control->SetBounds(left, top, width, height);
        return control;
    }
    std::vector<std::string> Take() { return std::exchange(later, {}); }

    THostBench bench;
    std::unique_ptr<vm::TQuorExec> exec;
    std::vector<std::string> later;
    TForm* form = nullptr;
    TButton* button = nullptr;
    TEdit* edit = nullptr;
    TScrollBar* bar = nullptr;
    TListBox* list = nullptr;
};

TEST_F(HostUnitsEvents, MouseAndClick) {
    winlib::test::SendMouse(*button->Widget(), QEvent::MouseButtonPress, QPoint(7, 9), Qt::LeftButton,
                            Qt::ShiftModifier);
    winlib::test::SendMouse(*button->Widget(), QEvent::MouseButtonRelease, QPoint(7, 9), Qt::LeftButton,
                            Qt::ShiftModifier);
    // mbLeft is 0; ssShift + ssLeft is 9.
    EXPECT_EQ(Take(), (std::vector<std::string>{"down 0 9 7 9", "click Go"}));
    winlib::test::SendMouse(*button->Widget(), QEvent::MouseButtonPress, QPoint(3, 4), Qt::RightButton);
    EXPECT_EQ(Take(), (std::vector<std::string>{"down 1 16 3 4"}));
}

TEST_F(HostUnitsEvents, KeysChangedSwallowedAndTheEditsChange) {
    winlib::test::SendKey(*edit->Widget(), Qt::Key_A, Qt::NoModifier, "a");
    winlib::test::SendKey(*edit->Widget(), Qt::Key_X, Qt::NoModifier, "x");
    winlib::test::SendKey(*edit->Widget(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(Take(), (std::vector<std::string>{"keydown 65 0", "press a", "changed b", "keydown 88 0", "press x",
                                                "keydown 8 0"}));
    EXPECT_EQ(edit->GetText(), "b");
}

TEST_F(HostUnitsEvents, ScrollPositionWrittenBack) {
    winlib::test::SendKey(*bar->Widget(), Qt::Key_Down);
    const std::vector<std::string> seen = Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "scroll 1 1"); // scLineDown from 0 by one small change
    EXPECT_EQ(bar->GetPosition(), 50);
}

TEST_F(HostUnitsEvents, OwnerDrawItemsAreMeasuredAndDrawnByTheScript) {
    list->SetSelected(1, true);
    form->Show();
    list->Widget()->grab();
    const std::vector<std::string> seen = Take();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "draw 0 30 0"), seen.end()) << testing::PrintToString(seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "draw 1 31 1"), seen.end()) << testing::PrintToString(seen);
}

} // namespace
} // namespace kelvory::hostlib::test
