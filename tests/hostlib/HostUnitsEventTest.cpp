// HostUnitsEventTest.cpp — the event types of the Controls and StdCtrls units reach script
// procedures, driven headless with synthetic input on controls the host binds to the script:
// each handler prints what it saw, and what it writes to a VAR argument takes effect.
#include "HostBench.h"
#include "WidgetTestSupport.h"

#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <algorithm>

namespace kelvory::hostlib::test {
namespace {

using namespace winlib;

// Each handler prints what it received, and some write back through a VAR argument. KeyDown turns
// Backspace (8) into 0, and KeyPress turns 'a' into 'b' and 'x' into #0. Scrolled forces the
// position to 50, and Measure gives item i a height of 30 + i. DragOver accepts only over Lst left
// of x 100. The main block wires the bound controls and gives the combo two items, 'one' chosen,
// fixed owner draw at height 20.
constexpr const char* EventsScript = R"(application Events;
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

procedure DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
start
  print('over ' + TControl(Sender).Name + ' ' + TControl(Source).Name + ' ' + inttostr(X) + ' ' + inttostr(Y) + ' ' +
        inttostr(ord(State)));
  Accept := (Sender = Lst) and (X < 100);
stop;

procedure DragDrop(Sender, Source: TObject; X, Y: Integer);
start
  print('drop ' + TControl(Sender).Name + ' ' + TControl(Source).Name + ' ' + inttostr(X) + ' ' + inttostr(Y));
stop;

procedure DragEnd(Sender, Target: TObject; X, Y: Integer);
start
  if Target = nil then
    print('end nil ' + inttostr(X) + ' ' + inttostr(Y))
  else
    print('end ' + TControl(Target).Name + ' ' + inttostr(X) + ' ' + inttostr(Y));
stop;

procedure StartDrag(Sender: TObject; Button: Byte; Shift: Byte; X, Y: Integer);
start
  TControl(Sender).BeginDrag(false);
stop;

procedure DrawCombo(Control: TWinControl; Index: Integer; Rect: TRect; State: Byte);
var
  c: TCanvas;
start
  print('combo ' + inttostr(Index) + ' ' + inttostr(Rect.Left) + ' ' + inttostr(Rect.Top) + ' ' +
        inttostr(Rect.Right) + ' ' + inttostr(Rect.Bottom) + ' ' + inttostr(State and odSelected));
  c := TComboBox(Control).Canvas;
  c.Brush.Color := clLime;
  c.Pen.Color := clLime;
  c.Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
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
  Src.DragMode := dmAutomatic;
  Src.OnEndDrag := @DragEnd;
  Man.OnMouseDown := @StartDrag;
  Man.OnEndDrag := @DragEnd;
  Ed.OnDragOver := @DragOver;
  Ed.OnDragDrop := @DragDrop;
  Lst.OnDragOver := @DragOver;
  Lst.OnDragDrop := @DragDrop;
  Cmb.Style := csOwnerDrawFixed;
  Cmb.ItemHeight := 20;
  Cmb.Items.Add('zero');
  Cmb.Items.Add('one');
  Cmb.ItemIndex := 1;
  Cmb.OnDrawItem := @DrawCombo;
  print('set');
stop.
)";

// SetUp builds a form of named controls, binds them to the script's names and runs the main block
// once. The executor is kept so handlers can run later, on synthetic input, and what they print is
// collected in later.
class HostUnitsEvents : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        // An unowned form; TearDown deletes it, and with it the controls placed on it.
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 300);
        // The button gets no name; the script reaches it only through the Btn binding.
        button = PlaceControl<TButton>(form, form, nullptr, 0, 0, 60, 25);
        button->SetCaption("Go");
        edit = PlaceControl<TEdit>(form, form, "Ed", 0, 30, 100, 25);
        edit->SetText(""); // the name became the text
        bar = PlaceControl<TScrollBar>(form, form, nullptr, 0, 60, 100, 20);
        list = PlaceControl<TListBox>(form, form, "Lst", 0, 90, 120, 120);
        list->GetItems()->Add("one");
        list->GetItems()->Add("two");
        // Variable owner draw, so each item is both measured and drawn by the script.
        list->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
        // Src is dragged automatically (dmAutomatic in the script), and Man is dragged by the
        // script's own OnMouseDown.
        label = PlaceControl<TLabel>(form, form, "Src", 150, 0, 60, 20);
        manual = PlaceControl<TLabel>(form, form, "Man", 220, 0, 60, 20);
        combo = PlaceControl<TComboBox>(form, form, nullptr, 150, 40, 120, 24);
        bench.Bind("Btn", "TButton", button);
        bench.Bind("Ed", "TEdit", edit);
        bench.Bind("Bar", "TScrollBar", bar);
        bench.Bind("Lst", "TListBox", list);
        bench.Bind("Src", "TLabel", label);
        bench.Bind("Man", "TLabel", manual);
        bench.Bind("Cmb", "TComboBox", combo);
        // Passing exec and later keeps the executor alive after the main block and collects the
        // handlers' later prints. The ASSERT stops the test if the main block printed anything but
        // 'set'.
        ASSERT_EQ(bench.Run(EventsScript, &exec, &later), std::vector<std::string>{"set"});
    }
    void TearDown() override {
        // The executor is released before the form, and the controls it was bound to, are deleted.
        exec.reset();
        delete form;
    }
    // Hands back the handlers' lines since the last call and empties the buffer, so each check
    // sees only the output of the input just sent.
    std::vector<std::string> Take() { return std::exchange(later, {}); }
    // Sends the mouse event at form client coordinates, to whichever control lies under that
    // point.
    void MouseOnForm(QEvent::Type type, int32_t x, int32_t y, Qt::MouseButton pressed = Qt::LeftButton) {
        SendMouseOnForm(*form, type, x, y, pressed);
    }

    THostBench bench;
    std::unique_ptr<vm::TQuorExec> exec;
    // Lines printed by handlers after the main block ended.
    std::vector<std::string> later;
    TForm* form = nullptr;
    TButton* button = nullptr;
    TEdit* edit = nullptr;
    TScrollBar* bar = nullptr;
    TListBox* list = nullptr;
    TLabel* label = nullptr;
    TLabel* manual = nullptr;
    TComboBox* combo = nullptr;
};

