// RadioKeysTest.cpp — a radio group, and the loose radio buttons of one parent, are one tab stop
// each, and the arrow keys move round the group, checking the button they reach.
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QRadioButton>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

TEST(RadioGroupKeys, OneTabStopAndArrowsMoveTheSelection) {
    test::EnsureApplication();
    TForm form(nullptr);
    auto* group = new TRadioGroup(&form);
    group->SetParent(&form);
    group->SetBounds(8, 8, 140, 90);
    for (const char* item : {"Red", "Green", "Blue"}) group->GetItems()->Add(item);
    group->SetItemIndex(1);
    int clicks = 0;
    group->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    form.Show();

    const QList<QRadioButton*> buttons = group->Widget()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    // Only the selected button is reached with Tab.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bool(buttons[i]->focusPolicy() & Qt::TabFocus), i == 1) << i;

    struct Step {
        int key;
        int32_t index;
    };
    // Down and right go on, up and left go back, round the ends.
    const Step steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Right, 0}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1}};
    int expectedClicks = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        QRadioButton* focused = buttons[group->GetItemIndex()];
        focused->setFocus();
        test::SendKey(*focused, step.key);
        EXPECT_EQ(group->GetItemIndex(), step.index);
        EXPECT_TRUE(buttons[step.index]->hasFocus() || !QApplication::focusWidget());
        EXPECT_EQ(clicks, ++expectedClicks);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bool(buttons[i]->focusPolicy() & Qt::TabFocus), i == step.index) << i;
    }
}

// A form with two edits round three loose radio buttons, a group box (no tab stop of its own)
// holding two more, and a last edit: Edit1, A, B, C, Edit2, Box (D, E), Edit3 in tab order.
// The cases' tables change the fixture, so it is open to them.
class LooseRadioButtons : public testing::Test {
public:
    void SetUp() override {
        test::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 300);
        Add<TEdit>(*form, "Edit1");
        for (const char* name : {"A", "B", "C"}) Add<TRadioButton>(*form, name);
        Add<TEdit>(*form, "Edit2");
        box = Add<TGroupBox>(*form, "Box");
        for (const char* name : {"D", "E"}) Add<TRadioButton>(*box, name);
        Add<TEdit>(*form, "Edit3");
    }
    void TearDown() override { delete form; }

    template<class T>
    T* Add(TWinControl& parent, const std::string& name) {
        auto* c = new T(form);
        c->SetName(name);
        c->SetParent(&parent);
        c->SetBounds(8, 8 + 24 * parent.GetControlCount(), 100, 20);
        controls[name] = c;
        return c;
    }
    TRadioButton& Radio(const std::string& name) { return static_cast<TRadioButton&>(*controls.at(name)); }

    void ShowActive() {
        form->Show();
        ASSERT_TRUE(test::ProcessUntil([&] { return form->GetActive(); }));
    }
    // The name of the control that has the focus, or "" when none has.
    static std::string FocusedName() {
        TWinControl* c = TWinControl::FromWidget(QApplication::focusWidget());
        return c ? c->GetName() : std::string();
    }
    // The radio buttons of [names] that Tab can reach.
    std::vector<std::string> TabStops(std::initializer_list<const char*> names) {
        std::vector<std::string> stops;
        for (const char* name : names)
            if (Radio(name).Widget()->focusPolicy() & Qt::TabFocus) stops.emplace_back(name);
        return stops;
    }

    TForm* form = nullptr;
    TGroupBox* box = nullptr;
    std::map<std::string, TWinControl*> controls;
};

