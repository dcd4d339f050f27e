// FreeFromHandlerTest.cpp — a handler may free the control that fired it, its parent or its
// form, as a script may; the library must not touch any of them afterwards. Every row fires one
// event of one class through synthetic input; the sanitizer build checks that nothing freed is used.
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

// What the handler frees.
enum class TVictim { Control, Parent, Form };

// One row of the table: [make] builds a control with a handler that frees the victim, and [fire]
// makes that handler run. The test calls make before it knows which object the victim is, so the
// handler reads the victim through the closure it is given.
struct TEventCase {
    // Also the SCOPED_TRACE label, so a failing row names itself in the output.
    const char* name; // class and event
    // Makes the control on [parent] (owned by the form) and gives its event a handler that calls
    // [freeVictim].
    std::function<TControl*(TForm& form, TWinControl& parent, std::function<void()> freeVictim)> make;
    // Fires the event through the widgets, as a user would.
    std::function<void(TControl& control)> fire;
};

// Creates a control of type T owned by [form] but placed on [parent], so freeing the form also
// frees it. The bounds (4, 4, 120, 60) are wide enough that the 5-pixel offsets used by ClickOn
// land inside it. For a graphic control at left 4 and top 4, the click falls at (9, 9) in its
// parent.
template<class T>
T* Make(TForm& form, TWinControl& parent) {
    auto* c = new T(&form);
    c->SetParent(&parent);
    c->SetBounds(4, 4, 120, 60);
    return c;
}

// A drop-down list of two items, the first chosen.
TComboBox* MakePickList(TForm& form, TWinControl& parent) {
    // The csDropDownList style only allows picking from the list. With two items, Down has a next
    // item to move to.
    auto* c = Make<TComboBox>(form, parent);
    c->SetStyle(TComboBoxStyle::csDropDownList);
    c->GetItems()->Add("one");
    c->GetItems()->Add("two");
    return c;
}

// The helpers from Notify through KeyPress adapt [freeVictim] to each library event type. They
// ignore the sender and the event arguments, and each lambda keeps its own copy of the
// std::function.
TNotifyEvent Notify(std::function<void()> freeVictim) {
    return TNotifyEvent([freeVictim](TObject*) { freeVictim(); });
}
TMouseEvent Mouse(std::function<void()> freeVictim) {
    return TMouseEvent([freeVictim](TObject*, uint8_t, uint8_t, int32_t, int32_t) { freeVictim(); });
}
TKeyEvent Key(std::function<void()> freeVictim) {
    return TKeyEvent([freeVictim](TObject*, uint16_t&, uint8_t) { freeVictim(); });
}
TKeyPressEvent KeyPress(std::function<void()> freeVictim) {
    return TKeyPressEvent([freeVictim](TObject*, char&) { freeVictim(); });
}

// A click where the control lies: on its own widget, or on its parent's for a graphic control.
void ClickOn(TControl& control) {
    // As<TWinControl> gives null for a control without a widget of its own. The click then goes to
    // the parent's widget at the control's left and top plus 5, which lies inside its bounds.
    if (auto* win = control.As<TWinControl>()) {
        test::Click(*win->Widget(), QPoint(5, 5));
        return;
    }
    test::Click(*control.GetParent()->Widget(), QPoint(control.GetLeft() + 5, control.GetTop() + 5));
}
void KeyOn(TControl& control, int key, const QString& text = {}) {
    // The cast assumes [control] is windowed. Every KeyOn caller passes a control with its own
    // widget to take the key.
    test::SendKey(*static_cast<TWinControl&>(control).Widget(), key, Qt::NoModifier, text);
}

// The second of two radio buttons on [parent], so that an arrow key reaches it from the first.
TRadioButton* MakeSecondRadioButton(TForm& form, TWinControl& parent) {
    // The first button is only there so an arrow key has somewhere to start. It stays owned by the
    // form, which frees it.
    Make<TRadioButton>(form, parent);
    return Make<TRadioButton>(form, parent);
}
// The radio button before [control] among its parent's children.
TRadioButton& PreviousRadioButton(TControl& control) {
    // The sibling list is searched by pointer. The entry just before [control] is taken to be the
    // button made first by MakeSecondRadioButton.
    const std::vector<TWinControl*>& siblings = control.GetParent()->WinControls();
    const auto it = std::find(siblings.begin(), siblings.end(), &control);
    return static_cast<TRadioButton&>(**(it - 1));
}
// Gives [control] the focus in its active form, so leaving it runs OnExit.
void FocusIn(TWinControl& control) {
    TCustomForm* form = GetParentForm(&control);
    // Focus only counts inside the active window, so the form is activated and the test waits
    // until it really is active before focusing. On failure, ASSERT_TRUE returns from FocusIn
    // early and the row fails.
    form->Widget()->activateWindow();
    ASSERT_TRUE(test::ProcessUntil([&] { return QApplication::activeWindow() == form->Widget(); }));
    control.SetFocus();
    ASSERT_TRUE(control.Focused());
}