TEST_F(HostUnitsEvents, MouseAndClick) {
    // A left press with Shift held, at (7, 9) inside the button.
    winlib::test::SendMouse(*button->Widget(), QEvent::MouseButtonPress, QPoint(7, 9), Qt::LeftButton,
                            Qt::ShiftModifier);
    winlib::test::SendMouse(*button->Widget(), QEvent::MouseButtonRelease, QPoint(7, 9), Qt::LeftButton,
                            Qt::ShiftModifier);
    // mbLeft is 0; ssShift + ssLeft is 9.
    EXPECT_EQ(Take(), (std::vector<std::string>{"down 0 9 7 9", "click Go"}));
    // A right press with no modifier: Button is 1 and Shift is 16. A press alone makes no click
    // line.
    winlib::test::SendMouse(*button->Widget(), QEvent::MouseButtonPress, QPoint(3, 4), Qt::RightButton);
    EXPECT_EQ(Take(), (std::vector<std::string>{"down 1 16 3 4"}));
}

// 'a' is changed to 'b' by KeyPress, so the text becomes "b" and Change reports it. 'x' becomes #0
// and is swallowed, so there is no change. Backspace has its Key set to 0 in KeyDown, so no press
// and no change follow, and the text stays "b".
TEST_F(HostUnitsEvents, KeysChangedSwallowedAndTheEditsChange) {
    winlib::test::SendKey(*edit->Widget(), Qt::Key_A, Qt::NoModifier, "a");
    winlib::test::SendKey(*edit->Widget(), Qt::Key_X, Qt::NoModifier, "x");
    winlib::test::SendKey(*edit->Widget(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(Take(), (std::vector<std::string>{"keydown 65 0", "press a", "changed b", "keydown 88 0", "press x",
                                                "keydown 8 0"}));
    EXPECT_EQ(edit->GetText(), "b");
}

TEST_F(HostUnitsEvents, ScrollPositionWrittenBack) {
    // Down arrow on the scroll bar is a line-down step from position 0.
    winlib::test::SendKey(*bar->Widget(), Qt::Key_Down);
    const std::vector<std::string> seen = Take();
    // Checked before seen[0] is read.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "scroll 1 1"); // scLineDown from 0 by one small change
    // The handler's write of 50 to the VAR ScrollPos is the position the bar ends at.
    EXPECT_EQ(bar->GetPosition(), 50);
}

// Measure returns heights 30 and 31 for items 0 and 1. Only item 1 is selected, so only its State
// has odSelected set.
TEST_F(HostUnitsEvents, OwnerDrawItemsAreMeasuredAndDrawnByTheScript) {
    list->SetSelected(1, true);
    form->Show();
    // Grabbing renders the list at once, which measures and draws the items through the script.
    list->Widget()->grab();
    const std::vector<std::string> seen = Take();
    // Searched rather than compared, since painting may draw items more than once and in any
    // order.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "draw 0 30 0"), seen.end()) << testing::PrintToString(seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "draw 1 31 1"), seen.end()) << testing::PrintToString(seen);
}

} // namespace
} // namespace kelvory::hostlib::test