// Tab enters each group at its checked button, or its first one that can take the focus, and
// leaves it from there; Shift+Tab goes the same way back.
TEST_F(LooseRadioButtons, EachParentsButtonsAreOneTabStop) {
    struct TTabCase {
        const char* name;
        std::function<void(LooseRadioButtons&)> setUp;
        std::vector<std::string> forward; // from Edit1 to Edit3
    };
    const TTabCase cases[] = {
        {"none checked", [](LooseRadioButtons&) {}, {"Edit1", "A", "Edit2", "D", "Edit3"}},
        {"B and E checked",
         [](LooseRadioButtons& t) {
             t.Radio("B").SetChecked(true);
             t.Radio("E").SetChecked(true);
         },
         {"Edit1", "B", "Edit2", "E", "Edit3"}},
        {"C checked",
         [](LooseRadioButtons& t) { t.Radio("C").SetChecked(true); },
         {"Edit1", "C", "Edit2", "D", "Edit3"}},
        {"the checked one disabled",
         [](LooseRadioButtons& t) {
             t.Radio("A").SetChecked(true);
             t.Radio("A").SetEnabled(false);
         },
         {"Edit1", "B", "Edit2", "D", "Edit3"}},
        {"no button a tab stop",
         [](LooseRadioButtons& t) {
             for (const char* name : {"A", "B", "C"}) t.Radio(name).SetTabStop(false);
         },
         {"Edit1", "Edit2", "D", "Edit3"}},
    };
    for (const TTabCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setUp(*this);
        ShowActive();
        controls.at("Edit1")->SetFocus();
        std::vector<std::string> forward{FocusedName()};
        for (size_t i = 1; i < c.forward.size(); ++i) {
            test::SendKey(*QApplication::focusWidget(), Qt::Key_Tab);
            forward.push_back(FocusedName());
        }
        EXPECT_EQ(forward, c.forward);
        std::vector<std::string> back{FocusedName()};
        for (size_t i = 1; i < c.forward.size(); ++i) {
            test::SendKey(*QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back.push_back(FocusedName());
        }
        EXPECT_EQ(back, std::vector<std::string>(c.forward.rbegin(), c.forward.rend()));
    }
}

// A button that has the focus without being checked (focused by code, or pressed with the mouse
// and released elsewhere) leaves the group with Tab too.
TEST_F(LooseRadioButtons, TabLeavesTheGroupFromAnUncheckedButton) {
    Radio("C").SetChecked(true);
    ShowActive();
    Radio("A").SetFocus();
    ASSERT_EQ(FocusedName(), "A");
    EXPECT_EQ(TabStops({"A", "B", "C"}), std::vector<std::string>{"A"});
    test::SendKey(*QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), "Edit2");
    EXPECT_EQ(TabStops({"A", "B", "C"}), std::vector<std::string>{"C"}); // the checked one again
    EXPECT_TRUE(Radio("C").GetChecked());
}