// Each row is run once per victim kind. Every make returns the control that fire acts on, even
// when the victim is its parent or form.
const TEventCase Cases[] = {
    {"TButton.OnClick by mouse",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TButton>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     ClickOn},
    {"TButton.OnKeyDown of Enter",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TButton>(f, p);
         // Enter on a focused button produces a key-down first, so this row reaches OnKeyDown and
         // not OnClick.
         c->OnKeyDown = Key(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Return); }},
    {"TButton.OnClick by Enter",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TButton>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Return); }},
    {"TCheckBox.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TCheckBox>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Space, " "); }},
    {"TRadioButton.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TRadioButton>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Space, " "); }},
    {"TRadioButton.OnClick by an arrow key",
     [](TForm& f, TWinControl& p, auto v) {
         // The Down key is sent to the first button. Moving to this one checks it and runs its
         // OnClick.
         auto* c = MakeSecondRadioButton(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(PreviousRadioButton(c), Qt::Key_Down); }},
    {"TRadioButton.OnEnter by an arrow key",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = MakeSecondRadioButton(f, p);
         c->OnEnter = Notify(v);
         return c;
     },
     [](TControl& c) {
         TRadioButton& from = PreviousRadioButton(c);
         // The first button must hold the focus so that Down moves the focus onto [c], which runs
         // OnEnter.
         FocusIn(from);
         KeyOn(from, Qt::Key_Down);
     }},
    {"TRadioButton.OnExit by an arrow key",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TRadioButton>(f, p);
         c->OnExit = Notify(v);
         // A second button is made after [c], so Down on [c] has a sibling to move the focus to.
         // The focus leaving [c] runs its OnExit.
         Make<TRadioButton>(f, p);
         return c;
     },
     [](TControl& c) {
         FocusIn(static_cast<TWinControl&>(c));
         KeyOn(c, Qt::Key_Down);
     }},
    {"TEdit.OnChange",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TEdit>(f, p);
         c->OnChange = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_A, "a"); }},
    {"TEdit.OnKeyDown",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TEdit>(f, p);
         c->OnKeyDown = Key(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_A, "a"); }},
    {"TEdit.OnKeyPress",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TEdit>(f, p);
         c->OnKeyPress = KeyPress(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_A, "a"); }},
    {"TEdit.OnKeyUp",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TEdit>(f, p);
         c->OnKeyUp = Key(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_A, "a"); }},
    {"TEdit.OnMouseDown",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TEdit>(f, p);
         c->OnMouseDown = Mouse(v);
         return c;
     },
     ClickOn},
    {"TMemo.OnChange",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TMemo>(f, p);
         c->OnChange = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_A, "a"); }},
    {"TListBox.OnClick by mouse",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TListBox>(f, p);
         c->GetItems()->Add("one");
         c->GetItems()->Add("two");
         c->OnClick = Notify(v);
         return c;
     },
     [](TControl& c) {
         auto* list = static_cast<TListBox&>(c).ListWidget();
         // Mouse input for a list goes to its viewport. The click hits the centre of item 1, the
         // second item, which changes the selection.
         test::Click(*list->viewport(), list->visualItemRect(list->item(1)).center());
     }},
    {"TComboBox.OnChange by keyboard",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = MakePickList(f, p);
         c->OnChange = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Down); }},
    {"TComboBox.OnClick by keyboard",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = MakePickList(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Down); }},
    {"TComboBox.OnChange by a pick from the list",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = MakePickList(f, p);
         c->OnChange = Notify(v);
         return c;
     },
     [](TControl& c) {
         // What the drop-down list does when the user picks an item.
         QComboBox* combo = static_cast<TComboBox&>(c).ComboBox();
         // The index is set first, then activated is emitted, as the popup does when the user
         // picks an item.
         combo->setCurrentIndex(1);
         emit combo->activated(1);
     }},
    {"TScrollBar.OnScroll",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TScrollBar>(f, p);
         // The handler writes a new position into its reference argument and then frees the
         // victim. This way the library still has a value to apply after the handler returns.
         c->OnScroll = TScrollEvent([v](TObject*, uint8_t, int32_t& position) {
             position = 50;
             v();
         });
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Down); }},
    {"TScrollBar.OnChange",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TScrollBar>(f, p);
         c->OnChange = Notify(v);
         return c;
     },
     [](TControl& c) { KeyOn(c, Qt::Key_Down); }},
    {"TPanel.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TPanel>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     ClickOn},
    {"TPanel.OnMouseUp",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TPanel>(f, p);
         c->OnMouseUp = Mouse(v);
         return c;
     },
     ClickOn},
    {"TGroupBox.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TGroupBox>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     ClickOn},
    {"TRadioGroup.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TRadioGroup>(f, p);
         c->GetItems()->Add("one");
         c->GetItems()->Add("two");
         c->OnClick = Notify(v);
         return c;
     },
     [](TControl& c) {
         // The group's items appear as Qt radio buttons among its widget's children. There are two
         // of them because two items were added.
         const auto buttons = static_cast<TRadioGroup&>(c).Widget()->findChildren<QRadioButton*>();
         ASSERT_EQ(buttons.size(), 2);
         // Space on the second, unchecked button selects it, which changes the group's choice and
         // runs OnClick.
         test::SendKey(*buttons[1], Qt::Key_Space, Qt::NoModifier, " ");
     }},
    {"TLabel.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TLabel>(f, p);
         c->SetCaption("x");
         c->OnClick = Notify(v);
         return c;
     },
     ClickOn},
    {"TImage.OnMouseDown",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TImage>(f, p);
         c->OnMouseDown = Mouse(v);
         return c;
     },
     ClickOn},
    {"TShape.OnMouseUp",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TShape>(f, p);
         c->OnMouseUp = Mouse(v);
         return c;
     },
     ClickOn},
    {"TPaintBox.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TPaintBox>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     ClickOn},
    {"TPaintBox.OnPaint",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TPaintBox>(f, p);
         c->GetCanvas(); // the drawing surface OnPaint draws on
         c->OnPaint = Notify(v);
         return c;
     },
     [](TControl& c) { c.GetParent()->Widget()->grab(); }},
    {"TSpeedButton.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TSpeedButton>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     ClickOn},
    {"TBitBtn.OnClick",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TBitBtn>(f, p);
         c->OnClick = Notify(v);
         return c;
     },
     ClickOn},
    {"TNotebook.OnPageChanged",
     [](TForm& f, TWinControl& p, auto v) {
         auto* c = Make<TNotebook>(f, p);
         c->GetPages()->Add("Second");
         c->OnPageChanged = Notify(v);
         return c;
     },
     [](TControl& c) { static_cast<TNotebook&>(c).SetPageIndex(1); }},
};