namespace kelvory::hostlib::test {
namespace {

TEST_F(HostUnitsEvents, DraggingTheLabelAsksTheControlsUnderItAndDropsWhereAccepted) {
    form->Show();
    // Screen positions are valid only after the form has really been shown.
    ASSERT_TRUE(winlib::test::ProcessUntil([&] { return form->Widget()->isVisible(); }));
    // On a platform where widgetAt cannot find the edit by its screen point, the drag could not
    // find targets, so the test is skipped.
    if (QApplication::widgetAt(form->ClientToScreen(QPoint(20, 40))) != edit->Widget())
        GTEST_SKIP() << "this platform does not locate windows by screen position";
    // The edit is at (0, 30), the list box at (0, 90), both with their client area at their
    // corner; the label at (150, 0). Only the list box accepts, and only left of x 100.
    MouseOnForm(QEvent::MouseButtonPress, 155, 5); // dmAutomatic: the press starts the drag
    MouseOnForm(QEvent::MouseMove, 20, 40); // comes over the edit
    MouseOnForm(QEvent::MouseMove, 22, 41); // moves over it
    MouseOnForm(QEvent::MouseMove, 30, 100); // leaves it for the list box
    MouseOnForm(QEvent::MouseMove, 40, 110);
    MouseOnForm(QEvent::MouseButtonRelease, 40, 110); // released where the list box accepts
    // Coordinates are the control's own. The form point (20, 40) is (20, 10) in the edit, which is
    // at (0, 30). The point (30, 100) is (30, 70) in the edit and (30, 10) in the list box, which
    // is at (0, 90). The State numbers are dsDragEnter 0, dsDragLeave 1 and dsDragMove 2.
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "over Ed Src 20 10 0", // dsDragEnter
                          "over Ed Src 22 11 2", // dsDragMove
                          "over Ed Src 30 70 1", // dsDragLeave, at the new point
                          "over Lst Src 30 10 0", "over Lst Src 40 20 2",
                          "over Lst Src 40 20 2", // the release point asked once more
                          "over Lst Src 40 20 1", // the drag leaves before the drop
                          "drop Lst Src 40 20",
                          "end Lst 40 20", // in the target's coordinates
                      }));
    // The drop finished the label's drag.
    EXPECT_FALSE(label->Dragging());

    // Released where the list box refuses: no drop, and the label hears of no target, at its
    // own coordinates.
    MouseOnForm(QEvent::MouseButtonPress, 155, 5);
    // x 110 is not below 100, so DragOver refuses here.
    MouseOnForm(QEvent::MouseMove, 110, 100);
    MouseOnForm(QEvent::MouseButtonRelease, 110, 100);
    // Without a target, the end comes in the label's coordinates. The label is at (150, 0), so the
    // form point (110, 100) becomes (-40, 100).
    EXPECT_EQ(Take(), (std::vector<std::string>{"over Lst Src 110 10 0", "over Lst Src 110 10 2",
                                                "over Lst Src 110 10 1", "end nil -40 100"}));
    EXPECT_FALSE(label->Dragging());
}

