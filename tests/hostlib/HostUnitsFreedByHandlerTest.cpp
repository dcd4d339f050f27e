// HostUnitsFreedByHandlerTest.cpp — a script handler that frees the control whose event it runs,
// for each event type of the Controls and StdCtrls units, fired by synthetic input: the control
// leaves its parent, the rest of the input's handling does not touch it, and the program goes on.
#include "HostBench.h"
#include "WidgetTestSupport.h"

#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace kelvory::hostlib::test {
namespace {

using namespace winlib;

// Each control frees itself from one of its events.
constexpr const char* FreedByHandlerScript = R"(application FreedByHandler;
var
  b: TButton;
  e: TEdit;
  l: TListBox;
  c: TComboBox;
  s: TScrollBar;
  k: TCheckBox;
  r: TRadioButton;
  lbl: TLabel;

procedure Gone(Sender: TObject);
start
  print('free ' + TControl(Sender).Name);
  Sender.Free;
stop;

procedure GoneOnMouse(Sender: TObject; Button: Byte; Shift: Byte; X, Y: Integer);
start
  Gone(Sender);
stop;

procedure GoneOnKey(Sender: TObject; var Key: Word; Shift: Byte);
start
  Gone(Sender);
stop;

procedure GoneOnKeyPress(Sender: TObject; var Key: Char);
start
  Gone(Sender);
stop;

procedure GoneOnDraw(Control: TWinControl; Index: Integer; Rect: TRect; State: Byte);
start
  Gone(Control);
stop;

procedure GoneOnMeasure(Control: TWinControl; Index: Integer; var Height: Integer);
start
  Gone(Control);
stop;

procedure GoneOnScroll(Sender: TObject; ScrollCode: TScrollCode; var ScrollPos: Integer);
start
  Gone(Sender);
stop;

procedure TakeIt(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
start
  Accept := true;
stop;

procedure GoneOnDragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
start
  Accept := true;
  if State = dsDragMove then Gone(Sender);
stop;

procedure SourceGoneOnDrop(Sender, Source: TObject; X, Y: Integer);
start
  Gone(Source);
stop;

procedure Ended(Sender, Target: TObject; X, Y: Integer);
start
  print('ended');
stop;

function Make(Control: TWinControl; Name: string): TWinControl;
start
  Control.Name := Name;
  Control.Parent := Frm;
  result := Control;
stop;

start
  b := TButton(Make(TButton.Create(nil), 'Click'));
  b.OnClick := @Gone;
  b := TButton(Make(TButton.Create(nil), 'MouseDown'));
  b.OnMouseDown := @GoneOnMouse;
  b := TButton(Make(TButton.Create(nil), 'MouseUp'));
  b.OnMouseUp := @GoneOnMouse;
  e := TEdit(Make(TEdit.Create(nil), 'KeyDown'));
  e.OnKeyDown := @GoneOnKey;
  e := TEdit(Make(TEdit.Create(nil), 'KeyPress'));
  e.OnKeyPress := @GoneOnKeyPress;
  e := TEdit(Make(TEdit.Create(nil), 'Change'));
  e.OnChange := @Gone;
  l := TListBox(Make(TListBox.Create(nil), 'DrawList'));
  l.Items.Add('one');
  l.Style := lbOwnerDrawFixed;
  l.OnDrawItem := @GoneOnDraw;
  l := TListBox(Make(TListBox.Create(nil), 'MeasureList'));
  l.Items.Add('one');
  l.Style := lbOwnerDrawVariable;
  l.OnMeasureItem := @GoneOnMeasure;
  c := TComboBox(Make(TComboBox.Create(nil), 'DrawCombo'));
  c.Items.Add('one');
  c.ItemIndex := 0;
  c.Style := csOwnerDrawFixed;
  c.OnDrawItem := @GoneOnDraw;
  s := TScrollBar(Make(TScrollBar.Create(nil), 'Scroll'));
  s.OnScroll := @GoneOnScroll;
  k := TCheckBox(Make(TCheckBox.Create(nil), 'Check'));
  k.OnClick := @Gone;
  r := TRadioButton(Make(TRadioButton.Create(nil), 'Radio'));
  r.OnClick := @Gone;
  // A label dragged onto DropOn, whose drop frees it, or over Vanish, which frees itself.
  lbl := TLabel.Create(nil);
  lbl.Name := 'DragSrc';
  lbl.SetBounds(300, 0, 60, 20);
  Frm.InsertControl(lbl);
  lbl.DragMode := dmAutomatic;
  lbl.OnEndDrag := @Ended;
  l := TListBox(Make(TListBox.Create(nil), 'DropOn'));
  l.SetBounds(300, 100, 80, 60);
  l.OnDragOver := @TakeIt;
  l.OnDragDrop := @SourceGoneOnDrop;
  l := TListBox(Make(TListBox.Create(nil), 'Vanish'));
  l.SetBounds(300, 200, 80, 60);
  l.OnDragOver := @GoneOnDragOver;
  print('set');
stop.
)";

// Only the form is bound, as Frm. The script's Make names each control and parents it on the form,
// so Find sees exactly the controls the script made.
class HostUnitsFreedByHandler : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        bench.Bind("Frm", "TForm", form);
        // The executor and collected lines are kept so handlers can run on later input.
        ASSERT_EQ(bench.Run(FreedByHandlerScript, &exec, &later), std::vector<std::string>{"set"});
    }
    void TearDown() override {
        // The executor is released before the form deletes whatever controls remain on it.
        exec.reset();
        delete form;
    }
    // Looks only at the form's direct children and returns nullptr when no control has the name.
    // That is how a freed control is seen to have left its parent.
    TControl* Find(const std::string& name) const {
        for (int32_t i = 0; i < form->GetControlCount(); ++i)
            if (form->GetControl(i)->GetName() == name) return form->GetControl(i);
        return nullptr;
    }

    THostBench bench;
    std::unique_ptr<vm::TQuorExec> exec;
    std::vector<std::string> later;
    TForm* form = nullptr;
};