// Which button holds the group's stop after each change to the group.
TEST_F(LooseRadioButtons, TheStopFollowsTheGroup) {
    struct TStopCase {
        const char* name;
        std::function<void(LooseRadioButtons&)> change;
        std::vector<std::string> formStops; // of A, B, C
        std::vector<std::string> boxStops; // of D, E (and B when it moves there)
    };
    const TStopCase cases[] = {
        {"B checked", [](LooseRadioButtons&) {}, {"B"}, {"D"}},
        {"B unchecked", [](LooseRadioButtons& t) { t.Radio("B").SetChecked(false); }, {"A"}, {"D"}},
        {"C checked", [](LooseRadioButtons& t) { t.Radio("C").SetChecked(true); }, {"C"}, {"D"}},
        {"B hidden", [](LooseRadioButtons& t) { t.Radio("B").SetVisible(false); }, {"A"}, {"D"}},
        {"B disabled", [](LooseRadioButtons& t) { t.Radio("B").SetEnabled(false); }, {"A"}, {"D"}},
        {"B no tab stop", [](LooseRadioButtons& t) { t.Radio("B").SetTabStop(false); }, {"A"}, {"D"}},
        {"A no tab stop, B unchecked",
         [](LooseRadioButtons& t) {
             t.Radio("A").SetTabStop(false);
             t.Radio("B").SetChecked(false);
         },
         {"B"},
         {"D"}},
        {"A last in tab order, B unchecked",
         [](LooseRadioButtons& t) {
             t.Radio("B").SetChecked(false);
             t.Radio("A").SetTabOrder(5);
         },
         {"B"},
         {"D"}},
        {"B moved into the box", [](LooseRadioButtons& t) { t.Radio("B").SetParent(t.box); }, {"A"}, {"B"}},
        {"B freed",
         [](LooseRadioButtons& t) {
             delete t.controls.at("B");
             t.controls.erase("B");
         },
         {"A"},
         {"D"}},
        {"a checked button made on the shown form",
         [](LooseRadioButtons& t) {
             t.Radio("B").SetChecked(false);
             t.Add<TRadioButton>(*t.form, "F")->SetChecked(true);
         },
         {"F"},
         {"D"}},
    };
    for (const TStopCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Radio("B").SetChecked(true);
        form->Show();
        c.change(*this);
        std::vector<std::string> formStops, boxStops;
        for (const auto& [name, control] : controls) {
            auto* radio = control->As<TRadioButton>();
            if (!radio || !(radio->Widget()->focusPolicy() & Qt::TabFocus)) continue;
            (radio->GetParent() == box ? boxStops : formStops).push_back(name);
        }
        EXPECT_EQ(formStops, c.formStops);
        EXPECT_EQ(boxStops, c.boxStops);
    }
}

// The arrow keys move round the buttons of the focused button's parent, passing over those that
// cannot take the focus, and check the one they reach, which clicks it once.
TEST_F(LooseRadioButtons, ArrowKeysMoveRoundTheGroupAndCheck) {
    Radio("A").SetChecked(true);
    Radio("E").SetChecked(true);
    Radio("C").SetEnabled(false);
    Add<TRadioButton>(*form, "F"); // after Edit2 and the box in tab order: still of the form's group
    std::map<std::string, int> clicks;
    for (auto& [name, control] : controls)
        control->OnClick = TNotifyEvent([&clicks, name = name](TObject*) { ++clicks[name]; });
    ShowActive();
    Radio("A").SetFocus();
    struct TStep {
        int key;
        const char* reached;
    };
    const TStep steps[] = {
        {Qt::Key_Down, "B"}, {Qt::Key_Right, "F"}, {Qt::Key_Down, "A"}, {Qt::Key_Up, "F"}, {Qt::Key_Left, "B"}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << step.key << " to " << step.reached);
        const std::map<std::string, int> before = clicks;
        test::SendKey(*QApplication::focusWidget(), step.key);
        EXPECT_EQ(FocusedName(), step.reached);
        for (const char* name : {"A", "B", "C", "F"})
            EXPECT_EQ(Radio(name).GetChecked(), std::string(name) == step.reached) << name;
        std::map<std::string, int> expected = before;
        ++expected[step.reached];
        EXPECT_EQ(clicks, expected);
        EXPECT_EQ(TabStops({"A", "B", "C", "F"}), std::vector<std::string>{step.reached});
    }
    // The box's buttons are a group of their own.
    EXPECT_TRUE(Radio("E").GetChecked());
    Radio("E").SetFocus();
    test::SendKey(*QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(FocusedName(), "D");
    EXPECT_TRUE(Radio("D").GetChecked());
    EXPECT_TRUE(Radio("B").GetChecked());
}

// OnKeyDown sees the arrow first and can take it.
TEST_F(LooseRadioButtons, AnArrowTakenByOnKeyDownMovesNothing) {
    Radio("A").SetChecked(true);
    Radio("A").OnKeyDown = [](TObject*, uint16_t& key, uint8_t) { key = 0; };
    ShowActive();
    Radio("A").SetFocus();
    test::SendKey(*QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(FocusedName(), "A");
    EXPECT_TRUE(Radio("A").GetChecked());
}

} // namespace
} // namespace kelvory::winlib