class FreeFromHandler : public testing::TestWithParam<TVictim> {};

// Each row gets a fresh form with a panel as the parent. The victim therefore never affects the
// next row.
TEST_P(FreeFromHandler, NothingFreedIsTouchedAfterTheHandler) {
    test::EnsureApplication();
    for (const TEventCase& row : Cases) {
        SCOPED_TRACE(row.name);
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        auto* parent = new TPanel(form);
        parent->SetParent(form);
        parent->SetBounds(0, 0, 300, 200);
        TControl* victim = nullptr;
        // [victim] is captured by reference and filled in only after make returns, because
        // choosing it may need the returned control.
        TControl* control = row.make(*form, *parent, [&victim] {
            if (victim) victim->Free();
            victim = nullptr; // a second firing finds nothing left to free
        });
        TControl* const chosen = GetParam() == TVictim::Control  ? control
                                 : GetParam() == TVictim::Parent ? static_cast<TControl*>(parent)
                                                                 : form;
        victim = chosen;
        // The tokens show later whether the victim and the form still exist. Neither one keeps its
        // object alive.
        const auto victimAlive = chosen->LifeToken();
        const auto formAlive = form->LifeToken();
        // The form is shown so its widgets can take focus and input.
        form->Show();
        row.fire(*control);
        // An unexpired token means the handler never ran, so the row tested nothing.
        EXPECT_TRUE(victimAlive.expired()) << "the handler did not run";
        // Deletions posted with deleteLater during the event are carried out here, inside this
        // row. The sanitizer then catches any use that follows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // When the victim was the control or the panel, the form is still alive and is deleted
        // here. Its owned controls go with it.
        if (!formAlive.expired()) delete form;
        // A second flush handles deletions posted while the form was being destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Gives each instantiation a readable suffix, such as
// FreeFromHandler/NothingFreedIsTouchedAfterTheHandler/ItsForm.
std::string VictimName(const testing::TestParamInfo<TVictim>& victim) {
    switch (victim.param) {
    case TVictim::Control: return "TheControl";
    case TVictim::Parent: return "ItsParent";
    case TVictim::Form: return "ItsForm";
    }
    // Reached only for a value outside the three enumerators. Without it, the function could end
    // without returning.
    return "Unknown";
}

// The suite runs the whole table three times, once for each kind of victim.
INSTANTIATE_TEST_SUITE_P(Victims, FreeFromHandler, testing::Values(TVictim::Control, TVictim::Parent, TVictim::Form),
                         VictimName);

} // namespace
} // namespace kelvory::winlib