TEST_F(HostUnitsEvents, ADragTheScriptStartsInOnMouseDownDropsLikeAnAutomaticOne) {
    form->Show();
    ASSERT_TRUE(winlib::test::ProcessUntil([&] { return form->Widget()->isVisible(); }));
    // The skip checks the list box's point, the only place this drag goes.
    if (QApplication::widgetAt(form->ClientToScreen(QPoint(40, 110))) == nullptr)
        GTEST_SKIP() << "this platform does not locate windows by screen position";
    // The press at (225, 5) is on Man. Its handler calls BeginDrag(false), which starts dragging
    // right away, with no movement threshold.
    MouseOnForm(QEvent::MouseButtonPress, 225, 5);
    EXPECT_TRUE(manual->Dragging());
    MouseOnForm(QEvent::MouseMove, 40, 110);
    MouseOnForm(QEvent::MouseButtonRelease, 40, 110);
    // The move goes straight to the list box, so the edit is never entered. (40, 110) on the form
    // is (40, 20) in the list box.
    EXPECT_EQ(Take(), (std::vector<std::string>{"over Lst Man 40 20 0", "over Lst Man 40 20 2", "over Lst Man 40 20 1",
                                                "drop Lst Man 40 20", "end Lst 40 20"}));
    EXPECT_FALSE(manual->Dragging());
}

TEST_F(HostUnitsEvents, OwnerDrawComboBoxItemsAreDrawnByTheScriptOnItsCanvas) {
    form->Show();
    // The closed face shows the chosen item, drawn by the handler into the edit field.
    const QImage face = combo->Widget()->grab().toImage();
    QComboBox* box = combo->ComboBox();
    ASSERT_NE(box, nullptr);
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    // The edit-field rectangle the style gives the closed face, with the same options a
    // non-editable combo paints with.
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // QRect's right() and bottom() are the last pixel inside, while the TRect the script sees ends
    // one past them, hence the + 1. The trailing 0 is the unfocused State.
    const std::string faceLine = "combo 1 " + std::to_string(field.left()) + " " + std::to_string(field.top()) + " " +
                                 std::to_string(field.right() + 1) + " " + std::to_string(field.bottom() + 1) + " 0";
    std::vector<std::string> seen = Take();
    EXPECT_NE(std::find(seen.begin(), seen.end(), faceLine), seen.end()) << testing::PrintToString(seen);
    // The centre pixel shows the handler's lime fill, not the default painting.
    EXPECT_EQ(QColor(face.pixel(field.center())), QColor(Qt::green)) << "clLime is pure green";

    // The open list: every item through the handler, at the rectangle the list gives it, the
    // chosen one selected.
    combo->SetDroppedDown(true);
    QAbstractItemView* view = box->view();
    // Grabbing the open list's viewport draws every item through the handler.
    const QImage items = view->viewport()->grab().toImage();
    seen = Take();
    for (int32_t index = 0; index < 2; ++index) {
        const QRect r = view->visualRect(view->model()->index(index, 0));
        // Each row's height comes from the script's ItemHeight of 20.
        EXPECT_EQ(r.height(), 20) << "ItemHeight";
        const std::string line = "combo " + std::to_string(index) + " " + std::to_string(r.left()) + " " +
                                 std::to_string(r.top()) + " " + std::to_string(r.right() + 1) + " " +
                                 std::to_string(r.bottom() + 1) + " " + (index == 1 ? "1" : "0");
        EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end()) << line << testing::PrintToString(seen);
        EXPECT_EQ(QColor(items.pixel(r.center())), QColor(Qt::green)) << index;
    }
    combo->SetDroppedDown(false);

    // With the focus, the face's item is drawn selected.
    form->Widget()->activateWindow();
    // Focus is requested on the control; whether the platform grants it is checked next.
    combo->SetFocus();
    if (!winlib::test::ProcessUntil([&] { return box->hasFocus(); }))
        GTEST_SKIP() << "this platform gives no focus to a window";
    // Drops the lines from repaints caused by the focus change, so the next grab's output stands
    // alone.
    Take();
    combo->Widget()->grab();
    seen = Take();
    // faceLine ends in the State digit "0"; the focused face must report 1 instead.
    const std::string focusedLine = faceLine.substr(0, faceLine.size() - 1) + "1";
    EXPECT_NE(std::find(seen.begin(), seen.end(), focusedLine), seen.end()) << testing::PrintToString(seen);
}

} // namespace
} // namespace kelvory::hostlib::test