TEST_F(HostUnitsFreedByHandler, EachEventMayFreeItsControl) {
    const struct {
        const char* name;
        // Sends the input that raises this row's event on the control named in the row.
        std::function<void(TWinControl&)> fire;
    } rows[] = {
        {"Click", [](TWinControl& c) { winlib::test::Click(*c.Widget(), QPoint(3, 3)); }},
        {"MouseDown", [](TWinControl& c) { winlib::test::Click(*c.Widget(), QPoint(3, 3)); }},
        {"MouseUp", [](TWinControl& c) { winlib::test::Click(*c.Widget(), QPoint(3, 3)); }},
        {"KeyDown", [](TWinControl& c) { winlib::test::SendKey(*c.Widget(), Qt::Key_A, Qt::NoModifier, "a"); }},
        {"KeyPress", [](TWinControl& c) { winlib::test::SendKey(*c.Widget(), Qt::Key_A, Qt::NoModifier, "a"); }},
        {"Change", [](TWinControl& c) { winlib::test::SendKey(*c.Widget(), Qt::Key_A, Qt::NoModifier, "a"); }},
        {"DrawList", [](TWinControl& c) { c.Widget()->grab(); }},
        {"MeasureList", [](TWinControl& c) { c.Widget()->grab(); }},
        {"DrawCombo", [](TWinControl& c) { c.Widget()->grab(); }},
        {"Scroll", [](TWinControl& c) { winlib::test::SendKey(*c.Widget(), Qt::Key_Down); }},
        {"Check", [](TWinControl& c) { winlib::test::Click(*c.Widget(), QPoint(3, 3)); }},
        {"Radio", [](TWinControl& c) { winlib::test::Click(*c.Widget(), QPoint(3, 3)); }},
    };
    // Showing the form lays out and may paint the lists: a handler may free its control then.
    form->Show();
    // Showing may already have run the draw and measure handlers, which free their lists. Any
    // deferred deletions are delivered before the rows look at the controls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A control already freed at Show is not fired; the checks below still run for it.
        if (auto* control = dynamic_cast<TWinControl*>(Find(row.name))) {
            row.fire(*control);
            // Delivers the deletions the handler deferred, so the widget is really gone before the
            // next row touches the form.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(Find(row.name), nullptr);
        // Exactly one 'free' line per name: the handler ran once and was not re-entered by the
        // rest of the input's handling.
        EXPECT_EQ(std::count(later.begin(), later.end(), std::string("free ") + row.name), 1);
    }
    // No other handler printed. The drag controls print only during a drag, so the count equals
    // the twelve rows.
    EXPECT_EQ(later.size(), std::size(rows));
}

TEST_F(HostUnitsFreedByHandler, DragHandlersMayFreeTheTargetOrTheSource) {
    form->Show();
    ASSERT_TRUE(winlib::test::ProcessUntil([&] { return form->Widget()->isVisible(); }));
    // Screen positions are valid only after the form is visible.
    if (QApplication::widgetAt(form->ClientToScreen(QPoint(310, 110))) == nullptr)
        GTEST_SKIP() << "this platform does not locate windows by screen position";
    later.clear(); // the other controls' handlers ran as the form was shown
    // Vanish frees itself as the drag moves over it: the drag goes on, and ends on nothing.
    SendMouseOnForm(*form, QEvent::MouseButtonPress, 305, 5);
    // The first move over Vanish is the drag's entry, which Vanish only accepts.
    SendMouseOnForm(*form, QEvent::MouseMove, 310, 210);
    // The second move is dsDragMove, on which Vanish frees itself.
    SendMouseOnForm(*form, QEvent::MouseMove, 312, 212);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Find("Vanish"), nullptr);
    // Released where Vanish was: there is no target, and the label's OnEndDrag prints 'ended'.
    SendMouseOnForm(*form, QEvent::MouseButtonRelease, 312, 212);
    EXPECT_EQ(std::exchange(later, {}), (std::vector<std::string>{"free Vanish", "ended"}));
    // DropOn's drop frees the label being dragged: nobody hears of the end.
    SendMouseOnForm(*form, QEvent::MouseButtonPress, 305, 5);
    // (310, 110) lies inside DropOn, which covers (300, 100) to (380, 160).
    SendMouseOnForm(*form, QEvent::MouseMove, 310, 110);
    SendMouseOnForm(*form, QEvent::MouseButtonRelease, 310, 110);
    // The drop frees the label, so its OnEndDrag never runs.
    EXPECT_EQ(std::exchange(later, {}), std::vector<std::string>{"free DragSrc"});
    EXPECT_EQ(Find("DragSrc"), nullptr);
    // A buttonless move, then a press and release where the label was. With DragSrc gone these hit
    // the form, and no drag may be left pending.
    SendMouseOnForm(*form, QEvent::MouseMove, 305, 5, Qt::NoButton);
    SendMouseOnForm(*form, QEvent::MouseButtonPress, 305, 5);
    SendMouseOnForm(*form, QEvent::MouseButtonRelease, 305, 5);
    // No handler of a freed control ran.
    EXPECT_TRUE(later.empty());
}

} // namespace
} // namespace kelvory::hostlib::test
